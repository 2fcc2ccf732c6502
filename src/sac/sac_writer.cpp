#include "sac/sac_writer.h"

#include <bit>
#include <cstring>

#include "sac/byte_swap.h"
#include "sac/file_layer.h"

namespace kalvo {

namespace {

// Bytes 1..440 hold the 110 numeric words; 441..632 the texts, which have no byte order.
constexpr std::size_t kNumericHeaderBytes = 440;

std::vector<std::byte> headerBytes(const SacHeader& header, ByteOrder order) {
    std::vector<std::byte> bytes(kSacHeaderBytes);
    encodeSacHeader(header, std::span<std::byte, kSacHeaderBytes>(bytes.data(), kSacHeaderBytes));
    if (order == ByteOrder::Big)
        reverseWords(std::span<std::byte>(bytes.data(), kNumericHeaderBytes));
    return bytes;
}

}  // namespace

std::vector<std::byte> encodeSacFile(const SacHeader& header, std::span<const float> samples,
                                     ByteOrder order) {
    std::vector<std::byte> bytes = headerBytes(header, order);
    bytes.resize(kSacHeaderBytes + samples.size() * 4);
    std::byte* out = bytes.data() + kSacHeaderBytes;
    if constexpr (std::endian::native == std::endian::little) {
        if (!samples.empty())
            std::memcpy(out, samples.data(), samples.size() * 4);
    } else {
        for (std::size_t i = 0; i < samples.size(); ++i)
            storeLittle32(out + 4 * i, samples[i]);
    }
    if (order == ByteOrder::Big)
        reverseWords(std::span<std::byte>(out, samples.size() * 4));
    return bytes;
}

void writeSacFile(const std::string& path, const SacHeader& header, std::span<const float> samples,
                  ByteOrder order) {
    // The file layer never shortens a file: start from nothing so no old bytes remain.
    if (entryExists(path))
        deleteFile(path);
    BinaryFile file = BinaryFile::openReadWrite(path);
    if (order == ByteOrder::Little) {
        file.writeHeader(header);
        file.writeSamples(kFirstSamplePosition, samples);
    } else {
        file.writeBytes(1, encodeSacFile(header, samples, order));
    }
    file.close();
}

void writeSacHeader(const std::string& path, const SacHeader& header, ByteOrder order) {
    BinaryFile file = BinaryFile::openExistingReadWrite(path);
    file.writeBytes(1, headerBytes(header, order));
    file.close();
}

}  // namespace kalvo
