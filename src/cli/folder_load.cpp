/*
 * Loads a folder for the subcommands and decides which of its traces --only picks. onlyArgument
 * checks the form of the entries before the load, and namedBy is the single matching rule behind
 * both chosenByOnly, which can filter while loading, and chooseTraces, which marks the traces
 * afterwards and reports entries that matched nothing. Keeping that rule in one place makes the
 * two choices agree.
 */
#include "cli/folder_load.h"

#include "browse/folder_scan.h"
#include "cli/headless_events.h"
#include "cli/progress.h"

namespace kalvo::cli {

namespace {

// Folds only the 26 ASCII letters, so the result does not depend on the locale; other bytes must
// be equal as they stand.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

}  // namespace

bool loadFolder(BrowseState& session, const std::string& folder, CommandIo& io,
                FailureReport& failures) {
    Progress progress(io.err, io.errIsTerminal);
    HeadlessBrowseEvents events(progress, io.err, failures);
    // Runs the scan and load through the event object, which reports to `progress` and `failures`;
    // both must therefore outlive the call.
    changeFolder(session, events, folder);
    progress.clear();
    if (session.traces.empty()) {
        failures.fail("no SAC file in " + session.folder);
        return false;
    }
    // Traces may be present although the listing did not finish. Such a partial folder is refused,
    // so that no command works on a part of it.
    if (!events.filesListed()) {
        failures.fail("the scan of " + session.folder + " ended early; nothing was done");
        return false;
    }
    return true;
}

std::vector<std::string> onlyArgument(const Arguments& arguments) {
    std::vector<std::string> only = arguments.list("--only");
    for (const std::string& entry : only) {
        const auto dot = entry.find('.');
        // Refuses an empty entry, ".BHZ", "ABC." and "A.B.C"; "ABC" and "ABC.BHZ" pass. namedBy
        // relies on this, as it would read "ABC." as the station alone.
        if (entry.empty() || dot == 0 || (dot != std::string::npos && dot + 1 == entry.size()) ||
            (dot != std::string::npos && entry.find('.', dot + 1) != std::string::npos))
            throw UsageError("--only " + printable(entry) +
                             ": expected STATION or STATION.COMPONENT");
    }
    return only;
}

namespace {

// Whether one --only entry, STATION or STATION.COMPONENT, names a trace with this header.
bool namedBy(const SacHeader& header, const std::string& entry) {
    const auto dot = entry.find('.');
    const std::string station = entry.substr(0, dot);
    // Without a dot the component stays empty and every component of the station matches; substr
    // with npos above then takes the whole entry.
    const std::string component = dot == std::string::npos ? "" : entry.substr(dot + 1);
    return sameName(trimmedName(header.kstnm), station) &&
           (component.empty() || sameName(trimmedName(header.kcmpnm), component));
}

}  // namespace

bool chosenByOnly(const SacHeader& header, const std::vector<std::string>& only) {
    if (only.empty())
        return true;
    for (const std::string& entry : only)
        if (namedBy(header, entry))
            return true;
    return false;
}

std::vector<bool> chooseTraces(std::span<const SacHeader> headers,
                               const std::vector<std::string>& only, const std::string& folder,
                               FailureReport& failures) {
    // With no entries every flag starts true and the loop below does nothing; otherwise each
    // starts false and a match sets it.
    std::vector<bool> chosen(headers.size(), only.empty());
    for (const std::string& entry : only) {
        // Kept per entry, not per trace: with "ABC ABC.BHZ" both entries count as found although
        // they pick the same trace. The scan goes on after a match, as one entry may name several
        // traces.
        bool found = false;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            if (namedBy(headers[i], entry)) {
                chosen[i] = true;
                found = true;
            }
        }
        if (!found)
            failures.fail("--only " + entry + ": no such trace in " + folder);
    }
    return chosen;
}

std::vector<bool> chooseTraces(const BrowseState& session, const std::vector<std::string>& only,
                               FailureReport& failures) {
    // Copies the headers in session order, so flag i belongs to session.traces[i].
    std::vector<SacHeader> headers;
    for (const TraceRecord& trace : session.traces)
        headers.push_back(trace.sac);
    return chooseTraces(headers, only, session.folder, failures);
}

}  // namespace kalvo::cli
