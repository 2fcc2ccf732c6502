/*
 * Turns one SAC header into the texts of the header grid and the panel's caption. Each cell index
 * looks up a field descriptor, whose pointer to member picks the value and, through its type, the
 * way it is written as text. Nothing is kept between calls, so a single cell can be rebuilt alone
 * and matches the full grid.
 */
#include "tools/header_grid_model.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

#include "signal/number_text.h"

namespace kalvo {

namespace {

// Strips spaces only, not tabs or other control characters. The result views the caller's text and
// must not outlive it.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

// A cell outside the field table, negative ones included, throws std::out_of_range from at().
HeaderGridCell headerGridCell(const SacHeader& header, int cell) {
    const SacField& field = sacFields().at(static_cast<std::size_t>(cell));
    HeaderGridCell shown;
    std::string& text = shown.text;
    std::visit(
        [&](auto member) {
            const auto& value = header.*member;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, float>) {
                text = generalNumberText(value);
            } else if constexpr (std::is_same_v<Value, int32_t>) {
                // The reader doubles a spectral file's npts in memory; the grid shows the
                // file's own count.
                const int32_t count =
                    (isSpectral(header.iftype) && cell == kNptsCell) ? value / 2 : value;
                text = std::to_string(count);
            } else {
                text = value.str();
            }
        },
        field.member);
    // Tested on the finished text, so numbers and strings share one check whatever blanks pad
    // them.
    if (trimBlanks(text) == kUndefinedTrimmed) {
        text = std::string(kNoValueText);
        shown.undefined = true;
    }
    return shown;
}

HeaderGridContents headerGridContents(const SacHeader& header) {
    HeaderGridContents contents;
    for (int i = 0; i < kHeaderGridRows; ++i)
        contents.cells[static_cast<std::size_t>(i)] = headerGridCell(header, i);
    // The caption shows the names with their blanks, before "NO VALUE" replaces them.
    contents.caption = header.kstnm.str() + header.kcmpnm.str();
    return contents;
}

}  // namespace kalvo
