#include "browse/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "browse/busy_guard.h"
#include "browse/loading.h"
#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/sac_reader.h"
#include "signal/calendar.h"

namespace kalvo {

namespace {

// The visible-plots count that every folder change puts into TxtTraces.
constexpr char kDefaultVisiblePlots = '9';

// "Files" is tab 2 of LeftTabs.
constexpr int kFilesTab = 2;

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

// A file that passes the little-endian test with its 16 date bytes may still be too short to
// hold a header (any file of 296 bytes or more can); listing it would write names into a file
// that is not SAC and end the scan on its short read.
bool holdsSacHeader(const std::string& path) {
    return BinaryFile::openRead(path).size() >= kSacHeaderBytes;
}

// Row k of the "Files" page for a detected SAC file; k = TraceCount before the increment.
void addRow(Session& session, const std::string& path, ErrorReport& errors) {
    if (session.TraceCount == std::numeric_limits<int16_t>::max())
        throw std::overflow_error("Overflow: more than 32767 SAC files");
    const int16_t k = session.TraceCount;
    session.TraceCount = static_cast<int16_t>(k + 1);

    const StationComponent names = ReadStationComponent(path);
    if (!names.correctionFailure.empty()) {
        // The names are good in memory; only writing them back failed (a read-only file).
        errors.failed("BuiltFileListGrid " + names.correctionFailure);
    }

    if (k == 0) {
        session.FileRows.at(0).visible = true;
        session.TraceRows.at(0).visible = true;
    } else {
        LoadObjects(session, k);
    }
    FileRowState& row = session.FileRows.at(static_cast<size_t>(k));
    row.checked = true;
    row.stationText = names.station.str().substr(0, 4) + " " + names.component.str().substr(0, 3);
    row.path = path;
}

// A big-endian SAC file is converted in place when it may be rewritten and the conversion
// keeps every byte. Otherwise (read-only, reached through a link, more bytes than it declares,
// a folder that takes no new file, a full disk) it stays as it is on disk and is listed all
// the same: loading reads it with its words reversed, as the conversion would have stored
// them. A delta that rules a conversion out skips the file, as ever.
void addBigEndianRow(Session& session, BrowseView& view, const std::string& path) {
    std::array<std::byte, kSacHeaderBytes> raw;
    try {
        BinaryFile file = BinaryFile::openRead(path);
        const std::size_t got = file.readUpTo(1, raw);
        file.close();
        if (got < raw.size()) {
            view.errors().failed("BuiltFileListGrid " + path +
                                 ": shorter than a SAC header, skipped");
            return;
        }
    } catch (const FileError& e) {
        view.errors().failed("BuiltFileListGrid " + std::string(e.what()));
        return;
    }
    if (!plausibleDelta(decodeStoredHeader(raw, true).delta))
        return;
    std::string why;
    if (mayRewriteInPlace(path, &why) && convertInPlace(kMotorola, path, view.errors(), &why)) {
        view.showFileRows();
        view.repaintWindow();
    } else {
        view.errors().failed("BuiltFileListGrid \"" + path +
                             "\": big-endian file left as it is on disk: " + why +
                             "; shown from its bytes swapped in memory");
    }
    addRow(session, path, view.errors());
}

}  // namespace

std::vector<std::string> listFolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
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
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

std::string currentFolderFor(std::string_view folderPath) {
    // Used as it is: blanks are legal in names, so "/x/data " is not "/x/data". Added also
    // when the path ends in "/" already: the root gives "//", which names "/".
    return std::string(folderPath) + "/";
}

void LoadObjects(Session& session, int16_t k) {
    if (k < 1 || static_cast<size_t>(k) != session.FileRows.size())
        throw std::out_of_range("LoadObjects: row " + std::to_string(k) + " cannot follow row " +
                                std::to_string(session.FileRows.size() - 1));
    FileRowState row;
    row.caption = "STN" + std::to_string(k);
    row.visible = true;
    row.background = session.FileRows.front().background;
    session.FileRows.push_back(row);
}

void FolderChange(Session& session, BrowseView& view, std::string_view folderPath) {
    session.CurrentFolder = currentFolderFor(folderPath);
    session.ToolsEnabled = false;
    session.LblRefTime1.clear();
    for (std::string& text : session.TxtCut)
        text.clear();
    session.TraceCount = 0;
    session.TxtTraces.assign(1, kDefaultVisiblePlots);
    UnloadPlots(session, view, true);
    session.FrameToolVisible = false;
    view.showSessionState();
    BuiltFileListGrid(session, view);
}

void BuiltFileListGrid(Session& session, BrowseView& view) {
    session.Caption = "Kalvo [" + session.CurrentFolder + "]";
    view.showSessionState();
    BusyGuard busy(view);
    try {
        session.TraceCount = 0;
        session.TxtTraces.assign(1, kDefaultVisiblePlots);
        view.showSessionState();
        UnloadPlots(session, view, true);
        // What conversions that were killed left behind (hidden names, never listed).
        removeLeftoverTempFiles(session.CurrentFolder);

        for (const std::string& name : listFolderFiles(session.CurrentFolder)) {
            session.SourcePath = session.CurrentFolder + name;
            const std::string order = TestSacOrNot(session.SourcePath, view.errors());
            if (order == kIntel) {
                if (!holdsSacHeader(session.SourcePath)) {
                    view.errors().failed("BuiltFileListGrid " + session.SourcePath +
                                         ": shorter than a SAC header, skipped");
                    continue;
                }
                addRow(session, session.SourcePath, view.errors());
            } else if (order == kMotorola) {
                // Rewritten in little-endian order under its own name in one atomic step: the
                // name holds the old or the new content at every moment, and no copy remains.
                addBigEndianRow(session, view, session.SourcePath);
            }
        }
        view.showFileRows();

        if (session.TraceCount == 0) {
            busy.release();
            return;
        }
        session.ToolsEnabled = true;
        session.SelectedTab = kFilesTab;
        view.showSessionState();
        view.repaintWindow();
        ReadIntoMEM(session, view);
        busy.release();
        view.repaintWindow();
    } catch (const std::exception& e) {
        busy.release();
        view.errors().failed("BuiltFileListGrid " + std::string(e.what()));
        view.showFileRows();
    }
}

void ChkFilesReleased(Session& session, BrowseView& view, int16_t k) {
    const bool checked = session.FileRows.at(static_cast<size_t>(k)).checked;
    TraceRowState& toggle = session.TraceRows.at(static_cast<size_t>(k));
    toggle.emphasis = checked;
    toggle.checked = checked;
    view.SelectTrace(k);
}

void ChkSTNReleased(Session& session, BrowseView& view, int16_t k) {
    TraceRowState& toggle = session.TraceRows.at(static_cast<size_t>(k));
    toggle.emphasis = toggle.checked;
    session.FileRows.at(static_cast<size_t>(k)).checked = toggle.checked;
    view.showFileRows();
    view.SelectTrace(k);
    session.CurrentRow = k;
    session.CurrentTrace = static_cast<int16_t>(k + 1);
}

void applySelection(Session& session, int16_t row) {
    // After a load that ended early, rows of the later traces do not exist: the rows that do
    // are coloured, a file row without its toggle by its own check box.
    for (size_t k = 0; k < static_cast<size_t>(std::max<int16_t>(session.TraceCount, 0)); ++k) {
        const bool hasToggle = k < session.TraceRows.size();
        const bool hasFileRow = k < session.FileRows.size();
        if (!hasToggle && !hasFileRow)
            break;
        const bool checked = hasToggle ? session.TraceRows[k].checked : session.FileRows[k].checked;
        const Rgb background = checked ? session.CheckedRowColor : session.UncheckedRowColor;
        if (hasToggle) {
            session.TraceRows[k].emphasis = checked;
            session.TraceRows[k].background = background;
        }
        if (hasFileRow)
            session.FileRows[k].background = background;
    }
    session.FileRows.at(static_cast<size_t>(row)).background = session.SelectedRowColor;
    session.TraceRows.at(static_cast<size_t>(row)).background = session.SelectedRowColor;
    session.CurrentRow = row;
    session.CurrentTrace = static_cast<int16_t>(row + 1);
}

int32_t stationClickScrollPosition(double viewPortHeight, int16_t k, int16_t count) {
    if (count == 0)
        throw std::domain_error("Division by zero");
    const int64_t h = roundHalfEven(viewPortHeight);
    const int64_t product = h * k;
    if (product < std::numeric_limits<int32_t>::min() ||
        product > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("Overflow");
    return static_cast<int32_t>(
        roundHalfEven(static_cast<double>(product) / static_cast<double>(count)));
}

}  // namespace kalvo
