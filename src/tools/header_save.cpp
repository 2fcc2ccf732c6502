#include "tools/header_save.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

#include "sac/byte_order.h"
#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "signal/calendar.h"
#include "tools/header_grid_model.h"

namespace kalvo {

namespace {

bool isBlankOnly(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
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

class CellFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Writes field k's value from its cell text into the 632 header bytes.
void encodeCell(const SacField& field, int k, const std::string& text,
                std::span<std::byte, kSacHeaderBytes> bytes) {
    std::byte* at = bytes.data() + (field.position - 1);
    const bool undefined = text == kNoValueText;
    switch (field.type) {
        case SacFieldType::Real:
            storeLittle32(at, undefined ? kUndefinedReal : toSingle(cellNumber(text)));
            return;
        case SacFieldType::Integer:
        case SacFieldType::Enumeration:
        case SacFieldType::Logical: {
            int32_t value = kUndefinedInteger;
            if (!undefined) {
                const double number = cellNumber(text);
                const double limit = 2147483648.0;
                // A number far outside the range is rounded by nobody: it is out of range too.
                const bool nearRange = std::isfinite(number) && std::fabs(number) < 2 * limit;
                const int64_t rounded = nearRange ? roundHalfEven(number) : 0;
                if (!nearRange || rounded < -static_cast<int64_t>(limit) ||
                    rounded >= static_cast<int64_t>(limit)) {
                    throw CellFailure("Overflow: cell " + std::to_string(k) + " (" +
                                      std::string(field.name) + ") holds \"" + text +
                                      "\", outside the 32-bit integer range");
                }
                value = static_cast<int32_t>(rounded);
            }
            storeLittle32(at, value);
            return;
        }
        case SacFieldType::Text8:
        case SacFieldType::Text16: {
            const std::string value = undefined ? sacUndefinedText(field) : text;
            const auto width = static_cast<std::size_t>(field.width);
            for (std::size_t i = 0; i < width; ++i)
                at[i] = static_cast<std::byte>(i < value.size() ? value[i] : ' ');
            return;
        }
    }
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
    if (size < kSacHeaderBytes + 4 * count)
        return "not a SAC file the reader accepts: it declares " + std::to_string(count) +
               " values, but holds only " + std::to_string(size) + " bytes";
    return {};
}

double cellNumber(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    std::string number;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    // Decimal exponent of the first significant digit, to tell an overflow from an underflow.
    int64_t magnitude = 0;
    bool significant = false;
    bool anyDigit = false;
    while (p < text.size() && isDigit(text[p])) {
        if (text[p] != '0')
            significant = true;
        if (significant)
            ++magnitude;
        number += text[p++];
        anyDigit = true;
    }
    if (p < text.size() && text[p] == '.') {
        std::size_t q = p + 1;
        std::string fraction;
        while (q < text.size() && isDigit(text[q])) {
            if (!significant && text[q] != '0')
                significant = true;
            else if (!significant)
                --magnitude;
            fraction += text[q++];
        }
        if (anyDigit || !fraction.empty()) {
            number += "." + fraction;
            anyDigit = true;
            p = q;
        }
    }
    if (!anyDigit)
        return 0.0;
    if (number.front() == '.')
        number.insert(number.begin(), '0');
    if (p < text.size() && (text[p] == 'E' || text[p] == 'e' || text[p] == 'D' || text[p] == 'd')) {
        std::size_t q = p + 1;
        std::string exponent;
        if (q < text.size() && (text[q] == '+' || text[q] == '-'))
            exponent += text[q++];
        const std::size_t digitsFrom = q;
        while (q < text.size() && isDigit(text[q]))
            exponent += text[q++];
        if (q > digitsFrom) {
            number += "e" + exponent;
            int64_t e = 0;
            for (std::size_t i = digitsFrom; i < q && e < 100000; ++i)
                e = e * 10 + (text[i] - '0');
            magnitude += exponent.front() == '-' ? -e : e;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        value = significant && magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

HeaderCellTexts cellsAfterSave(const HeaderCellTexts& cells, const HeaderSaveResult& result) {
    HeaderCellTexts after = cells;
    for (const int k : result.filledCells)
        after[static_cast<std::size_t>(k)] = kNoValueText;
    return after;
}

HeaderSaveResult SaveSACHeader(const HeaderSaveRequest& request, ErrorReport& errors) {
    HeaderSaveResult result;
    for (std::size_t k = 0; k < kSacFieldCount; ++k)
        if (isBlankOnly(request.cells[k]))
            result.filledCells.push_back(static_cast<int>(k));
    const std::string noValue(kNoValueText);
    try {
        int64_t size = 0;
        BinaryFile file = BinaryFile::openForRewrite(request.path, &size);
        // The file's own header bytes: what every unedited cell writes back.
        std::array<std::byte, kSacHeaderBytes> bytes;
        if (file.readUpTo(1, bytes) < bytes.size())
            throw std::runtime_error("not rewritten in place: \"" + request.path +
                                     "\": not a SAC file: shorter than a SAC header");
        if (std::string why = whyHeaderNotPatchable(bytes, size); !why.empty())
            throw std::runtime_error("not rewritten in place: \"" + request.path + "\": " + why);
        const auto& fields = sacFields();
        try {
            for (std::size_t k = 0; k < kSacFieldCount; ++k) {
                const std::string& text =
                    isBlankOnly(request.cells[k]) ? noValue : request.cells[k];
                if (!request.shown || text != (*request.shown)[k])
                    encodeCell(fields[k], static_cast<int>(k), text, bytes);
                result.fieldsWritten = static_cast<int>(k) + 1;
            }
        } catch (const CellFailure&) {
            // The fields before the failing one are written; it and those behind it are not.
            const auto written = static_cast<std::size_t>(
                fields[static_cast<std::size_t>(result.fieldsWritten)].position - 1);
            file.writeBytes(1, std::span(bytes).first(written));
            file.close();
            throw;
        }
        file.writeBytes(1, bytes);
        file.close();
    } catch (const std::exception& e) {
        result.failure = e.what();
        errors.failed("SaveSACHeader" + result.failure);
    }
    return result;
}

}  // namespace kalvo
