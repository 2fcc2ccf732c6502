/*
 * Lists the time markers of SAC files as an aligned table or as JSON, or writes new marker values
 * into the files when --set is given. runPicks chooses between the two. A listing gathers the rows
 * of every folder and file into one vector before it prints, since column widths need the whole
 * table. Saving turns all the settings into MarkerChange values first, then applies the same list
 * to each file. Mistakes in the arguments throw UsageError, while trouble with a single file goes
 * to the FailureReport, whose count decides the exit status.
 */
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>

#include "browse/scan_preview.h"
#include "cli/command_line.h"
#include "cli/json_writer.h"
#include "sac/log_prefixes.h"
#include "tools/header_grid_model.h"
#include "tools/marker_save.h"
#include "tools/pick_list.h"

namespace kalvo::cli {

namespace {

// Joins the rows of the files the scan marks as listed, in the scan's order.
std::vector<PickRow> folderPicks(const FolderPreview& preview, ErrorReport& errors) {
    std::vector<PickRow> rows;
    for (const FilePreview& file : preview.files) {
        if (!file.listed)
            continue;
        // Station and component as the window lists them.
        SacHeader shown = file.header;
        shown.kstnm = file.station;
        shown.kcmpnm = file.component;
        std::vector<PickRow> more = pickRows(file.path, shown, markersOf(file.header), errors);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

// The rows of one file, as the listing of its folder shows them. A file that is not SAC is
// reported and has none.
std::vector<PickRow> filePicks(const std::string& path, FailureReport& failures) {
    // One unreadable file must not end the whole listing, so the exception becomes a counted
    // failure and an empty result, and runPicks goes on with the next path.
    try {
        std::string byteOrder;
        const SacHeader stored = readHeaderEitherOrder(path, byteOrder, failures);
        // Names and codes come from the header as loaded, but the markers are taken from the
        // stored one.
        return pickRows(path, headerAsLoaded(stored), markersOf(stored), failures);
    } catch (const std::exception& e) {
        failures.fail(std::string("picks ") + path + ": " + e.what());
        return {};
    }
}

bool isFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as a folder. A path that can't be
    // examined counts as none.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void writeJson(const std::vector<PickRow>& rows, std::ostream& out) {
    JsonWriter json;
    json.beginArray();
    for (const PickRow& row : rows) {
        json.beginObject();
        // Pointers spare a copy of six strings per row, and the array fixes the order of the keys.
        // These texts are written even when empty, unlike label and time below, which become null
        // when absent.
        const std::pair<std::string_view, const std::string*> texts[] = {
            {"path", &row.path},         {"network", &row.network}, {"station", &row.station},
            {"location", &row.location}, {"channel", &row.channel}, {"field", &row.field}};
        for (const auto& [name, text] : texts) {
            json.key(name);
            json.value(*text);
        }
        json.key("label");
        if (row.label)
            json.value(*row.label);
        else
            json.null();
        json.key("time");
        if (row.time)
            json.value(*row.time);
        else
            json.null();
        json.key("seconds");
        json.value(static_cast<float>(row.seconds));
        json.endObject();
    }
    json.endArray();
    out << json.text();
}

// Two passes: the first turns each row into text and measures it, the second pads. Widths are
// counted in bytes of the text after printable has been applied, so cells must be complete before
// they are measured.
void writeColumns(const std::vector<PickRow>& rows, std::ostream& out) {
    std::vector<std::array<std::string, 9>> lines;
    lines.push_back(
        {"PATH", "NETWORK", "STATION", "LOCATION", "CHANNEL", "FIELD", "LABEL", "TIME", "SECONDS"});
    // A blank cell would make the columns ambiguous to anything that splits on spaces, so it
    // becomes a dash. An absent label and an empty one therefore look alike here, though JSON
    // tells them apart.
    const auto cell = [](const std::string& text) {
        return text.empty() ? std::string("-") : printable(text);
    };
    for (const PickRow& row : rows)
        lines.push_back({cell(row.path), cell(row.network), cell(row.station), cell(row.location),
                         cell(row.channel), row.field, cell(row.label.value_or("")),
                         row.time.value_or("-"), markerSecondsText(row.seconds)});
    std::array<std::size_t, 9> width{};
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size(); ++c)
            width[c] = std::max(width[c], line[c].size());
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            // Each cell is filled to its column's width plus two spaces: in a column 7 wide, a
            // 3-byte cell gets 7 - 3 + 2 = 6. The last column is left unpadded so that lines don't
            // end in spaces.
            if (c + 1 < line.size())
                text.append(width[c] - line[c].size() + 2, ' ');
        }
        out << text << '\n';
    }
}

bool isUndefinedText(const std::string& text) {
    return text.empty() || text == kNoValueText;
}

// NAME=VALUE pairs of --set for the marker fields: a time as seconds after the file's reference
// time or as an ISO UTC time, a label of at most 8 characters; empty or NO VALUE undefines.
std::vector<MarkerChange> readMarkerSettings(const std::vector<std::string>& settings) {
    // Nothing is written while this list is built, so one bad setting stops the command before the
    // first file changes. Repeated settings of one field are not merged; they stay in the order
    // given.
    std::vector<MarkerChange> changes;
    for (const std::string& setting : settings) {
        // Splits at the first equals sign, so a label may itself contain one: ka=P=1 gives the
        // label P=1. An equals sign in front means there is no name.
        const auto equals = setting.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set " + printable(setting) + ": expected NAME=VALUE");
        std::string name = setting.substr(0, equals);
        // Lower-cases ASCII letters alone, whatever the locale, so KT0 finds kt0. The error below
        // still quotes the name as it was typed.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        const std::string text = setting.substr(equals + 1);
        const int marker = sacMarkerIndex(name);
        if (marker < 0)
            throw UsageError("--set: " + printable(setting.substr(0, equals)) +
                             " is not a marker field; valid names: o a t0 .. t9 f and their "
                             "labels ko ka kt0 .. kt9 kf");
        const SacMarkerField& field = sacMarkerFields()[static_cast<std::size_t>(marker)];
        // Exactly one of the two optionals is filled below; the one left empty means that part of
        // the marker is not being set.
        MarkerChange change{marker, std::nullopt, std::nullopt};
        if (name == field.labelName) {
            if (text.size() > SacText8::size())
                throw UsageError("--set " + name + ": " + printable(text) +
                                 " is longer than the 8 characters of a label");
            change.label = SacText8(isUndefinedText(text) ? kUndefinedText8 : text);
        } else if (isUndefinedText(text)) {
            // An explicit undefined value is stored here, which differs from leaving the optional
            // empty.
            change.time = kUndefinedReal;
        } else if (text.find_first_of("T:") != std::string::npos ||
                   text.find('-', 1) != std::string::npos) {
            change.time = parseIsoTime(text, "--set " + name);
        } else {
            const double seconds = parseNumber(text, "--set " + name);
            // Tested before the cast, because converting a double outside float's range is
            // undefined behaviour.
            if (std::fabs(seconds) > std::numeric_limits<float>::max())
                throw UsageError("--set " + name + ": " + printable(text) +
                                 " is beyond the range of a header time");
            change.time = static_cast<float>(seconds);
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// Saves the changes into one file and prints what changed, as kalvo header --set does.
void savePicks(const std::string& path, const std::vector<MarkerChange>& changes, CommandIo& io,
               FailureReport& failures) {
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link is let through as a link, and folders and
    // devices are turned down here.
    if (::lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
        failures.fail(std::string(kLogSavePicks) + " " + path + ": no such file");
        return;
    }
    const MarkerSaveResult result = saveMarkers({path, changes, 2000}, failures);
    if (!result.ok())
        return;
    const HeaderGridContents before = headerGridContents(result.before);
    const HeaderGridContents after = headerGridContents(result.after);
    const auto& fields = sacFields();
    // Compares the displayed text of each cell, not the raw values, so a change too small to show
    // prints no line. Cells and fields share one index. The saved line follows even when no cell
    // differs.
    for (std::size_t i = 0; i < kSacFieldCount; ++i)
        if (before.cells[i].text != after.cells[i].text)
            io.out << fields[i].name << ": " << printable(before.cells[i].text) << " -> "
                   << printable(after.cells[i].text) << '\n';
    io.out << "saved " << printable(path) << '\n';
}

}  // namespace

int runPicks(const Arguments& arguments, CommandIo& io) {
    // --set turns the command from listing to saving, so the listing format --json makes no sense
    // beside it.
    if (arguments.has("--set")) {
        if (arguments.has("--json"))
            throw UsageError("--json lists the picks of a folder; --set saves them: give one");
        if (arguments.positional.empty())
            throw UsageError("missing FILE");
        const std::vector<MarkerChange> changes = readMarkerSettings(arguments.list("--set"));
        FailureReport failures(io);
        for (const std::string& path : arguments.positional)
            savePicks(path, changes, io, failures);
        // A failed file doesn't stop the others: the loop has tried every path by now, and one
        // failure is enough to change the status.
        return failures.count() > 0 ? kExitFileFailed : kExitDone;
    }
    // Several folders and files make one table (one JSON array), in the order given, each
    // folder's files in its scan's order.
    if (arguments.positional.empty())
        throw UsageError("missing FOLDER or FILE");
    // All paths are tested before any is read, so a mistyped last argument is reported without
    // waiting for long scans of the earlier ones.
    for (const std::string& path : arguments.positional) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
            throw UsageError(printable(path) + ": no such folder or file");
    }
    FailureReport failures(io);
    std::vector<PickRow> rows;
    for (const std::string& path : arguments.positional) {
        std::vector<PickRow> more =
            isFolder(path)
                ? folderPicks(previewFolderScan(withoutTrailingSlashes(path), failures), failures)
                : filePicks(path, failures);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    if (arguments.has("--json"))
        writeJson(rows, io.out);
    else
        writeColumns(rows, io.out);
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli
