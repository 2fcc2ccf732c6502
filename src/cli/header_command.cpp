#include <algorithm>
#include <ostream>
#include <variant>

#include "browse/scan_preview.h"
#include "cli/command_line.h"
#include "cli/json_writer.h"
#include "sac/file_layer.h"
#include "tools/header_grid_model.h"

namespace kalvo::cli {

namespace {

// The header the grid shows for a file: the loaded header when the load can read the file,
// else the file's own header (the load would fail on it, and it says so).
struct ShownHeader {
    SacHeader header;
    std::string byteOrder;
    std::string loadProblem;
};

ShownHeader shownHeader(const std::string& path) {
    ShownHeader shown;
    const SacHeader stored = readHeaderEitherOrder(path, shown.byteOrder);
    const int64_t count = sacValueCount(stored.npts, stored.iftype);
    const int64_t size = BinaryFile::openRead(path).size();
    if (count < 1 || count > INT32_MAX)
        shown.loadProblem = "npts " + std::to_string(stored.npts) + ": cannot be loaded";
    else if (kSacHeaderBytes + 4 * count > size)
        shown.loadProblem = "declares " + std::to_string(count) + " values but holds " +
                            std::to_string(size) + " bytes";
    shown.header = shown.loadProblem.empty() ? headerAsLoaded(stored) : stored;
    return shown;
}

void writeJson(const std::string& path, const ShownHeader& shown, const HeaderGridContents& grid,
               std::ostream& out) {
    JsonWriter json;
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
                                           (shown.header.iftype == 2 || shown.header.iftype == 3)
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
    out << json.text();
}

}  // namespace

int runHeader(const Arguments& arguments, CommandIo& io) {
    const std::string path = fileArgument(arguments);
    FailureReport failures(io);
    ShownHeader shown;
    try {
        shown = shownHeader(path);
    } catch (const std::exception& e) {
        failures.fail("header " + path + ": " + e.what());
        return kExitFileFailed;
    }
    const HeaderGridContents grid = headerGridContents(shown.header);
    if (arguments.has("--json")) {
        writeJson(path, shown, grid, io.out);
    } else {
        const auto& fields = sacFields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string name(fields[i].name);
            name.resize(std::max<std::size_t>(name.size(), 9), ' ');
            io.out << name << ' ' << printable(grid.cells[i].text) << '\n';
        }
    }
    if (!shown.loadProblem.empty())
        failures.fail("header " + path + ": " + shown.loadProblem);
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli
