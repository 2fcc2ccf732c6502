#include <map>
#include <ostream>

#include "browse/browse_state.h"
#include "browse/folder_scan.h"
#include "browse/scan_preview.h"
#include "cli/command_line.h"
#include "cli/headless_events.h"
#include "cli/progress.h"
#include "sac/byte_order.h"
#include "sac/sac_inspection.h"
#include "signal/number_text.h"

namespace kalvo::cli {

namespace {

struct Tally {
    int converted = 0;
    int names = 0;
    int nvhdr = 0;
};

}  // namespace

int runNormalise(const Arguments& arguments, CommandIo& io) {
    const std::string folder = folderArgument(arguments);
    FailureReport failures(io);

    // Browsing itself: the folder change, the scan and the load, as the window runs them. What
    // it would change is judged from what its scan found, before it changed anything.
    FolderPreview before;
    {
        BrowseState session;
        // What the load changes in the files (nvhdr raised to 6) is decided on the headers:
        // no sample needs to be read for it.
        session.loadSettings.headersOnly = true;
        Progress progress(io.err, io.errIsTerminal);
        HeadlessBrowseEvents events(progress, io.err, failures);
        changeFolder(session, events, folder);
        before.folder = session.folder;
        for (const BrowseState::ScannedSac& scanned : session.scannedSac)
            before.files.push_back(
                previewInspectedFile(scanned.path, scanned.ordinal, scanned.inspection));
    }
    if (!before.loads()) {
        for (FilePreview& file : before.files)
            file.nvhdrCorrected = false;
    }

    // What is still pending afterwards was not done (a file that refused the change); only the
    // files that were to change are read again.
    std::map<std::string, FilePreview> pending;
    for (const FilePreview& file : before.files) {
        if (!file.changes())
            continue;
        const SacInspection now = inspectSacFile(file.path, failures);
        if (now.order == kIntel || now.order == kMotorola)
            pending[file.path] = previewInspectedFile(file.path, file.ordinal, now);
    }

    Tally tally;
    int changedFiles = 0;
    int listed = 0;
    int notDone = 0;
    int kept = 0;
    for (const FilePreview& file : before.files) {
        if (file.listed)
            ++listed;
        if (!file.keptWhy.empty())
            ++kept;
        if (!file.changes())
            continue;
        const auto found = pending.find(file.path);
        const FilePreview* now = found == pending.end() ? nullptr : &found->second;
        // After a conversion the file is little-endian; its names and corrections are judged
        // on what it holds now.
        const bool converted = file.converted && now && now->byteOrder == "INTEL";
        const bool stationDone = file.stationChanged && now && !now->stationChanged;
        const bool componentDone = file.componentChanged && now && !now->componentChanged;
        const bool nvhdrDone = file.nvhdrCorrected && now && !now->nvhdrCorrected;
        std::vector<std::string> parts;
        if (converted) {
            parts.push_back("converted to little-endian");
            ++tally.converted;
        }
        if (stationDone)
            parts.push_back("kstnm " + quotedName(file.header.kstnm) + " -> " +
                            quotedName(file.station));
        if (componentDone)
            parts.push_back("kcmpnm " + quotedName(file.header.kcmpnm) + " -> " +
                            quotedName(file.component));
        if (stationDone || componentDone)
            ++tally.names;
        if (nvhdrDone) {
            parts.push_back("nvhdr " + std::to_string(file.header.nvhdr) + " -> 6");
            ++tally.nvhdr;
        }
        if (converted != file.converted || stationDone != file.stationChanged ||
            componentDone != file.componentChanged || nvhdrDone != file.nvhdrCorrected)
            ++notDone;
        if (parts.empty())
            continue;
        ++changedFiles;
        std::string line = printable(file.path) + ": ";
        for (std::size_t i = 0; i < parts.size(); ++i)
            line += (i ? ", " : "") + parts[i];
        io.out << line << '\n';
    }

    io.out << "normalised " << printable(before.folder) << ": " << listed << " SAC file"
           << (listed == 1 ? "" : "s") << ", " << changedFiles << " changed (" << tally.converted
           << " converted to little-endian, " << tally.names << " with cleaned names, "
           << tally.nvhdr << " nvhdr)";
    if (kept > 0)
        io.out << ", " << kept << " left as " << (kept == 1 ? "it is" : "they are") << " on disk";
    if (notDone > 0)
        io.out << ", " << notDone << " not changed as expected";
    io.out << '\n';
    if (notDone > 0 && failures.count() == 0)
        failures.fail("normalise " + before.folder + ": " + std::to_string(notDone) +
                      " file(s) could not take their changes");
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli
