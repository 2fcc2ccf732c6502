/*
 * Reads up to a header's length from a file and judges by the plausibility of its reference time
 * whether it is SAC and in which byte order. storedHeader relies on the order found here.
 */
#include "sac/sac_inspection.h"

#include <exception>

#include "sac/byte_order.h"
#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"

namespace kalvo {

SacHeader SacInspection::storedHeader() const {
    // Any order but kMotorola, kNotSac included, passes false.
    return decodeStoredHeader(bytes, order == kMotorola);
}

std::string_view byteOrderOf(const std::array<std::byte, kSacHeaderBytes>& bytes, std::size_t got) {
    // Position 296, the last byte of nzmin; a shorter read lacks part of the time.
    constexpr std::size_t kTimeWordsEnd = SacPosition::nzmin + 3;
    if (got < kTimeWordsEnd)
        return kNotSac;
    const std::byte* words = bytes.data() + (SacPosition::nzyear - 1);
    // Little-endian is tried first, so it wins when both orders look plausible.
    if (plausibleSacTime(loadLittle32<int32_t>(words), loadLittle32<int32_t>(words + 4),
                         loadLittle32<int32_t>(words + 8), loadLittle32<int32_t>(words + 12)))
        return kIntel;
    return storedBigEndian(bytes) ? kMotorola : kNotSac;
}

SacInspection inspectSacFile(const std::string& path, ErrorReport& errors) {
    SacInspection inspection;
    try {
        BinaryFile in = BinaryFile::openRead(path, &inspection.size);
        inspection.got = in.readUpTo(1, inspection.bytes);
        in.close();
    } catch (const std::exception& e) {
        // A failure is reported, not thrown; `size` is not reset.
        errors.failed(std::string(kLogSacCheck) + e.what());
        inspection.order = kNotSac;
        inspection.got = 0;
        return inspection;
    }
    inspection.order = byteOrderOf(inspection.bytes, inspection.got);
    return inspection;
}

}  // namespace kalvo
