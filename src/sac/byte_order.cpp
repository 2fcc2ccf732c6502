#include "sac/byte_order.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_header.h"
#include "sac/sac_writer.h"

namespace kalvo {

namespace {

// nzyear, nzjday, nzhour, nzmin: four words from position 281.
constexpr std::size_t kTimeWordsBytes = 16;

// Header words: 70 reals and 40 integers (offsets 0-439) change order; the texts (440-631) not.
constexpr std::size_t kNumericHeaderBytes = 440;

// Sample blocks are converted this many bytes at a time: large enough that a long file needs
// few reads and writes, small enough that the block stays in the processor's cache between
// its read, its swap and its write (a day trace converts about 2.3 times faster than with
// 32 MB blocks, which also paid a fresh page fault for every 4 KB of the buffer).
constexpr int64_t kConvertBlockBytes = int64_t{1} << 20;

int currentCalendarYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

bool plausibleWords(std::array<std::byte, kTimeWordsBytes> words) {
    const std::byte* p = words.data();
    return plausibleSacTime(loadLittle32<int32_t>(p), loadLittle32<int32_t>(p + 4),
                            loadLittle32<int32_t>(p + 8), loadLittle32<int32_t>(p + 12));
}

// Thrown when delta rules the conversion out: no log line, no target.
struct ImplausibleDelta {};

}  // namespace

bool plausibleDelta(float delta) {
    // In double: the float nearest 0.00001 lies just below it and is refused.
    return static_cast<double>(delta) > 0.00001 && static_cast<double>(delta) <= 200.0;
}

bool storedBigEndian(std::span<const std::byte, kSacHeaderBytes> raw) {
    std::array<std::byte, kTimeWordsBytes> words;
    std::copy_n(raw.begin() + (SacPosition::nzyear - 1), words.size(), words.begin());
    if (plausibleWords(words))
        return false;
    reverseWords(words);
    return plausibleWords(words);
}

SacHeader decodeStoredHeader(std::span<const std::byte, kSacHeaderBytes> raw, bool bigEndian) {
    if (!bigEndian)
        return decodeSacHeader(raw);
    std::array<std::byte, kSacHeaderBytes> swapped;
    std::copy(raw.begin(), raw.end(), swapped.begin());
    reverseWords(std::span(swapped).first(kNumericHeaderBytes));
    return decodeSacHeader(swapped);
}

bool plausibleSacTime(int32_t nzyear, int32_t nzjday, int32_t nzhour, int32_t nzmin) {
    // From the first instrumental recordings to next year (a clock set ahead, a time zone).
    return nzyear >= 1900 && nzyear <= currentCalendarYear() + 1 && nzjday > 0 && nzjday < 367 &&
           nzhour >= 0 && nzhour < 25 && nzmin >= 0 && nzmin < 60;
}

std::string classifySacFile(const std::string& path, ErrorReport& errors) {
    std::string result(kNotSac);
    try {
        BinaryFile file = BinaryFile::openRead(path);
        // Too short to hold the reference time: not a SAC file, and not a failure either.
        std::array<std::byte, kTimeWordsBytes> words;
        if (file.readUpTo(SacPosition::nzyear, words) < words.size())
            return result;
        if (plausibleWords(words)) {
            result = kIntel;
        } else {
            reverseWords(words);
            if (plausibleWords(words))
                result = kMotorola;
        }
        file.close();
    } catch (const std::exception& e) {
        errors.failed(std::string(kLogSacCheck) + e.what());
    }
    return result;
}

namespace {

// Values stored behind the header: the samples (both halves of a spectral file), and the x
// values behind the y values of an unevenly sampled file.
int64_t storedValueCount(int32_t npts, int32_t iftype, int32_t leven) {
    const int64_t count = sacValueCount(npts, iftype);
    const bool uneven = !isSpectral(iftype) && (leven == 0 || iftype == SacFileType::IXY);
    return uneven ? 2 * count : count;
}

enum class ConvertMode {
    Copy,     ///< every byte of the source goes into the copy
    InPlace,  ///< the source must hold exactly its header and its values
};

// The conversion itself; throws ImplausibleDelta or what failed. A copy keeps every byte: the
// words behind the header change order (in SAC they are all 4-byte values), and a last part
// of a word is copied as it is, so converting back gives the original bytes. In place, a source
// that holds more or less than the header and its declared values is refused before anything
// is written.
void convertFile(std::string_view orderName, BinaryFile& source, BinaryFile& target,
                 ConvertMode mode) {
    // Words are read as little-endian numbers from whichever side is little-endian.
    const bool bigEndianSource = orderName == kMotorola;
    const std::string& sourcePath = source.path();
    const int64_t sourceSize = source.size();
    std::array<std::byte, kSacHeaderBytes> header;
    source.readBytes(1, header);
    std::array<std::byte, kSacHeaderBytes> swapped = header;
    reverseWords(std::span(swapped).first(kNumericHeaderBytes));
    const std::array<std::byte, kSacHeaderBytes>& little = bigEndianSource ? swapped : header;

    if (!plausibleDelta(loadLittle32<float>(little.data() + 0)))
        throw ImplausibleDelta{};

    const int32_t npts = loadLittle32<int32_t>(little.data() + (SacPosition::npts - 1));
    const int32_t iftype = loadLittle32<int32_t>(little.data() + (SacPosition::iftype - 1));
    const int32_t leven = loadLittle32<int32_t>(little.data() + (SacPosition::leven - 1));
    const int64_t count64 = storedValueCount(npts, iftype, leven);
    if (count64 > INT32_MAX)
        throw std::overflow_error("Overflow: value count " + std::to_string(count64));
    // A negative count converts no samples, as a count of zero.
    const int64_t count = std::max<int64_t>(count64, 0);
    const int64_t needed = sacFileSize(count);
    if (needed > sourceSize) {
        throw FileError("convert", sourcePath,
                        "the header declares " + std::to_string(count) +
                            " values, but the file holds only " + std::to_string(sourceSize) +
                            " bytes (" + std::to_string(needed) + " needed)");
    }
    if (mode == ConvertMode::InPlace && (count64 < 1 || needed != sourceSize)) {
        throw FileError("convert in place", sourcePath,
                        "the header declares " + std::to_string(count64) +
                            " values, but the file holds " + std::to_string(sourceSize) +
                            " bytes: converting it would drop bytes");
    }

    writeSacHeader(target, decodeStoredHeader(header, bigEndianSource),
                   bigEndianSource ? ByteOrder::Little : ByteOrder::Big);
    const int64_t behind = sourceSize - kSacHeaderBytes;
    const int64_t wordBytes = behind - behind % 4;
    if (behind > 0) {
        const std::size_t block =
            static_cast<std::size_t>(std::min<int64_t>(behind, kConvertBlockBytes));
        std::unique_ptr<std::byte[]> buffer = std::make_unique_for_overwrite<std::byte[]>(block);
        for (int64_t done = 0; done < behind; done += kConvertBlockBytes) {
            const std::span<std::byte> part(
                buffer.get(),
                static_cast<std::size_t>(std::min<int64_t>(kConvertBlockBytes, behind - done)));
            source.readBytes(kFirstSamplePosition + done, part);
            const int64_t words =
                std::clamp<int64_t>(wordBytes - done, 0, static_cast<int64_t>(part.size()));
            reverseWords(part.first(static_cast<std::size_t>(words)));
            writeSacWords(target, done / 4, part);
        }
    }
}

}  // namespace

bool writeConvertedCopy(std::string_view orderName, BinaryFile& source, BinaryFile& target) {
    try {
        convertFile(orderName, source, target, ConvertMode::Copy);
        return true;
    } catch (const ImplausibleDelta&) {
        return false;
    }
}

bool convertByteOrder(std::string_view orderName, const std::string& sourcePath,
                      const std::string& targetPath, ErrorReport& errors) {
    try {
        BinaryFile source = BinaryFile::openRead(sourcePath);
        writeOutputFile(targetPath, OutputKind::Sac, [&](BinaryFile& target) {
            convertFile(orderName, source, target, ConvertMode::Copy);
        });
        source.close();
        return true;
    } catch (const ImplausibleDelta&) {
        return false;
    } catch (const std::exception& e) {
        errors.failed(std::string(kLogByteOrder) + e.what());
        return false;
    }
}

bool convertInPlace(std::string_view orderName, const std::string& path, ErrorReport& errors,
                    std::string* why) {
    try {
        replaceFileAtomically(path, [&](BinaryFile& original, BinaryFile& fresh) {
            convertFile(orderName, original, fresh, ConvertMode::InPlace);
        });
        return true;
    } catch (const ImplausibleDelta&) {
        if (why)
            why->clear();
        return false;
    } catch (const std::exception& e) {
        if (why)
            *why = e.what();
        else
            errors.failed(std::string(kLogByteOrder) + e.what());
        return false;
    }
}

}  // namespace kalvo
