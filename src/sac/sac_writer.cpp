/*
 * Encodes headers and values into SAC file bytes and writes them through an already open
 * BinaryFile or a path. Headers are first laid out little-endian by encodeSacHeader, and
 * big-endian output is obtained by reversing each 4-byte word afterwards. Whole files, value
 * ranges and patches share the same header encoder and position arithmetic, so they agree on the
 * layout. The two patch functions encode little-endian only, so their file must be stored that
 * way.
 */
#include "sac/sac_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "sac/byte_swap.h"
#include "sac/file_layer.h"

namespace kalvo {

namespace {

// Bytes 1..440 hold the 110 numeric words; 441..632 the texts, which have no byte order.
constexpr std::size_t kNumericHeaderBytes = 440;

// 1-based file position of value `index` (0-based) behind the header.
int64_t valuePosition(int64_t index) {
    // A negative index would give a position inside the header: -1 would overwrite its last four
    // bytes.
    if (index < 0)
        throw std::out_of_range("value " + std::to_string(index) + " of a SAC file");
    return kFirstSamplePosition + 4 * index;
}

// The values' bytes in the given order.
void encodeValues(std::span<const float> values, ByteOrder order, std::byte* out) {
    // Both branches leave little-endian words in `out`, so the reversal below is right on any
    // host. `out` must have room for 4 bytes per value.
    if constexpr (std::endian::native == std::endian::little) {
        // memcpy must not be given a null pointer even for zero bytes, and an empty span may hold
        // one.
        if (!values.empty())
            std::memcpy(out, values.data(), values.size() * 4);
    } else {
        for (std::size_t i = 0; i < values.size(); ++i)
            storeLittle32(out + 4 * i, values[i]);
    }
    if (order == ByteOrder::Big)
        reverseWords(std::span<std::byte>(out, values.size() * 4));
}

// Throws for a member the field table does not list, so a wrong pointer never turns into a write
// at some arbitrary position.
const SacField& fieldOf(const SacMemberPointer& member) {
    for (const SacField& field : sacFields())
        if (field.member == member)
            return field;
    throw std::logic_error("not a header field");
}

}  // namespace

std::array<std::byte, kSacHeaderBytes> sacHeaderBytes(const SacHeader& header, ByteOrder order) {
    std::array<std::byte, kSacHeaderBytes> bytes;
    encodeSacHeader(header, bytes);
    // Only the numeric words are reversed; going further would scramble the characters of the
    // texts.
    if (order == ByteOrder::Big)
        reverseWords(std::span(bytes).first(kNumericHeaderBytes));
    return bytes;
}

std::vector<std::byte> encodeSacFile(const SacHeader& header, std::span<const float> samples,
                                     ByteOrder order) {
    const std::array<std::byte, kSacHeaderBytes> head = sacHeaderBytes(header, order);
    std::vector<std::byte> bytes(kSacHeaderBytes + samples.size() * 4);
    std::copy(head.begin(), head.end(), bytes.begin());
    encodeValues(samples, order, bytes.data() + kSacHeaderBytes);
    return bytes;
}

void writeSacFile(BinaryFile& file, const SacHeader& header, std::span<const float> samples,
                  ByteOrder order) {
    // Little-endian output needs no second copy of the samples but takes two writes, header first.
    // Big-endian output is built whole in memory and written once, since the caller's samples are
    // const and cannot be reversed in place.
    if (order == ByteOrder::Little) {
        writeSacHeader(file, header, order);
        writeSacValues(file, 0, samples, order);
    } else {
        file.writeBytes(1, encodeSacFile(header, samples, order));
    }
}

void writeSacFile(const std::string& path, const SacHeader& header, std::span<const float> samples,
                  ByteOrder order) {
    writeOutputFile(path, OutputKind::Any,
                    [&](BinaryFile& file) { writeSacFile(file, header, samples, order); });
}

void writeSacHeader(BinaryFile& file, const SacHeader& header, ByteOrder order) {
    file.writeBytes(1, sacHeaderBytes(header, order));
}

void writeSacHeader(const std::string& path, const SacHeader& header, ByteOrder order) {
    BinaryFile file = BinaryFile::openForRewrite(path);
    writeSacHeader(file, header, order);
    file.close();
}

void writeSacValues(BinaryFile& file, int64_t first, std::span<const float> values,
                    ByteOrder order) {
    if (order == ByteOrder::Little) {
        file.writeSamples(valuePosition(first), values);
        return;
    }
    // The reversal works in place, so it is done on a copy that lasts for this call.
    std::vector<std::byte> bytes(values.size() * 4);
    encodeValues(values, order, bytes.data());
    file.writeBytes(valuePosition(first), bytes);
}

// `first` counts whole values even when the bytes end within one: 6 bytes from value 10 fill value
// 10 and the first half of value 11.
void writeSacWords(BinaryFile& file, int64_t first, std::span<const std::byte> words) {
    file.writeBytes(valuePosition(first), words);
}

void patchSacFields(BinaryFile& file, const SacHeader& header,
                    std::initializer_list<SacMemberPointer> fields) {
    // The whole header is encoded but only the named fields are copied out, so a caller may pass a
    // default header with just those set. Fields are written one after another; if a later one
    // throws, the earlier ones are already in the file.
    const std::array<std::byte, kSacHeaderBytes> bytes = sacHeaderBytes(header, ByteOrder::Little);
    for (const SacMemberPointer& member : fields) {
        const SacField& field = fieldOf(member);
        file.writeBytes(field.position,
                        std::span(bytes).subspan(static_cast<std::size_t>(field.position - 1),
                                                 static_cast<std::size_t>(field.width)));
    }
}

bool patchSacHeader(BinaryFile& file, const SacHeader& before, const SacHeader& after) {
    const std::array<std::byte, kSacHeaderBytes> old = sacHeaderBytes(before, ByteOrder::Little);
    const std::array<std::byte, kSacHeaderBytes> now = sacHeaderBytes(after, ByteOrder::Little);
    // Encoded bytes are compared, not numbers, so 0.0 and -0.0 count as different.
    const auto first = std::mismatch(now.begin(), now.end(), old.begin()).first;
    // Must come before the backward search: with equal headers `from` would be 632 and `to` 0, and
    // their unsigned difference would wrap.
    if (first == now.end())
        return false;
    const auto last = std::mismatch(now.rbegin(), now.rend(), old.rbegin()).first;
    const auto from = static_cast<std::size_t>(first - now.begin());
    // `to` is one past the last differing byte. If offsets 10 and 12 differ, `from` is 10 and `to`
    // 13, so three bytes go to position 11, the unchanged middle one included.
    const auto to = static_cast<std::size_t>(now.rend() - last);
    file.writeBytes(static_cast<int64_t>(from) + 1, std::span(now).subspan(from, to - from));
    return true;
}

}  // namespace kalvo
