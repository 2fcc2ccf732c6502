#include "tools/header_grid_model.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

#include "signal/number_text.h"

namespace kalvo {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

HeaderGridContents headerGridContents(const SacHeader& header) {
    HeaderGridContents contents;
    const auto& fields = sacFields();
    const bool spectral = isSpectral(header.iftype);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string& text = contents.cells[i].text;
        std::visit(
            [&](auto member) {
                const auto& value = header.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, float>) {
                    text = generalNumberText(value);
                } else if constexpr (std::is_same_v<Value, int32_t>) {
                    // The reader doubles a spectral file's npts in memory; the grid shows the
                    // file's own count.
                    const int32_t shown =
                        (spectral && static_cast<int>(i) == kNptsCell) ? value / 2 : value;
                    text = std::to_string(shown);
                } else {
                    text = value.str();
                }
            },
            fields[i].member);
    }
    contents.caption = contents.cells[kStationCell].text + contents.cells[kComponentCell].text;
    for (HeaderGridCell& cell : contents.cells) {
        if (trimBlanks(cell.text) == kUndefinedTrimmed) {
            cell.text = std::string(kNoValueText);
            cell.undefined = true;
        }
    }
    return contents;
}

}  // namespace kalvo
