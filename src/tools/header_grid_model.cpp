#include "tools/header_grid_model.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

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

std::string generalNumberText(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0f)
        return "0";
    // Formatting the float itself (not its double widening) keeps 0.01f at "0.01".
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 7);
    std::string text(buffer.data(), result.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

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
