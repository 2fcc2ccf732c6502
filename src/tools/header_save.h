#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"

namespace kalvo {

/// The 133 texts of the header grid, cell i = header field i (8-bit text).
using HeaderCellTexts = std::array<std::string, kSacFieldCount>;

/// What "Save Header" writes: the grid's texts into one file's header.
struct HeaderSaveRequest {
    /// The current trace's file, used exactly as stored.
    std::string path;
    /// cellEditor(0..132) as they read now.
    HeaderCellTexts cells;
    /// The texts the grid showed when it was filled, if known. Without `edited`, a cell whose
    /// text is still exactly the text shown keeps the field's bytes of the file: the 7 digits a
    /// real cell shows do not always give back the same 32-bit value, so an unedited cell is
    /// not read from its text. Without both every cell is read from its text.
    std::optional<HeaderCellTexts> shown;
    /// The cells the user edited, if known: exactly these are written, whatever their text
    /// (also a text equal to what the grid showed after the load's corrections), and every
    /// other field keeps its bytes.
    std::optional<std::array<bool, kSacFieldCount>> edited;
};

/// What a save did.
struct HeaderSaveResult {
    /// The edited cells that were blank and were saved as "NO VALUE", in order: the grid shows
    /// that text in them from now on.
    std::vector<int> filledCells;
    /// The cells whose text is no value of their field, or whose value would make the file
    /// unreadable: nothing was written. The grid marks them.
    std::vector<int> refusedCells;
    /// Fields written: 133 after a save, 0 when nothing was written.
    int fieldsWritten = 0;
    /// The file's header bytes as the save found them, once it could read them: what the
    /// fields held before (the grid's shown texts follow from them).
    std::optional<std::array<std::byte, kSacHeaderBytes>> found;
    /// Why nothing was written (the text of its kLogHeaderSave log line); empty on success.
    std::string failure;

    bool ok() const { return failure.empty(); }
};

/// Writes the header cells into the file's header in place ("Save Header"); the samples
/// behind byte 632 are not touched, and neither is any field not edited. The file stays locked
/// for the whole save (BinaryFile::openForRewrite). Each edited cell gives its field: "NO
/// VALUE" exactly (blank cells first become it) is the undefined value; any other text must
/// be a value of its field as a whole (fieldValueRefusal): a number that fits the field's type, a
/// text that fits its width. A cell that is not, or a value that would make the file
/// unreadable (headerSaveRefusal), writes nothing at all: one line kLogHeaderSave + why
/// names the fields. A file that may not be rewritten in place (mayRewriteInPlace) or that
/// is stored big-endian is refused and keeps every byte. Nothing is thrown.
HeaderSaveResult saveHeader(const HeaderSaveRequest& request, ErrorReport& errors);

/// Why a file of `size` bytes whose header bytes are `raw` may not have its header patched in
/// place, or empty: the conditions of mayRewriteInPlace that the opened file's bytes decide,
/// and little-endian words (a patch writes little-endian numbers).
std::string whyHeaderNotPatchable(std::span<const std::byte, kSacHeaderBytes> raw, int64_t size);

/// The cells as the grid shows them after a save: `cells` with "NO VALUE" in the filled ones.
HeaderCellTexts cellsAfterSave(const HeaderCellTexts& cells, const HeaderSaveResult& result);

/// Why 632 header bytes about to be saved into a file of `size` bytes would make it a file the
/// folder scan or the reader refuses, or empty, as far as the fields that differ from
/// `before` decide: npts below 1 or beyond the values the file holds (both halves of a
/// spectral file), delta outside the reader's range, a reference time the byte-order test or
/// the calendar does not accept.
std::string headerSaveRefusal(std::span<const std::byte, kSacHeaderBytes> before,
                              std::span<const std::byte, kSacHeaderBytes> after, int64_t size);

}  // namespace kalvo
