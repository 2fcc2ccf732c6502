#include "tools/header_save.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_writer.h"
#include "signal/calendar.h"
#include "signal/number_text.h"
#include "tools/header_grid_model.h"

namespace kalvo {

namespace {

bool isBlankOnly(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

/// The nearest single-precision value; beyond the largest finite one (by at least half its
/// last place) an infinity of the same sign.
float toSingle(double value) {
    // 2^128 - 2^103: the midpoint between FLT_MAX and the next power of two, which rounds up.
    constexpr double kOverflow = 3.4028235677973366e38;
    if (std::isfinite(value) && std::fabs(value) >= kOverflow)
        return value < 0 ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

/// The number a whole text is: an optional sign, digits with at most one "." (at least one
/// digit), an optional exponent E or D (either case) with an optional sign and digits. Nothing
/// else: no blanks inside, no "nan", "inf", hexadecimal or decimal comma.
std::optional<double> strictNumber(std::string_view text) {
    std::string number;
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        number += text[p++];
    bool digits = false;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        number += text[p++];
        digits = true;
    }
    if (p < text.size() && text[p] == '.') {
        number += text[p++];
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            number += text[p++];
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (p < text.size() && (text[p] == 'E' || text[p] == 'e' || text[p] == 'D' || text[p] == 'd')) {
        number += 'e';
        ++p;
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            number += text[p++];
        bool exponent = false;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            number += text[p++];
            exponent = true;
        }
        if (!exponent)
            return std::nullopt;
    }
    if (p != text.size())
        return std::nullopt;
    // from_chars takes no "+" and no "." without a digit before it.
    if (number.front() == '+')
        number.erase(0, 1);
    const std::size_t digit = number.front() == '-' ? 1 : 0;
    if (digit < number.size() && number[digit] == '.')
        number.insert(digit, "0");
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond the double range, or below its smallest value: an exponent tells which.
        const auto e = number.find('e');
        const bool tiny = e != std::string::npos && number[e + 1] == '-';
        return tiny ? 0.0 : (number.front() == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

/// Field k's value from its cell text into the header; the text is a value of the field
/// (cellRefusal is empty).
void setFromCell(const SacField& field, const std::string& text, SacHeader& header) {
    const bool undefined = text == kNoValueText;
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(header.*member)>;
            if constexpr (std::is_same_v<Value, float>) {
                header.*member =
                    undefined ? kUndefinedReal : toSingle(*strictNumber(trimmed(text)));
            } else if constexpr (std::is_same_v<Value, int32_t>) {
                header.*member = undefined ? kUndefinedInteger
                                           : static_cast<int32_t>(*strictNumber(trimmed(text)));
            } else {
                // A text is stored blank padded: its own trailing blanks are that padding.
                const std::string value = undefined ? sacUndefinedText(field) : text;
                const std::string_view kept = std::string_view(value).substr(
                    0, std::string_view(value).find_last_not_of(' ') + 1);
                (header.*member).assign(kept);
            }
        },
        field.member);
}

bool leapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool fieldChanged(std::span<const std::byte, kSacHeaderBytes> before,
                  std::span<const std::byte, kSacHeaderBytes> after, int32_t position) {
    const auto offset = static_cast<std::size_t>(position - 1);
    return !std::equal(before.begin() + offset, before.begin() + offset + 4,
                       after.begin() + offset);
}

}  // namespace

std::string whyHeaderNotPatchable(std::span<const std::byte, kSacHeaderBytes> raw, int64_t size) {
    if (storedBigEndian(raw))
        return "stored big-endian";
    const SacHeader header = decodeStoredHeader(raw, false);
    if (!plausibleDelta(header.delta))
        return "not a SAC file the reader accepts: delta is not a sampling interval";
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count < 1 || count > INT32_MAX)
        return "not a SAC file the reader accepts: it declares " + std::to_string(count) +
               " values";
    if (size < sacFileSize(count))
        return "not a SAC file the reader accepts: it declares " + std::to_string(count) +
               " values, but holds only " + std::to_string(size) + " bytes";
    return {};
}

std::string cellRefusal(const SacField& field, std::string_view text) {
    if (text == kNoValueText)
        return {};
    const std::string name(field.name);
    const std::string_view value = trimmed(text);
    switch (field.type) {
        case SacFieldType::Real: {
            const std::optional<double> number = strictNumber(value);
            if (!number)
                return name + ": " + quoted(text) + " is not a number";
            if (std::isinf(toSingle(*number)))
                return name + ": " + quoted(text) + " is beyond the range of a 32-bit real";
            return {};
        }
        case SacFieldType::Integer:
        case SacFieldType::Enumeration:
        case SacFieldType::Logical: {
            const std::optional<double> number = strictNumber(value);
            if (!number)
                return name + ": " + quoted(text) + " is not a number";
            if (*number != std::floor(*number))
                return name + ": " + quoted(text) + " is not a whole number";
            if (*number < -2147483648.0 || *number > 2147483647.0)
                return name + ": " + quoted(text) + " is outside the 32-bit integer range";
            if (field.type == SacFieldType::Logical && *number != 0.0 && *number != 1.0)
                return name + ": " + quoted(text) + " is not 0 (false) or 1 (true)";
            return {};
        }
        case SacFieldType::Text8:
        case SacFieldType::Text16: {
            // Trailing blanks are the padding of the field itself.
            const std::size_t length = text.find_last_not_of(' ') + 1;
            if (length > static_cast<std::size_t>(field.width))
                return name + ": " + quoted(text) + " is longer than " +
                       std::to_string(field.width) + " characters";
            return {};
        }
    }
    return {};
}

std::string headerSaveRefusal(std::span<const std::byte, kSacHeaderBytes> before,
                              std::span<const std::byte, kSacHeaderBytes> after, int64_t size) {
    const SacHeader h = decodeSacHeader(after);
    std::vector<std::string> reasons;
    const bool countChanged = fieldChanged(before, after, SacPosition::npts) ||
                              fieldChanged(before, after, SacPosition::iftype);
    if (countChanged) {
        const int64_t count = sacValueCount(h.npts, h.iftype);
        if (h.npts < 1)
            reasons.push_back("npts " + std::to_string(h.npts) + " is below 1");
        else if (sacFileSize(count) > size)
            reasons.push_back("npts " + std::to_string(h.npts) + " needs " + std::to_string(count) +
                              " values, the file holds " +
                              std::to_string((size - kSacHeaderBytes) / 4));
    }
    if (fieldChanged(before, after, SacPosition::delta) && !plausibleDelta(h.delta))
        reasons.push_back("delta " + plainNumberText(h.delta) +
                          " is outside the sampling intervals 0.00001 < delta <= 200");
    const bool timeChanged = fieldChanged(before, after, SacPosition::nzyear) ||
                             fieldChanged(before, after, SacPosition::nzjday) ||
                             fieldChanged(before, after, SacPosition::nzhour) ||
                             fieldChanged(before, after, SacPosition::nzmin) ||
                             fieldChanged(before, after, SacPosition::nzsec) ||
                             fieldChanged(before, after, SacPosition::nzmsec);
    if (timeChanged) {
        const bool valid = plausibleSacTime(h.nzyear, h.nzjday, h.nzhour, h.nzmin) &&
                           !storedBigEndian(after) &&
                           h.nzjday <= (leapYear(h.nzyear) ? 366 : 365) && h.nzhour < 24 &&
                           h.nzsec >= 0 && h.nzsec < 60 && h.nzmsec >= 0 && h.nzmsec < 1000;
        if (!valid)
            reasons.push_back("the reference time " + std::to_string(h.nzyear) + "/" +
                              std::to_string(h.nzjday) + " " + std::to_string(h.nzhour) + ":" +
                              std::to_string(h.nzmin) + ":" + std::to_string(h.nzsec) + "." +
                              std::to_string(h.nzmsec) + " is not one the folder scan accepts");
    }
    std::string text;
    for (const std::string& reason : reasons)
        text += (text.empty() ? "" : "; ") + reason;
    return text;
}

HeaderCellTexts cellsAfterSave(const HeaderCellTexts& cells, const HeaderSaveResult& result) {
    HeaderCellTexts after = cells;
    for (const int k : result.filledCells)
        after[static_cast<std::size_t>(k)] = kNoValueText;
    return after;
}

HeaderSaveResult saveHeader(const HeaderSaveRequest& request, ErrorReport& errors) {
    HeaderSaveResult result;
    const auto& fields = sacFields();
    auto isEdited = [&](std::size_t k) {
        if (request.edited)
            return (*request.edited)[k];
        return !request.shown || request.cells[k] != (*request.shown)[k];
    };
    const std::string noValue(kNoValueText);
    auto textOf = [&](std::size_t k) -> const std::string& {
        return isBlankOnly(request.cells[k]) ? noValue : request.cells[k];
    };
    try {
        // Every edited cell is a value of its field, or nothing at all is written.
        std::string refusal;
        for (std::size_t k = 0; k < kSacFieldCount; ++k) {
            if (!isEdited(k))
                continue;
            if (std::string why = cellRefusal(fields[k], textOf(k)); !why.empty()) {
                result.refusedCells.push_back(static_cast<int>(k));
                refusal += (refusal.empty() ? "" : "; ") + why;
            }
        }
        if (!refusal.empty())
            throw std::runtime_error("\"" + request.path + "\" not saved: " + refusal);

        int64_t size = 0;
        BinaryFile file = BinaryFile::openForRewrite(request.path, &size);
        // The file's own header bytes: what every unedited field keeps.
        std::array<std::byte, kSacHeaderBytes> bytes;
        if (file.readUpTo(1, bytes) < bytes.size())
            throw std::runtime_error("not rewritten in place: \"" + request.path +
                                     "\": not a SAC file: shorter than a SAC header");
        result.found = bytes;
        if (std::string why = whyHeaderNotPatchable(bytes, size); !why.empty())
            throw std::runtime_error("not rewritten in place: \"" + request.path + "\": " + why);
        const std::array<std::byte, kSacHeaderBytes> before = bytes;
        SacHeader header = decodeSacHeader(before);
        std::vector<int> filled;
        for (std::size_t k = 0; k < kSacFieldCount; ++k) {
            if (!isEdited(k))
                continue;
            if (isBlankOnly(request.cells[k]))
                filled.push_back(static_cast<int>(k));
            setFromCell(fields[k], textOf(k), header);
        }
        bytes = sacHeaderBytes(header, ByteOrder::Little);
        if (std::string why = headerSaveRefusal(before, bytes, size); !why.empty()) {
            // The cells marked: the edited ones among the fields that decide readability.
            constexpr std::string_view kDeciding[] = {"npts",   "iftype", "delta",
                                                      "nzyear", "nzjday", "nzhour",
                                                      "nzmin",  "nzsec",  "nzmsec"};
            for (std::size_t k = 0; k < kSacFieldCount; ++k)
                if (isEdited(k) && fieldChanged(before, bytes, fields[k].position) &&
                    std::find(std::begin(kDeciding), std::end(kDeciding), fields[k].name) !=
                        std::end(kDeciding))
                    result.refusedCells.push_back(static_cast<int>(k));
            throw std::runtime_error("\"" + request.path +
                                     "\" not saved: the file would become unreadable: " + why);
        }
        writeSacHeader(file, header, ByteOrder::Little);
        file.close();
        result.filledCells = std::move(filled);
        result.fieldsWritten = static_cast<int>(kSacFieldCount);
    } catch (const std::exception& e) {
        result.failure = e.what();
        errors.failed(std::string(kLogHeaderSave) + result.failure);
    }
    return result;
}

}  // namespace kalvo
