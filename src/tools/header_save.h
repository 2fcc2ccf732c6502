#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sac/error_report.h"
#include "sac/sac_header.h"

namespace kalvo {

/// The 133 texts of the header grid, cell i = header field i (8-bit text).
using HeaderCellTexts = std::array<std::string, kSacFieldCount>;

/// What "Save Header" writes: the grid's texts into one file's header.
struct HeaderSaveRequest {
    /// The current trace's file, used exactly as stored.
    std::string path;
    /// txtCell(0..132) as they read now.
    HeaderCellTexts cells;
    /// The texts the grid showed when it was filled, if known. A cell whose text is still
    /// exactly the text shown keeps the field's bytes of the file: the 7 digits a real cell
    /// shows do not always give back the same 32-bit value, so an unedited cell is not read
    /// from its text. Without it every cell is read from its text.
    std::optional<HeaderCellTexts> shown;
};

/// What a save did.
struct HeaderSaveResult {
    /// The cells that were blank and were saved as "NO VALUE", in order: the grid shows that
    /// text in them from now on.
    std::vector<int> filledCells;
    /// Fields written, from field 0 on: 133 after a complete save, the index of the failing
    /// field after a failure in a cell, 0 when the file could not be written at all.
    int fieldsWritten = 0;
    /// Why the save stopped (the text of its "SaveSACHeader" log line); empty on success.
    std::string failure;

    bool ok() const { return failure.empty(); }
};

/// Writes the header cells into the file's header in place ("Save Header"); the samples
/// behind byte 632 are not touched. Each cell gives its field: "NO VALUE" exactly (blank cells
/// first become it) is the undefined value; reals and integers are the number the text begins
/// with (cellNumber), integers rounded half to even, reals to the nearest single-precision value
/// (an infinity beyond its range); texts are padded with blanks and cut to the field's width.
///
/// A file that may not be rewritten in place (mayRewriteInPlace) or that is stored big-endian
/// is refused and keeps every byte. An integer cell
/// outside the 32-bit range stops the save at that field: the fields before it stay written.
/// Either way one line "SaveSACHeader" + why goes to `errors` and nothing is thrown.
HeaderSaveResult SaveSACHeader(const HeaderSaveRequest& request, ErrorReport& errors);

/// Why a file of `size` bytes whose header bytes are `raw` may not have its header patched in
/// place, or empty: the conditions of mayRewriteInPlace that the opened file's bytes decide,
/// and little-endian words (a patch writes little-endian numbers).
std::string whyHeaderNotPatchable(std::span<const std::byte, kSacHeaderBytes> raw, int64_t size);

/// The cells as the grid shows them after a save: `cells` with "NO VALUE" in the filled ones.
HeaderCellTexts cellsAfterSave(const HeaderCellTexts& cells, const HeaderSaveResult& result);

/// The number a header cell's text begins with: leading blanks skipped, an optional sign,
/// digits with at most one "." and an optional exponent (E or D, either case, an optional sign
/// and digits); reading stops at the first other character. No number gives 0. A number beyond
/// the double range gives an infinity of its sign.
double cellNumber(std::string_view text);

}  // namespace kalvo
