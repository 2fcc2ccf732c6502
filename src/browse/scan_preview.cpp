/*
 * Predicts from a file's header, size and permissions what a load would do with it: list it,
 * convert it, correct its header or leave it as it is. previewFolderScan() inspects each name in
 * the folder, sends files in neither SAC byte order to the miniSEED check and has the rest judged
 * by previewFile(), which fills a FilePreview and returns early where nothing further applies.
 * previewInspectedFile() applies the same judgement to a single file, while headerAsLoaded() makes
 * the corrections in a copy of the header.
 */
#include "browse/scan_preview.h"

#include <unistd.h>
#include <algorithm>

#include <array>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "browse/folder_scan.h"
#include "sac/byte_order.h"
#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_inspection.h"
#include "sac/sac_reader.h"

namespace kalvo {

namespace {

using HeaderBytes = std::array<std::byte, kSacHeaderBytes>;

// Why readWholeSacFile would fail on the file, or empty.
std::string loadFailure(const SacHeader& header, int64_t fileSize) {
    // Counted in 64 bits, as there may be twice npts values: 1,500,000,000 becomes 3,000,000,000,
    // beyond the 2,147,483,647 a 32-bit count holds.
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count > INT32_MAX || count < INT32_MIN)
        return "npts " + std::to_string(header.npts) + " overflows when doubled";
    if (count < 1)
        return "npts " + std::to_string(count) + ": no samples";
    const int64_t needed = sacFileSize(count);
    // Extra bytes do not stop a load; conversionRefusal() is stricter and wants the exact size.
    if (needed > fileSize)
        return "declares " + std::to_string(count) + " values but holds " +
               std::to_string(fileSize) + " bytes (" + std::to_string(needed) + " needed)";
    return {};
}

// The slash is kept, so "data/a.sac" gives "data/" and "/a.sac" gives "/" rather than an empty
// path.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Why the in-place conversion of a big-endian file would leave it as it is, or empty: the
// file may not be rewritten, holds other than the bytes its header declares, or its folder
// takes no new file for the converted copy.
std::string conversionRefusal(const std::string& path, const SacHeader& header, int64_t size) {
    std::string why;
    if (!mayRewriteInPlace(path, &why))
        return why;
    const int64_t needed = sacFileSize(sacValueCount(header.npts, header.iftype));
    if (size != needed)
        return "holds " + std::to_string(size) + " bytes, its header declares " +
               std::to_string(needed);
    if (::access(folderOf(path).c_str(), W_OK) != 0)
        return "its folder takes no new file";
    return {};
}

void previewFile(FilePreview& file, const HeaderBytes& bytes, std::size_t got, int64_t size) {
    const bool bigEndian = file.byteOrder == kMotorola;
    if (got < bytes.size()) {
        file.notListedWhy = "shorter than a SAC header";
        return;
    }
    file.header = decodeStoredHeader(bytes, bigEndian);
    // Only big-endian files are held to the delta limits; a little-endian one with an odd delta is
    // still listed.
    if (bigEndian && !plausibleDelta(file.header.delta)) {
        file.notListedWhy = "big-endian, delta outside 0.00001 < delta <= 200: not converted";
        return;
    }
    // Listed does not mean loadable: a file with too few bytes for its samples is listed together
    // with its loadProblem.
    file.listed = true;
    file.loadProblem = loadFailure(file.header, size);
    file.loadable = file.loadProblem.empty();

    SacText8 station;
    SacText8 component;
    std::tie(station, component) = cleanedStationComponent(file.header.kstnm, file.header.kcmpnm);
    file.station = station;
    file.component = component;
    const bool stationChange = station != file.header.kstnm;
    const bool componentChange = component != file.header.kcmpnm;
    // Stays false for a file that cannot be loaded, whatever its nvhdr.
    bool nvhdrChange = false;
    if (file.loadable)
        nvhdrChange = file.header.nvhdr < kSacHeaderVersion;

    if (bigEndian) {
        file.keptWhy = conversionRefusal(file.path, file.header, size);
        // A big-endian file left as it is gets nothing written into it.
        if (!file.keptWhy.empty())
            return;
        file.converted = true;
    } else if (stationChange || componentChange || nvhdrChange) {
        std::string why;
        if (!mayRewriteInPlace(file.path, &why)) {
            // The cleaned names remain in file.station and file.component although the file keeps
            // its own; returning here leaves the change flags unset.
            file.keptWhy = why;
            return;
        }
    }
    file.stationChanged = stationChange;
    file.componentChanged = componentChange;
    file.nvhdrCorrected = nvhdrChange;
}

}  // namespace

// The inspection should have found a SAC byte order, since every order but kMotorola is decoded as
// not big-endian. An exception marks just this file as not listed, with its text as the reason.
FilePreview previewInspectedFile(const std::string& path, int32_t ordinal,
                                 const SacInspection& inspection) {
    FilePreview file;
    file.path = path;
    file.ordinal = ordinal;
    file.byteOrder = inspection.order;
    try {
        previewFile(file, inspection.bytes, inspection.got, inspection.size);
    } catch (const std::exception& e) {
        file.listed = false;
        file.notListedWhy = e.what();
    }
    return file;
}

// One listed file is enough, even if it is not loadable; miniSEED files do not count here.
bool FolderPreview::loads() const {
    if (!scanFailure.empty())
        return false;
    for (const FilePreview& file : files)
        if (file.listed)
            return true;
    return false;
}

FolderPreview previewFolderScan(std::string_view folderPath, ErrorReport& errors) {
    FolderPreview preview;
    preview.folder = currentFolderFor(folderPath);
    // Counts every name of the folder, including those skipped below, so the ordinals in files can
    // have gaps.
    int32_t ordinal = 0;
    for (const std::string& name : listFolderFiles(preview.folder)) {
        FilePreview file;
        file.path = preview.folder + name;
        file.ordinal = ordinal++;
        // One read of the first 632 bytes serves the byte-order test and the header.
        const SacInspection inspection = inspectSacFile(file.path, errors);
        file.byteOrder = inspection.order;
        if (file.byteOrder != kIntel && file.byteOrder != kMotorola) {
            if (looksLikeMseed(std::span(inspection.bytes.data(), inspection.got))) {
                MseedFilePreview mseed{file.path, file.ordinal,
                                       readMseedFile(file.path, false, errors).traces};
                if (!mseed.traces.empty())
                    preview.mseedFiles.push_back(std::move(mseed));
            }
            continue;
        }
        try {
            previewFile(file, inspection.bytes, inspection.got, inspection.size);
        } catch (const std::exception& e) {
            // The scan reads the names of every listed file; one it cannot read ends the scan.
            file.listed = false;
            file.notListedWhy = e.what();
            // This makes loads() false although files listed earlier stay in the preview; the
            // break leaves later names unexamined.
            preview.scanFailure = e.what();
            preview.files.push_back(std::move(file));
            break;
        }
        preview.files.push_back(std::move(file));
    }
    // Without a load the nvhdr corrections are withdrawn, while the conversion, station and
    // component flags stand.
    if (!preview.loads()) {
        for (FilePreview& file : preview.files) {
            file.nvhdrCorrected = false;
        }
    }
    return preview;
}

SacHeader headerAsLoaded(const SacHeader& fileHeader) {
    SacHeader header = fileHeader;
    const int64_t count = sacValueCount(header.npts, header.iftype);
    // A count outside 32 bits leaves npts as stored, since the cast would change its value.
    if (count <= INT32_MAX && count >= INT32_MIN)
        header.npts = static_cast<int32_t>(count);
    std::tie(header.kstnm, header.kcmpnm) = cleanedStationComponent(header.kstnm, header.kcmpnm);
    if (header.nvhdr < kSacHeaderVersion)
        header.nvhdr = kSacHeaderVersion;
    return header;
}

SacHeader readHeaderEitherOrder(const std::string& path, std::string& byteOrder,
                                ErrorReport& errors, int64_t* sizeAtRead) {
    HeaderBytes bytes{};
    std::size_t got = 0;
    try {
        BinaryFile in = BinaryFile::openRead(path, sizeAtRead);
        got = in.readUpTo(1, bytes);
        in.close();
    } catch (const std::exception& e) {
        // What classifySacFile logs when it cannot read the file.
        errors.failed(std::string(kLogSacCheck) + e.what());
        // An unreadable file and one in neither byte order give the caller the same message; only
        // the former is logged here.
        byteOrder = kNotSac;
        throw std::runtime_error("not a SAC file");
    }
    byteOrder = byteOrderOf(bytes, got);
    if (byteOrder != kIntel && byteOrder != kMotorola)
        throw std::runtime_error("not a SAC file");
    // byteOrder is already set when this throws, so the caller can still tell which order was
    // found.
    if (got < bytes.size())
        throw std::runtime_error("shorter than a SAC header");
    return decodeStoredHeader(bytes, byteOrder == kMotorola);
}

}  // namespace kalvo
