/*
 * Previews what browsing would do to the files of the given folders and prints it as an aligned
 * table or a JSON array. runList collects a preview per folder first, then hands the whole set to
 * one of the two writers, which walk it with forEachInFileOrder and treat SAC and miniSEED files
 * separately. A single failure report is shared by the preview and the writers, so the exit status
 * is worked out after the output is written.
 */
#include <algorithm>
#include <ostream>

#include "browse/scan_preview.h"
#include "cli/command_line.h"
#include "cli/json_writer.h"
#include "sac/byte_order.h"
#include "signal/number_text.h"

namespace kalvo::cli {

namespace {

// The changes of one file as the text column shows them.
std::string changesText(const FilePreview& file) {
    // For an unlisted file the reason replaces the list of changes, whatever the other flags say.
    if (!file.listed)
        return "not listed: " + printable(file.notListedWhy);
    std::vector<std::string> parts;
    if (file.converted)
        parts.push_back("to little-endian");
    // The old name comes from the header as found, the new one from the preview, and both are
    // quoted so that blanks in them can be seen.
    if (file.stationChanged)
        parts.push_back("kstnm " + quotedName(file.header.kstnm) + " -> " +
                        quotedName(file.station));
    if (file.componentChanged)
        parts.push_back("kcmpnm " + quotedName(file.header.kcmpnm) + " -> " +
                        quotedName(file.component));
    if (file.nvhdrCorrected)
        parts.push_back("nvhdr " + std::to_string(file.header.nvhdr) + " -> 6");
    if (!file.keptWhy.empty())
        parts.push_back("left as it is: " + printable(file.keptWhy));
    if (!file.loadable)
        parts.push_back("not loaded: " + printable(file.loadProblem));
    // Reached with no parts when the file is listed, loadable and has nothing to change or
    // explain.
    if (parts.empty())
        return "none";
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Shares the keys path, format, station, start, delta and npts with writeSacJson, so a reader can
// treat both kinds alike for these and use "format" to tell them apart.
void writeMseedJson(const std::string& path, const MseedTrace& trace, JsonWriter& json) {
    json.beginObject();
    json.key("path");
    json.pathValue(path);
    json.key("format");
    json.value("miniSEED");
    json.key("network");
    json.value(trace.network);
    json.key("station");
    json.value(trace.station);
    json.key("location");
    json.value(trace.location);
    json.key("channel");
    json.value(trace.channel);
    json.key("start");
    json.value(isoTime(trace.startMicroseconds));
    json.key("delta");
    // SAC gives the sample interval and miniSEED the rate, so the reciprocal is written: 40
    // samples per second give 0.025.
    json.value(1.0 / trace.sampleRate);
    json.key("npts");
    json.value(trace.sampleCount);
    json.key("encoding");
    json.value(trace.encoding);
    json.key("record_length");
    json.value(trace.recordLength);
    json.endObject();
}

// Writes the same keys for each SAC file, with null where there is nothing to tell, except
// not_listed_why and load_problem, which appear only when they apply.
void writeSacJson(const FilePreview& file, JsonWriter& json, ErrorReport& errors) {
    const SacHeader& h = file.header;
    json.beginObject();
    json.key("path");
    json.pathValue(file.path);
    json.key("format");
    json.value("SAC");
    json.key("listed");
    json.value(file.listed);
    if (!file.listed) {
        json.key("not_listed_why");
        json.value(file.notListedWhy);
    }
    json.key("station");
    // A listed file shows the names browsing would give it; an unlisted one has its stored header
    // names shown instead.
    json.value(file.listed ? trimmedName(file.station) : trimmedName(h.kstnm));
    json.key("component");
    json.value(file.listed ? trimmedName(file.component) : trimmedName(h.kcmpnm));
    // JSON readers and the seismology libraries name the orders so.
    json.key("byte_order");
    json.value(file.byteOrder == kMotorola ? "big" : "little");
    json.key("start");
    // A header that yields no start time gives null here, where the table shows a dash.
    if (const auto start = isoStartTime(h, errors))
        json.value(*start);
    else
        json.null();
    json.key("delta");
    json.value(h.delta);
    json.key("npts");
    json.value(h.npts);
    json.key("iftype");
    json.value(h.iftype);
    json.key("changes");
    json.beginObject();
    json.key("to_little_endian");
    json.value(file.converted);
    // Each change browsing would make: {"from": ..., "to": ...}, or null when none.
    const auto change = [&](const char* key, bool changed, const auto& from, const auto& to) {
        // The key is written before the test, so the member is present in either case. The
        // parameters are generic because the names are passed as text and nvhdr as a number.
        json.key(key);
        if (!changed) {
            json.null();
            return;
        }
        json.beginObject();
        json.key("from");
        json.value(from);
        json.key("to");
        json.value(to);
        json.endObject();
    };
    change("kstnm", file.stationChanged, h.kstnm.view(), file.station.view());
    change("kcmpnm", file.componentChanged, h.kcmpnm.view(), file.component.view());
    change("nvhdr", file.nvhdrCorrected, h.nvhdr, 6);
    // Browsing never changes b (every sample keeps its time); the key stays, always null, for
    // the readers of this output.
    json.key("b");
    json.null();
    json.endObject();
    json.key("left_as_is");
    if (file.keptWhy.empty())
        json.null();
    else
        json.value(file.keptWhy);
    json.key("loadable");
    json.value(file.loadable);
    // An unlisted file has its reason in not_listed_why already, so no load problem is added for
    // it.
    if (file.listed && !file.loadable) {
        json.key("load_problem");
        json.value(file.loadProblem);
    }
    json.endObject();
}

// The array is opened outside the folder loop, so files of several folders lie side by side in it
// and no folder level appears; without files the result is an empty array.
void writeJson(const std::vector<FolderPreview>& previews, std::ostream& out, ErrorReport& errors) {
    JsonWriter json;
    json.beginArray();
    for (const FolderPreview& preview : previews)
        forEachInFileOrder(
            preview, [&](const FilePreview& file) { writeSacJson(file, json, errors); },
            [&](const std::string& path, const MseedTrace& trace) {
                writeMseedJson(path, trace, json);
            });
    json.endArray();
    out << json.text();
}

// Gathers the rows as text before printing any, because a column's width depends on its longest
// cell in the whole table.
void writeColumns(const std::vector<FolderPreview>& previews, std::ostream& out,
                  ErrorReport& errors) {
    std::vector<std::array<std::string, 9>> rows;
    // The headings are an ordinary row, so they count towards the widths and a column is never
    // narrower than its title.
    rows.push_back(
        {"PATH", "STATION", "COMP", "ORDER", "START", "DELTA", "NPTS", "IFTYPE", "CHANGES"});
    // An empty cell would make a row look as if it had fewer columns; the dash keeps nine visible
    // entries.
    const auto orDash = [](const std::string& text) {
        return text.empty() ? std::string("-") : printable(text);
    };
    for (const FolderPreview& preview : previews)
        forEachInFileOrder(
            preview,
            [&](const FilePreview& file) {
                const SacHeader& h = file.header;
                const std::string station = trimmedName(file.listed ? file.station : h.kstnm);
                const std::string component = trimmedName(file.listed ? file.component : h.kcmpnm);
                rows.push_back({printable(file.path), orDash(station), orDash(component),
                                file.byteOrder, isoStartTime(h, errors).value_or("-"),
                                generalNumberText(h.delta), std::to_string(h.npts),
                                std::to_string(h.iftype), changesText(file)});
            },
            // A miniSEED trace: its channel in the component column; browsing never changes it.
            [&](const std::string& path, const MseedTrace& trace) {
                rows.push_back({printable(path), orDash(trace.station), orDash(trace.channel),
                                "miniSEED", isoTime(trace.startMicroseconds),
                                generalNumberText(static_cast<float>(1.0 / trace.sampleRate)),
                                std::to_string(trace.sampleCount), "1",
                                "none (" + printable(trace.label()) + ", " + trace.encoding + ")"});
            });
    std::array<std::size_t, 9> width{};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Pads to the column width plus two blanks: in a column 7 wide, a 4-character cell
            // gets 5. The last column is not padded, so lines carry no trailing fill.
            if (c + 1 < row.size())
                line.append(width[c] - row[c].size() + 2, ' ');
        }
        out << line << '\n';
    }
}

}  // namespace

int runList(const Arguments& arguments, CommandIo& io) {
    const std::vector<std::string> folders = folderArguments(arguments);
    FailureReport failures(io);
    // Several folders make one table (one JSON array), each folder's files in its scan's order.
    std::vector<FolderPreview> previews;
    for (const std::string& folder : folders)
        previews.push_back(previewFolderScan(folder, failures));
    if (arguments.has("--json"))
        writeJson(previews, io.out, failures);
    else
        writeColumns(previews, io.out, failures);
    // A scan that would stop early makes the command fail even when no failure was reported, but
    // the table is still printed in full beforehand.
    bool scanEnds = false;
    for (const FolderPreview& preview : previews) {
        if (preview.scanFailure.empty())
            continue;
        // The last file of the preview is named as the stopping point, so a preview with a scan
        // failure must hold at least one file.
        io.err << "kalvo list: the scan would end at " << printable(preview.files.back().path)
               << ": " << printable(preview.scanFailure) << '\n';
        scanEnds = true;
    }
    return scanEnds || failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli
