#include "sac/sac_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "sac/byte_order.h"
#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_writer.h"

namespace kalvo {

namespace {

// Samples per read: 256 KB, small enough to stay in the cache between the read, the gap
// filling and the caller's look at them.
constexpr int64_t kReadChunk = 65536;

std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool isAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The name up to its first character that is not an ASCII letter or digit, blank padded.
SacText8 cleanName(const SacText8& name) {
    SacText8 clean;
    for (std::size_t i = 0; i < SacText8::size() && isAsciiAlnum(name[i]); ++i)
        clean[i] = name[i];
    return clean;
}

SacText8 mapComponent(const SacText8& component) {
    std::string code = trimBlanks(component.view());
    for (char& c : code)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (code == "V" || code == "1" || code == "UD")
        return SacText8("Z");
    if (code == "NS" || code == "2")
        return SacText8("N");
    if (code == "EW" || code == "3")
        return SacText8("E");
    return component;
}

}  // namespace

namespace {

// The steps of readSacFile on an open file, shared with the reading of one file's values in
// parts (readSacValues): what they throw is what the read fails with.
void planOpenFile(BinaryFile& file, const std::string& path, SacReadPlan& plan) {
    SacHeader& header = plan.read.header;
    const int64_t fileSize = file.size();
    file.readBytes(1, plan.raw);
    // A big-endian file that browsing had to leave as it is on disk is read with every
    // word reversed, exactly as its conversion would have stored it.
    plan.read.bigEndian = storedBigEndian(plan.raw);
    header = decodeStoredHeader(plan.raw, plan.read.bigEndian);

    // Spectral files hold two components; from here on npts is the value count.
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count > INT32_MAX || count < INT32_MIN)
        throw std::overflow_error("Overflow: \"" + path + "\": npts " +
                                  std::to_string(header.npts) + " doubled for iftype " +
                                  std::to_string(header.iftype));
    header.npts = static_cast<int32_t>(count);
    if (count < 1)
        throw std::length_error("\"" + path + "\": npts " + std::to_string(count) +
                                ", the sample array cannot be sized");
    const int64_t needed = sacFileSize(count);
    if (needed > fileSize) {
        throw FileError("read", path,
                        "the header declares " + std::to_string(count) +
                            " values, but the file holds only " + std::to_string(fileSize) +
                            " bytes (" + std::to_string(needed) + " needed)");
    }
    plan.count = count;
}

}  // namespace

void readSacValues(BinaryFile& file, const SacReadPlan& plan, bool removeGaps, int64_t first,
                   std::span<float> part) {
    file.readSamples(kFirstSamplePosition + 4 * first, part);
    if (plan.read.bigEndian)
        reverseWords(std::as_writable_bytes(part));
    if (removeGaps) {
        // Gaps are filled with depmen, which no header correction changes.
        const float filler = plan.read.header.depmen;
        for (float& v : part)
            if (v == kGapValue)
                v = filler;
    }
}

void finishSacRead(SacReadPlan& plan) {
    SacRead& read = plan.read;
    SacHeader& header = read.header;
    // Corrections: in memory always, in the file only where they change bytes and the
    // file may be rewritten. The names as the scan writes them back, so that a file that
    // could not take them shows the same header as one that could.
    std::tie(header.kstnm, header.kcmpnm) = cleanedStationComponent(header.kstnm, header.kcmpnm);
    read.correctVersion = header.nvhdr < kSacHeaderVersion;
    if (read.correctVersion)
        header.nvhdr = kSacHeaderVersion;
    // b stays as stored, also with iztype 9: setting it to 0 would move every sample and none
    // of the picks (a file cut by other programs keeps iztype 9 with b > 0).
}

void failSacRead(SacRead& read, const std::exception& e) {
    read.samples.clear();
    read.correctVersion = false;
    read.failure = e.what();
}

std::optional<BinaryFile> planSacRead(const std::string& path, SacReadPlan& plan) {
    const std::string trimmed = trimBlanks(path);
    if (!trimmed.empty() && trimmed.back() == '/') {
        plan.read.notice = "< " + path + " >  is not a file!...";
        return std::nullopt;
    }
    try {
        BinaryFile file = BinaryFile::openRead(path);
        planOpenFile(file, path, plan);
        return file;
    } catch (const std::exception& e) {
        failSacRead(plan.read, e);
        return std::nullopt;
    }
}

SacRead readSacFile(const std::string& path, bool removeGaps,
                    const std::function<void(std::span<const float>)>& onSamples) {
    SacReadPlan plan;
    std::optional<BinaryFile> file = planSacRead(path, plan);
    if (!file)
        return std::move(plan.read);
    return readPlannedSacFile(plan, *file, removeGaps, onSamples);
}

SacRead readSacHeader(const std::string& path) {
    SacReadPlan plan;
    std::optional<BinaryFile> file = planSacRead(path, plan);
    if (!file)
        return std::move(plan.read);
    try {
        file->close();
        finishSacRead(plan);
    } catch (const std::exception& e) {
        failSacRead(plan.read, e);
    }
    return std::move(plan.read);
}

SacRead readPlannedSacFile(SacReadPlan& plan, BinaryFile& file, bool removeGaps,
                           const std::function<void(std::span<const float>)>& onSamples) {
    try {
        const int64_t count = plan.count;
        SampleArray samples = SampleArray::uninitialised(static_cast<int32_t>(count));
        const std::span<float> all = samples.mutableData();
        // Read in parts only where something is done with each part while it is in the cache;
        // otherwise the file's values go into the array in one read.
        const bool parts = onSamples || removeGaps || plan.read.bigEndian;
        const int64_t chunk = parts ? kReadChunk : count;
        for (int64_t done = 0; done < count; done += chunk) {
            const std::span<float> part =
                all.subspan(static_cast<std::size_t>(done),
                            static_cast<std::size_t>(std::min(chunk, count - done)));
            readSacValues(file, plan, removeGaps, done, part);
            if (onSamples)
                onSamples(part);
        }
        file.close();
        plan.read.samples = std::move(samples);
        finishSacRead(plan);
    } catch (const std::exception& e) {
        failSacRead(plan.read, e);
    }
    return std::move(plan.read);
}

std::string applySacRead(SacRead&& read, const std::string& path, SacHeader& header,
                         SampleArray& samples, ErrorReport& errors) {
    header = SacHeader{};
    samples.clear();
    if (!read.notice.empty())
        return std::move(read.notice);
    header = read.header;
    if (!read.failure.empty()) {
        errors.failed(std::string(kLogSacRead) + read.failure);
        return {};
    }
    samples = std::move(read.samples);
    // A file left big-endian on disk (the scan has said why) is never written.
    if (!read.correctVersion || read.bigEndian)
        return {};
    if (std::string refused; !mayRewriteInPlace(path, &refused)) {
        errors.failed(std::string(kLogSacRead) + "header correction not written: \"" + path +
                      "\": " + refused);
        return {};
    }
    try {
        // Decided again on the bytes there now: the read may have been made before an earlier
        // trace's correction reached the same file under another name.
        BinaryFile patch = BinaryFile::openForRewrite(path);
        if (patch.readInt32(SacPosition::nvhdr) < kSacHeaderVersion) {
            SacHeader corrected;
            corrected.nvhdr = kSacHeaderVersion;
            patchSacFields(patch, corrected, {&SacHeader::nvhdr});
        }
        patch.close();
    } catch (const std::exception& e) {
        // The file stays as it is; the trace is still loaded with the corrected values.
        errors.failed(std::string(kLogSacRead) + "header correction not written: " + e.what());
    }
    return {};
}

std::string readWholeSacFile(const std::string& path, SacHeader& header, SampleArray& samples,
                             bool removeGaps, ErrorReport& errors,
                             const std::function<void(std::span<const float>)>& onSamples) {
    return applySacRead(readSacFile(path, removeGaps, onSamples), path, header, samples, errors);
}

std::pair<SacText8, SacText8> cleanedStationComponent(const SacText8& kstnm,
                                                      const SacText8& kcmpnm) {
    return {cleanName(kstnm), mapComponent(cleanName(kcmpnm))};
}

StationComponent readStationAndComponent(const std::string& path) {
    BinaryFile file = BinaryFile::openRead(path);
    std::array<std::byte, kSacHeaderBytes> raw;
    file.readBytes(1, raw);
    file.close();
    return readStationAndComponent(path, raw);
}

StationComponent readStationAndComponent(const std::string& path,
                                         std::span<const std::byte, kSacHeaderBytes> raw) {
    SacText8 station;
    SacText8 component;
    station.assign(
        std::string_view(reinterpret_cast<const char*>(raw.data()) + (SacPosition::kstnm - 1), 8));
    component.assign(
        std::string_view(reinterpret_cast<const char*>(raw.data()) + (SacPosition::kcmpnm - 1), 8));

    StationComponent result;
    std::tie(result.station, result.component) = cleanedStationComponent(station, component);
    result.network.assign(
        std::string_view(reinterpret_cast<const char*>(raw.data()) + (SacPosition::knetwk - 1), 8));
    result.location.assign(
        std::string_view(reinterpret_cast<const char*>(raw.data()) + (SacPosition::khole - 1), 8));

    const bool stationChanged = result.station != station;
    const bool componentChanged = result.component != component;
    std::string refused;
    if (!stationChanged && !componentChanged) {
        // Nothing to write.
    } else if (storedBigEndian(raw)) {
        // Left big-endian on disk (the scan has said why): nothing is written into it.
    } else if (!mayRewriteInPlace(path, &refused)) {
        result.correctionFailure = "names not written back: \"" + path + "\": " + refused;
    } else {
        try {
            BinaryFile patch = BinaryFile::openForRewrite(path);
            SacHeader names;
            names.kstnm = result.station;
            names.kcmpnm = result.component;
            if (stationChanged)
                patchSacFields(patch, names, {&SacHeader::kstnm});
            if (componentChanged)
                patchSacFields(patch, names, {&SacHeader::kcmpnm});
            patch.close();
        } catch (const std::exception& e) {
            result.correctionFailure = e.what();
        }
    }
    return result;
}

}  // namespace kalvo
