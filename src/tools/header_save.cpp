/*
 * Saves edited header cells into an existing SAC file in place, leaving the samples alone. The
 * texts are checked first, then the file's own header is read, the edits are set on it, and the
 * new bytes are compared with the old ones before anything is written. Refusals at any stage are
 * thrown inside saveHeader and end as one log line and a failure text. The two refusal functions
 * work on raw header bytes and return an empty string when they have no objection.
 */
#include "tools/header_save.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_writer.h"
#include "signal/calendar.h"
#include "signal/number_text.h"
#include "tools/header_grid_model.h"

namespace kalvo {

namespace {

// True for an empty text as well, since no character other than a space is found.
bool isBlankOnly(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Century years count only when divisible by 400: 2000 has 366 days, 1900 has 365.
bool leapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Positions count bytes from 1, hence the minus one. Exactly four bytes are compared, which covers
// a whole number field but only the start of a text field. Comparing bytes also lets an untouched
// NaN count as unchanged.
bool fieldChanged(std::span<const std::byte, kSacHeaderBytes> before,
                  std::span<const std::byte, kSacHeaderBytes> after, int32_t position) {
    const auto offset = static_cast<std::size_t>(position - 1);
    return !std::equal(before.begin() + offset, before.begin() + offset + 4,
                       after.begin() + offset);
}

}  // namespace

// The byte order comes first because the header is then decoded as little-endian, and every later
// number depends on that.
std::string whyHeaderNotPatchable(std::span<const std::byte, kSacHeaderBytes> raw, int64_t size) {
    if (storedBigEndian(raw))
        return "stored big-endian";
    const SacHeader header = decodeStoredHeader(raw, false);
    if (!plausibleDelta(header.delta))
        return "not a SAC file the reader accepts: delta is not a sampling interval";
    // The count is bounded before it goes into sacFileSize. A file longer than its count needs is
    // accepted; only a shorter one is refused.
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count < 1 || count > INT32_MAX)
        return "not a SAC file the reader accepts: it declares " + std::to_string(count) +
               " values";
    if (size < sacFileSize(count))
        return "not a SAC file the reader accepts: it declares " + std::to_string(count) +
               " values, but holds only " + std::to_string(size) + " bytes";
    return {};
}

// Judges only what the edit changed, so an odd value already in the file does not block saving
// another field. All reasons are gathered, not just the first.
std::string headerSaveRefusal(std::span<const std::byte, kSacHeaderBytes> before,
                              std::span<const std::byte, kSacHeaderBytes> after, int64_t size) {
    const SacHeader h = decodeSacHeader(after);
    std::vector<std::string> reasons;
    // iftype matters as much as npts, because the number of stored values is worked out from both.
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
    // Changing one time field puts all six to the test, since they are valid only together: day
    // 366 passes in 2024 but fails once the year becomes 2023.
    const bool timeChanged = fieldChanged(before, after, SacPosition::nzyear) ||
                             fieldChanged(before, after, SacPosition::nzjday) ||
                             fieldChanged(before, after, SacPosition::nzhour) ||
                             fieldChanged(before, after, SacPosition::nzmin) ||
                             fieldChanged(before, after, SacPosition::nzsec) ||
                             fieldChanged(before, after, SacPosition::nzmsec);
    if (timeChanged) {
        // Header bytes that would pass for big-endian are refused too, as whyHeaderNotPatchable
        // would turn the file away at the next save.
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

// After a failed save filledCells is empty, so the cells come back as they were.
HeaderCellTexts cellsAfterSave(const HeaderCellTexts& cells, const HeaderSaveResult& result) {
    HeaderCellTexts after = cells;
    for (const int k : result.filledCells)
        after[static_cast<std::size_t>(k)] = kNoValueText;
    return after;
}

HeaderSaveResult saveHeader(const HeaderSaveRequest& request, ErrorReport& errors) {
    HeaderSaveResult result;
    const auto& fields = sacFields();
    // Explicit edit flags win over comparing with the shown texts. With neither given, every cell
    // counts as edited.
    auto isEdited = [&](std::size_t k) {
        if (request.edited)
            return (*request.edited)[k];
        return !request.shown || request.cells[k] != (*request.shown)[k];
    };
    const std::string noValue(kNoValueText);
    // Returns a reference, which is why the replacement for blank cells is a named string that
    // lives as long as the lambda.
    auto textOf = [&](std::size_t k) -> const std::string& {
        return isBlankOnly(request.cells[k]) ? noValue : request.cells[k];
    };
    try {
        // Every edited cell is a value of its field, or nothing at all is written.
        std::string refusal;
        // Goes through all cells before throwing, so every bad one is marked in a single attempt,
        // and the file has not been opened yet.
        for (std::size_t k = 0; k < kSacFieldCount; ++k) {
            if (!isEdited(k))
                continue;
            if (std::string why = fieldValueRefusal(fields[k], textOf(k)); !why.empty()) {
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
        // Stored before the next checks, so the caller gets the header found on disk even when the
        // save is refused.
        result.found = bytes;
        if (std::string why = whyHeaderNotPatchable(bytes, size); !why.empty())
            throw std::runtime_error("not rewritten in place: \"" + request.path + "\": " + why);
        // Keeps the old bytes, because `bytes` is overwritten below with the new header and the
        // two are then compared.
        const std::array<std::byte, kSacHeaderBytes> before = bytes;
        SacHeader header = decodeSacHeader(before);
        // Held locally until the write has succeeded, so a failed save reports no filled cells.
        std::vector<int> filled;
        for (std::size_t k = 0; k < kSacFieldCount; ++k) {
            if (!isEdited(k))
                continue;
            if (isBlankOnly(request.cells[k]))
                filled.push_back(static_cast<int>(k));
            // Edits go onto the header just read, not the one shown, so unedited fields keep what
            // the file holds now.
            setFieldFromText(header, fields[k], textOf(k));
        }
        // Encoded in memory first, so the readability check runs before the file is touched.
        bytes = sacHeaderBytes(header, ByteOrder::Little);
        if (std::string why = headerSaveRefusal(before, bytes, size); !why.empty()) {
            // The cells marked: the edited ones among the fields that decide readability.
            constexpr std::string_view kDeciding[] = {"npts",   "iftype", "delta",
                                                      "nzyear", "nzjday", "nzhour",
                                                      "nzmin",  "nzsec",  "nzmsec"};
            // An edit that left the field's bytes as they were is not marked, since it cannot have
            // caused the refusal.
            for (std::size_t k = 0; k < kSacFieldCount; ++k)
                if (isEdited(k) && fieldChanged(before, bytes, fields[k].position) &&
                    std::find(std::begin(kDeciding), std::end(kDeciding), fields[k].name) !=
                        std::end(kDeciding))
                    result.refusedCells.push_back(static_cast<int>(k));
            throw std::runtime_error("\"" + request.path +
                                     "\" not saved: the file would become unreadable: " + why);
        }
        writeSacHeader(file, header, ByteOrder::Little);
        // Closed inside the try, so an error thrown here still counts as a failed save and the
        // success fields below stay unset.
        file.close();
        result.filledCells = std::move(filled);
        // Counts the whole header, not the edited cells, because all of it is written.
        result.fieldsWritten = static_cast<int>(kSacFieldCount);
    } catch (const std::exception& e) {
        // The exception stops here: callers learn of a failure from this text, which lacks the
        // prefix the log line carries.
        result.failure = e.what();
        errors.failed(std::string(kLogHeaderSave) + result.failure);
    }
    return result;
}

}  // namespace kalvo
