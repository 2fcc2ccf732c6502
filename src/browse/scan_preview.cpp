#include "browse/scan_preview.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "browse/folder_scan.h"
#include "sac/byte_order.h"
#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/sac_reader.h"

namespace kalvo {

namespace {

constexpr int32_t kCurrentHeaderVersion = 6;
constexpr int32_t kIztypeBeginTime = 9;
constexpr int32_t kTimeSeries = 1;
// Numeric header words: the 70 reals and 40 integers; the texts keep their order.
constexpr std::size_t kNumericHeaderBytes = 440;

using HeaderBytes = std::array<std::byte, kSacHeaderBytes>;

// Header bytes in little-endian order; false when the file is too short for a header.
bool readLittleEndianHeader(BinaryFile& file, bool bigEndian, HeaderBytes& bytes) {
    if (file.readUpTo(1, bytes) < bytes.size())
        return false;
    if (bigEndian)
        reverseWords(std::span(bytes).first(kNumericHeaderBytes));
    return true;
}

// Why the conversion of a big-endian file would be refused, or empty when it would succeed.
std::string conversionRefusal(const SacHeader& header, int64_t fileSize) {
    if (!(static_cast<double>(header.delta) > 0.00001 &&
          static_cast<double>(header.delta) <= 200.0))
        return "big-endian, delta outside 0.00001 < delta <= 200: not converted";
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count > INT32_MAX)
        return "big-endian, value count overflows: not converted";
    const int64_t needed = kSacHeaderBytes + 4 * std::max<int64_t>(count, 0);
    if (needed > fileSize)
        return "big-endian, shorter than its " + std::to_string(count) + " values: not converted";
    return {};
}

// Why ReadFullSACFile would fail on the file, or empty.
std::string loadFailure(const SacHeader& header, int64_t fileSize) {
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count > INT32_MAX || count < INT32_MIN)
        return "npts " + std::to_string(header.npts) + " overflows when doubled";
    if (count < 1)
        return "npts " + std::to_string(count) + ": no samples";
    const int64_t needed = kSacHeaderBytes + 4 * count;
    if (needed > fileSize)
        return "declares " + std::to_string(count) + " values but holds " +
               std::to_string(fileSize) + " bytes (" + std::to_string(needed) + " needed)";
    return {};
}

void previewFile(FilePreview& file, bool bigEndian) {
    BinaryFile in = BinaryFile::openRead(file.path);
    const int64_t size = in.size();
    HeaderBytes bytes;
    if (!readLittleEndianHeader(in, bigEndian, bytes)) {
        file.notListedWhy = bigEndian ? "big-endian, shorter than a SAC header: not converted"
                                      : "shorter than a SAC header";
        return;
    }
    in.close();
    file.header = decodeSacHeader(bytes);
    if (bigEndian) {
        file.notListedWhy = conversionRefusal(file.header, size);
        if (!file.notListedWhy.empty())
            return;
        file.converted = true;
    }
    file.listed = true;

    std::tie(file.station, file.component) =
        cleanedStationComponent(file.header.kstnm, file.header.kcmpnm);
    file.stationChanged = file.station != file.header.kstnm;
    file.componentChanged = file.component != file.header.kcmpnm;

    file.loadProblem = loadFailure(file.header, size);
    file.loadable = file.loadProblem.empty();
    if (file.loadable) {
        file.nvhdrCorrected = file.header.nvhdr < kCurrentHeaderVersion;
        // The reader writes b only where the bytes are not those of 0.0 already (-0.0 is).
        const std::array<std::byte, 4> zero{};
        file.bCorrected = file.header.iztype == kIztypeBeginTime &&
                          std::memcmp(bytes.data() + SacPosition::b - 1, zero.data(), 4) != 0;
    }
}

}  // namespace

bool FolderPreview::loads() const {
    if (!scanFailure.empty())
        return false;
    for (const FilePreview& file : files)
        if (file.listed)
            return true;
    return false;
}

FolderPreview previewFolderScan(std::string_view folderPath) {
    FolderPreview preview;
    preview.CurrentFolder = currentFolderFor(folderPath);
    for (const std::string& name : listFolderFiles(preview.CurrentFolder)) {
        FilePreview file;
        file.path = preview.CurrentFolder + name;
        file.byteOrder = TestSacOrNot(file.path);
        if (file.byteOrder != kIntel && file.byteOrder != kMotorola)
            continue;
        try {
            previewFile(file, file.byteOrder == kMotorola);
        } catch (const std::exception& e) {
            // The scan reads the names of every listed file; one it cannot read ends the scan.
            file.listed = false;
            file.notListedWhy = e.what();
            preview.scanFailure = e.what();
            preview.files.push_back(std::move(file));
            break;
        }
        preview.files.push_back(std::move(file));
    }
    if (!preview.loads()) {
        for (FilePreview& file : preview.files) {
            file.nvhdrCorrected = false;
            file.bCorrected = false;
        }
    }
    return preview;
}

SacHeader headerAsLoaded(const SacHeader& fileHeader) {
    SacHeader header = fileHeader;
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count <= INT32_MAX && count >= INT32_MIN)
        header.npts = static_cast<int32_t>(count);
    if (header.nvhdr < kCurrentHeaderVersion)
        header.nvhdr = kCurrentHeaderVersion;
    if (header.iztype == kIztypeBeginTime)
        header.b = 0.0f;
    if (header.iftype == kTimeSeries)
        header.e = static_cast<float>(static_cast<double>(header.delta) * header.npts +
                                      static_cast<double>(header.b) + header.nzmsec / 1000.0);
    return header;
}

SacHeader readHeaderEitherOrder(const std::string& path, std::string& byteOrder) {
    byteOrder = TestSacOrNot(path);
    if (byteOrder != kIntel && byteOrder != kMotorola)
        throw std::runtime_error("not a SAC file");
    BinaryFile in = BinaryFile::openRead(path);
    HeaderBytes bytes;
    if (!readLittleEndianHeader(in, byteOrder == kMotorola, bytes))
        throw std::runtime_error("shorter than a SAC header");
    in.close();
    return decodeSacHeader(bytes);
}

}  // namespace kalvo
