#include <algorithm>
#include <array>
#include <ostream>
#include <variant>

#include "browse/scan_preview.h"
#include "cli/command_line.h"
#include "cli/json_writer.h"
#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "tools/header_grid_model.h"
#include "tools/header_save.h"

namespace kalvo::cli {

namespace {

// The header the grid shows for a file: the loaded header when the load can read the file,
// else the file's own header (the load would fail on it, and it says so).
struct ShownHeader {
    SacHeader header;
    std::string byteOrder;
    std::string loadProblem;
};

ShownHeader shownHeader(const std::string& path, ErrorReport& errors) {
    ShownHeader shown;
    int64_t size = 0;
    const SacHeader stored = readHeaderEitherOrder(path, shown.byteOrder, errors, &size);
    const int64_t count = sacValueCount(stored.npts, stored.iftype);
    if (count < 1 || count > INT32_MAX)
        shown.loadProblem = "npts " + std::to_string(stored.npts) + ": cannot be loaded";
    else if (sacFileSize(count) > size)
        shown.loadProblem = "declares " + std::to_string(count) + " values but holds " +
                            std::to_string(size) + " bytes";
    shown.header = shown.loadProblem.empty() ? headerAsLoaded(stored) : stored;
    return shown;
}

void writeJson(const std::string& path, const ShownHeader& shown, const HeaderGridContents& grid,
               JsonWriter& json) {
    json.beginObject();
    json.key("path");
    json.value(path);
    json.key("byte_order");
    json.value(shown.byteOrder);
    json.key("fields");
    json.beginArray();
    const auto& fields = sacFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const HeaderGridCell& cell = grid.cells[i];
        json.beginObject();
        json.key("name");
        json.value(fields[i].name);
        json.key("text");
        json.value(cell.text);
        json.key("value");
        if (cell.undefined) {
            json.null();
        } else {
            std::visit(
                [&](auto member) {
                    const auto& value = shown.header.*member;
                    using Value = std::remove_cvref_t<decltype(value)>;
                    if constexpr (std::is_same_v<Value, float>)
                        json.value(value);
                    else if constexpr (std::is_same_v<Value, int32_t>)
                        // The npts cell of a spectral file shows the file's own count.
                        json.value(static_cast<int>(i) == kNptsCell &&
                                           isSpectral(shown.header.iftype)
                                       ? value / 2
                                       : value);
                    else
                        json.value(value.view());
                },
                fields[i].member);
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

std::string validNames() {
    std::string names;
    for (const SacField& field : sacFields())
        names += (names.empty() ? "" : " ") + std::string(field.name);
    return names;
}

// Row of a field named on the command line: its exact name, or the one name that equals it
// in ASCII letters of either case (SAC's own tools take kstnm and KSTNM alike).
int fieldRow(std::string_view name) {
    if (const int exact = sacFieldIndex(name); exact >= 0)
        return exact;
    int found = -1;
    const auto& fields = sacFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view candidate = fields[i].name;
        if (candidate.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c) {
            auto lower = [](char x) {
                return x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x;
            };
            same = lower(candidate[c]) == lower(name[c]);
        }
        if (same) {
            if (found >= 0)
                return -1;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// NAME=VALUE pairs of --set, by grid row, the last one of a name winning.
std::vector<std::pair<int, std::string>> readSettings(const std::vector<std::string>& settings) {
    std::vector<std::pair<int, std::string>> cells;
    for (const std::string& setting : settings) {
        const auto equals = setting.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set " + printable(setting) + ": expected NAME=VALUE");
        const std::string name = setting.substr(0, equals);
        const int row = fieldRow(name);
        if (row < 0)
            throw UsageError("--set: unknown header field " + printable(name) +
                             "; valid names: " + validNames());
        cells.emplace_back(row, setting.substr(equals + 1));
    }
    return cells;
}

void saveHeader(const std::string& path, const std::vector<std::pair<int, std::string>>& edits,
                CommandIo& io, FailureReport& failures) {
    // What --set names is written as given, also a value the grid already shows; every other
    // field keeps its bytes. The save reads the header itself, once, with the file locked.
    HeaderSaveRequest request;
    request.path = path;
    std::array<bool, kSacFieldCount> edited{};
    for (const auto& [row, text] : edits) {
        request.cells[static_cast<std::size_t>(row)] = text;
        edited[static_cast<std::size_t>(row)] = true;
    }
    request.edited = edited;
    const HeaderSaveResult result = saveHeader(request, failures);
    if (!result.ok() || !result.found)
        return;
    // What the grid showed in those cells: the header the save found, as the load holds it
    // (a saved file is stored little-endian).
    const SacHeader before = headerAsLoaded(decodeStoredHeader(*result.found, false));
    const auto& fields = sacFields();
    const HeaderCellTexts saved = cellsAfterSave(request.cells, result);
    for (std::size_t i = 0; i < kSacFieldCount; ++i) {
        if (!edited[i])
            continue;
        const std::string shown = headerGridCell(before, static_cast<int>(i)).text;
        if (saved[i] != shown)
            io.out << fields[i].name << ": " << printable(shown) << " -> " << printable(saved[i])
                   << '\n';
    }
    io.out << "saved " << printable(path) << '\n';
}

void writeText(const HeaderGridContents& grid, std::ostream& out) {
    const auto& fields = sacFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string name(fields[i].name);
        name.resize(std::max<std::size_t>(name.size(), 9), ' ');
        out << name << ' ' << printable(grid.cells[i].text) << '\n';
    }
}

}  // namespace

int runHeader(const Arguments& arguments, CommandIo& io) {
    const std::vector<std::string> paths = fileArguments(arguments);
    if (arguments.has("--set")) {
        if (arguments.has("--json"))
            throw UsageError("--json shows a header; --set saves one: give one of them");
        const auto edits = readSettings(arguments.list("--set"));
        FailureReport failures(io);
        // Each file is saved on its own, as if it were the only one given.
        for (const std::string& path : paths)
            saveHeader(path, edits, io, failures);
        return failures.count() > 0 ? kExitFileFailed : kExitDone;
    }
    FailureReport failures(io);
    const bool json = arguments.has("--json");
    // One file gives one JSON object, as it always has; several give one array of them.
    const bool several = paths.size() > 1;
    JsonWriter document;
    if (json && several)
        document.beginArray();
    bool first = true;
    for (const std::string& path : paths) {
        ShownHeader shown;
        try {
            shown = shownHeader(path, failures);
        } catch (const std::exception& e) {
            failures.fail("header " + path + ": " + e.what());
            continue;
        }
        const HeaderGridContents grid = headerGridContents(shown.header);
        if (json) {
            writeJson(path, shown, grid, document);
        } else {
            // Several files are told apart as head(1) does it.
            if (several)
                io.out << (first ? "" : "\n") << "==> " << printable(path) << " <==\n";
            writeText(grid, io.out);
        }
        first = false;
        if (!shown.loadProblem.empty())
            failures.fail("header " + path + ": " + shown.loadProblem);
    }
    if (json && several)
        document.endArray();
    if (json && (several || !first))
        io.out << document.text();
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli
