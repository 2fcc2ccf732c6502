#include "browse/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "base/ordered_pool.h"
#include "browse/busy_guard.h"
#include "browse/loading.h"
#include "browse/range_selection.h"
#include "browse/read_pool.h"
#include "mseed/mseed_reader.h"
#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_reader.h"
#include "signal/calendar.h"

namespace kalvo {

namespace {

// Files tested and converted ahead of the listing, at most.
constexpr std::size_t kFilesScannedAhead = 256;

// Lines reported to it, kept in order to be reported again where they belong.
class CollectedLines : public ErrorReport {
  public:
    void failed(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool nameBefore(const std::string& a, const std::string& b) {
    const bool aFirst =
        std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(asciiLower(x)) <
                   static_cast<unsigned char>(asciiLower(y));
        });
    const bool bFirst =
        std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
            return static_cast<unsigned char>(asciiLower(x)) <
                   static_cast<unsigned char>(asciiLower(y));
        });
    if (aFirst != bFirst)
        return aFirst;
    // Equal without regard to case: the exact bytes decide, so the order is total.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// A listed file (or miniSEED segment) becomes a trace for the load to read; a miniSEED trace
// comes with the header it is shown with, known from its records.
TraceRecord& addListedTrace(BrowseState& session, const std::string& path, int32_t mseedSegment) {
    TraceRecord& trace = session.traces.emplace_back();
    trace.path = path;
    trace.mseedSegment = mseedSegment;
    return trace;
}

// Row k of the "Files" page for a detected SAC file, k the traces listed before it.
// `raw`, when given, holds the file's header as it is on disk (the names are taken from it).
void addRow(BrowseState& session, const std::string& path, ErrorReport& errors,
            const std::array<std::byte, kSacHeaderBytes>* raw = nullptr) {
    if (session.traceCount() == std::numeric_limits<int32_t>::max())
        throw std::overflow_error("Overflow: more than 2147483647 SAC files");
    const int32_t k = session.traceCount();
    addListedTrace(session, path, -1);

    const StationComponent names =
        raw ? readStationAndComponent(path, *raw) : readStationAndComponent(path);
    if (!names.correctionFailure.empty()) {
        // The names are good in memory; only writing them back failed (a read-only file).
        errors.failed(std::string(kLogScan) + names.correctionFailure);
    }

    if (k > 0)
        appendListedFile(session, k);
    ListedFile& row = session.listedFiles.at(static_cast<size_t>(k));
    row.checked = true;
    row.stationText = names.station.str().substr(0, 4) + " " + names.component.str().substr(0, 3);
    SacHeader codes;
    codes.knetwk = names.network;
    codes.kstnm = names.station;
    codes.khole = names.location;
    codes.kcmpnm = names.component;
    row.channelCode = channelCode(sacTraceMeta(codes));
    row.path = path;
}

// A big-endian SAC file is converted in place when it may be rewritten and the conversion
// keeps every byte. Otherwise (read-only, reached through a link, more bytes than it declares,
// a folder that takes no new file, a full disk) it stays as it is on disk and is listed all
// the same: loading reads it with its words reversed, as the conversion would have stored
// them. A delta that rules a conversion out skips the file, as ever.
// What listing a big-endian file needs done to it first: its header read, its sampling
// interval tested and the file converted in place. It reports nothing itself, so it can run
// ahead of the scan on another thread; addBigEndianRow() then logs and lists in list order.
struct BigEndianPrep {
    enum class Step { Short, Implausible, Converted, LeftAsIs };
    Step step = Step::Implausible;
    std::string text;  // why the file was left as it is
};

BigEndianPrep prepareBigEndian(const std::string& path, const SacInspection& inspection) {
    BigEndianPrep prep;
    if (!inspection.holdsHeader()) {
        prep.step = BigEndianPrep::Step::Short;
        return prep;
    }
    if (!plausibleDelta(inspection.storedHeader().delta))
        return prep;
    // With a reason to fill in, the conversion reports nothing itself.
    CollectedLines unused;
    std::string why;
    if (mayRewriteInPlace(path, &why) && convertInPlace(kMotorola, path, unused, &why)) {
        prep.step = BigEndianPrep::Step::Converted;
    } else {
        prep.step = BigEndianPrep::Step::LeftAsIs;
        prep.text = why;
    }
    return prep;
}

// A big-endian SAC file is converted in place and listed; when it cannot be rewritten (no
// write permission, a symbolic link, a file holding more than its header declares, a folder
// that takes no new file, a full disk) it stays as it is on disk and is listed all the same:
// loading reads it with its words reversed, as the conversion would have stored them. A delta
// that rules a conversion out skips the file, as ever.
void addBigEndianRow(BrowseState& session, BrowseEvents& events, const std::string& path,
                     const BigEndianPrep& prep) {
    switch (prep.step) {
        case BigEndianPrep::Step::Short:
            events.errors().failed(std::string(kLogScan) + path +
                                   ": shorter than a SAC header, skipped");
            return;
        case BigEndianPrep::Step::Implausible:
            return;
        case BigEndianPrep::Step::Converted:
            events.stageReached(BrowseStage::FileConverted);
            break;
        case BigEndianPrep::Step::LeftAsIs:
            events.errors().failed(std::string(kLogScan) + "\"" + path +
                                   "\": big-endian file left as it is on disk: " + prep.text +
                                   "; shown from its bytes swapped in memory");
            break;
    }
    addRow(session, path, events.errors());
}

// Rows of the "Files" page for the traces (segments) of a miniSEED file, from the headers of
// its records: station and channel as a SAC row shows station and component. The file is only
// read, never written.
void addMseedRows(BrowseState& session, const std::string& path,
                  const std::vector<MseedTrace>& traces) {
    for (std::size_t t = 0; t < traces.size(); ++t) {
        if (session.traceCount() == std::numeric_limits<int32_t>::max())
            throw std::overflow_error("Overflow: more than 2147483647 traces");
        const int32_t k = session.traceCount();
        addListedTrace(session, path, static_cast<int32_t>(t)).sac = mseedSacHeader(traces[t]);
        if (k > 0)
            appendListedFile(session, k);
        ListedFile& row = session.listedFiles.at(static_cast<size_t>(k));
        row.checked = true;
        row.stationText = SacText8(traces[t].station).str().substr(0, 4) + " " +
                          SacText8(traces[t].channel).str().substr(0, 3);
        TraceMeta codes;
        codes.network = traces[t].network;
        codes.station = traces[t].station;
        codes.location = traces[t].location;
        codes.channel = traces[t].channel;
        row.channelCode = channelCode(codes);
        row.path = path;
    }
}

// One file of the scan as tested (and, when big-endian, converted) ahead of the listing.
struct ScannedFile {
    SacInspection inspection;
    // A file that is not SAC but miniSEED: its traces from the records' headers, and what the
    // reader said of it.
    bool mseed = false;
    std::vector<MseedTrace> mseedTraces;
    std::vector<std::string> mseedLines;
    std::vector<std::string> testFailures;  // what classifySacFile reported, in order
    BigEndianPrep bigEndian;
    std::exception_ptr failure;  // what ends the scan at this file
};

// Whether a file name ends in ".sac" in any case, as SAC files are named.
bool namedLikeSac(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".sac";
}

ScannedFile scanFile(const std::string& path) {
    ScannedFile scanned;
    try {
        // One read of the first bytes serves the byte-order test, the listing and the load.
        CollectedLines failures;
        scanned.inspection = inspectSacFile(path, failures);
        scanned.testFailures = std::move(failures.lines);
        const std::string& order = scanned.inspection.order;
        if (order == kMotorola)
            scanned.bigEndian = prepareBigEndian(path, scanned.inspection);
        if (order != kIntel && order != kMotorola && isMseedFile(path)) {
            ErrorLines lines;
            scanned.mseed = true;
            scanned.mseedTraces = readMseedFile(path, false, lines).traces;
            scanned.mseedLines = std::move(lines.lines);
        }
    } catch (...) {
        scanned.failure = std::current_exception();
    }
    return scanned;
}

}  // namespace

std::vector<std::string> listFolderFiles(const std::string& folder,
                                         std::vector<FileIdentity>* identities) {
    std::vector<std::pair<std::string, FileIdentity>> found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    std::vector<std::string> names;
    if (identities)
        identities->clear();
    if (!dir)
        return names;
    std::string base = folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.')
            continue;
        struct stat info {};
        // stat follows symbolic links: a link counts when it leads to a regular file.
        if (stat((base + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        found.emplace_back(name, FileIdentity{static_cast<uint64_t>(info.st_dev),
                                              static_cast<uint64_t>(info.st_ino)});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return nameBefore(a.first, b.first); });
    names.reserve(found.size());
    for (auto& [name, identity] : found) {
        names.push_back(std::move(name));
        if (identities)
            identities->push_back(identity);
    }
    return names;
}

std::string currentFolderFor(std::string_view folderPath) {
    // Used as it is: blanks are legal in names, so "/x/data " is not "/x/data". Added also
    // when the path ends in "/" already: the root gives "//", which names "/".
    return std::string(folderPath) + "/";
}

void appendListedFile(BrowseState& session, int32_t k) {
    if (k < 1 || static_cast<size_t>(k) != session.listedFiles.size())
        throw std::out_of_range("appendListedFile: file " + std::to_string(k) +
                                " cannot follow file " +
                                std::to_string(session.listedFiles.size() - 1));
    session.listedFiles.emplace_back();
}

void changeFolder(BrowseState& session, BrowseEvents& events, std::string_view folderPath) {
    session.folder = currentFolderFor(folderPath);
    // No time axis until the load places the folder's traces on one.
    session.timeAxisEnd = 0.0;
    // The selection goes with the folder (the window empties its boxes on FolderChanged).
    session.selection = {};
    session.resetTraces(0);
    removeRows(session, events, true);
    events.stageReached(BrowseStage::FolderChanged);
    scanFolder(session, events);
}

void scanFolder(BrowseState& session, BrowseEvents& events) {
    events.stageReached(BrowseStage::ScanStarted);
    BusyGuard busy(events);
    try {
        session.resetTraces(0);
        session.scannedSac.clear();
        removeRows(session, events, true);
        // What conversions that were killed left behind (hidden names, never listed).
        if (!InPlaceRewritesRefused::active())
            removeLeftoverTempFiles(session.folder);

        std::vector<FileIdentity> identities;
        const std::vector<std::string> names = listFolderFiles(session.folder, &identities);
        // The files are tested, and big-endian ones converted, ahead on worker threads in list
        // order; the scan lists them in that order as before. A file that another listed name
        // also reaches (a link) is tested and converted here in its turn, so that no name is
        // tested while a conversion replaces what it leads to.
        std::vector<bool> shared(names.size(), false);
        {
            std::vector<std::size_t> byIdentity(names.size());
            for (std::size_t i = 0; i < names.size(); ++i)
                byIdentity[i] = i;
            std::sort(byIdentity.begin(), byIdentity.end(),
                      [&](std::size_t a, std::size_t b) { return identities[a] < identities[b]; });
            for (std::size_t i = 1; i < byIdentity.size(); ++i) {
                if (identities[byIdentity[i]] == identities[byIdentity[i - 1]])
                    shared[byIdentity[i]] = shared[byIdentity[i - 1]] = true;
            }
        }
        const std::string folder = session.folder;
        OrderedPool<ScannedFile> ahead(
            names.size(), [&](std::size_t i) { return scanFile(folder + names[i]); },
            readThreadCount(), kFilesScannedAhead, [&](std::size_t i) { return !shared[i]; });
        for (std::size_t n = 0; n < names.size(); ++n) {
            const std::string path = session.folder + names[n];
            ScannedFile scanned = ahead.take(n);
            if (scanned.failure)
                std::rethrow_exception(scanned.failure);
            for (const std::string& line : scanned.testFailures)
                events.errors().failed(line);
            const std::string& order = scanned.inspection.order;
            if (order != kIntel && order != kMotorola) {
                if (scanned.mseed) {
                    for (const std::string& line : scanned.mseedLines)
                        events.errors().failed(line);
                    addMseedRows(session, path, scanned.mseedTraces);
                } else if (namedLikeSac(names[n])) {
                    // Named as a SAC file but left out: said, not silent.
                    events.errors().failed(
                        std::string(kLogScan) + "\"" + path +
                        "\" left out: not a SAC file the scan accepts (shorter than a header, or a "
                        "reference time outside the years 1900 to next year, day 1 to 366, hour 0 "
                        "to 24, minute 0 to 59 in either byte order)");
                }
                continue;
            }
            session.scannedSac.push_back({path, static_cast<int32_t>(n), -1, scanned.inspection});
            const int32_t rowsBefore = session.traceCount();
            if (order == kIntel) {
                // A file that passes the little-endian test with its 16 date bytes may still be
                // too short to hold a header (any file of 296 bytes or more can); listing it
                // would write names into a file that is not SAC.
                if (!scanned.inspection.holdsHeader()) {
                    events.errors().failed(std::string(kLogScan) + path +
                                           ": shorter than a SAC header, skipped");
                    continue;
                }
                addRow(session, path, events.errors(), &scanned.inspection.bytes);
            } else {
                // Rewritten in little-endian order under its own name in one atomic step: the
                // name holds the old or the new content at every moment, and no copy remains.
                addBigEndianRow(session, events, path, scanned.bigEndian);
            }
            if (session.traceCount() > rowsBefore)
                session.scannedSac.back().row = rowsBefore;
        }
        events.rowsChanged({RowsChange::FileRows});

        if (session.traces.empty()) {
            busy.release();
            return;
        }
        events.stageReached(BrowseStage::FilesListed);
        loadTraces(session, events);
        busy.release();
        events.stageReached(BrowseStage::FolderLoaded);
    } catch (const std::exception& e) {
        busy.release();
        events.errors().failed(std::string(kLogScan) + e.what());
        events.rowsChanged({RowsChange::FileRows});
    }
}

}  // namespace kalvo
