#include "tools/merge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

#include "sac/error_report.h"
#include "sac/file_layer.h"
#include "signal/calendar.h"
#include "signal/sample_statistics.h"
#include "tools/output_file.h"
#include "tools/tool_result.h"

namespace kalvo {

namespace {

// The merge bridges a gap of at most this many seconds.
constexpr int64_t kLongestGap = 29;

// Zeros are written from a block of this many samples.
constexpr std::size_t kZeroBlock = std::size_t{1} << 16;

int64_t lengthSeconds(const SacHeader& h) {
    const double seconds = static_cast<double>(h.delta) * static_cast<double>(h.npts);
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        throw std::overflow_error("Overflow: trace length delta x npts");
    return roundHalfEven(seconds);
}

// The merged samples of a pair, described by where they come from rather than copied: the
// samples kept of trace i, the zeros of a gap, then all of trace j's.
struct MergedSamples {
    std::span<const float> first;
    int64_t zeros = 0;
    std::span<const float> second;

    int64_t size() const {
        return static_cast<int64_t>(first.size()) + zeros + static_cast<int64_t>(second.size());
    }
    // The merged array itself (for the statistics routines where the one-pass statistics
    // cannot vouch for the same results).
    SampleArray assemble() const {
        SampleArray all = SampleArray::uninitialised(static_cast<int32_t>(size()));
        std::span<float> out = all.mutableData();
        auto next = std::copy(first.begin(), first.end(), out.begin());
        next = std::fill_n(next, zeros, 0.0f);
        std::copy(second.begin(), second.end(), next);
        return all;
    }
};

// MaxOfArray, MinOfArray and the mean of MeanValueAndVarians over the merged samples in one
// pass; the merged array is put together only where the routines themselves must run.
SampleStatistics::Values mergedStatistics(const MergedSamples& m, ErrorReport& errors) {
    SampleStatistics statistics;
    statistics.append(m.first);
    statistics.appendZeros(m.zeros);
    statistics.append(m.second);
    return statistics.finish([&m] { return m.assemble(); }, errors);
}

bool sameStationAndComponent(const SacHeader& a, const SacHeader& b) {
    return a.kcmpnm == b.kcmpnm && a.kstnm == b.kstnm;
}

std::span<const float> samplesOf(const MergeTrace& t, int32_t number) {
    if (t.header.npts > t.samples.size() || t.header.npts < 0) {
        throw std::length_error("trace " + std::to_string(number) + " (\"" + t.path + "\") holds " +
                                std::to_string(t.samples.size()) + " samples, its header " +
                                std::to_string(t.header.npts));
    }
    return t.samples.values().first(static_cast<std::size_t>(t.header.npts));
}

void writeSamplesAt(BinaryFile& out, int64_t& position, std::span<const float> values) {
    out.writeSamples(position, values);
    position += 4 * static_cast<int64_t>(values.size());
}

// Writes the merged file of traces i and j (1-based) and gives its description.
MergedFile writeMergedFile(const MergeRequest& request, int32_t i, int32_t j, int64_t overlap,
                           ErrorReport& errors) {
    const MergeTrace& ti = request.traces[static_cast<std::size_t>(i - 1)];
    const MergeTrace& tj = request.traces[static_cast<std::size_t>(j - 1)];
    const MergeCounts c = mergeCounts(ti.header, tj.header, overlap);
    const std::span<const float> si = samplesOf(ti, i);
    const std::span<const float> sj = samplesOf(tj, j);

    // Elements 1..N + k - 1 are trace i's, cut or zero-filled to that length; trace j follows.
    const int64_t prefix = int64_t{c.N} + c.k - 1;
    MergedSamples merged;
    merged.first = si.first(static_cast<std::size_t>(std::min<int64_t>(prefix, si.size())));
    merged.zeros = std::max<int64_t>(prefix - static_cast<int64_t>(si.size()), 0);
    merged.second = sj;

    SacHeader header = ti.header;
    header.npts = c.R;
    const SampleStatistics::Values stats = mergedStatistics(merged, errors);
    header.depmin = stats.depmin;
    header.depmax = stats.depmax;
    header.depmen = stats.depmen;
    // The merged samples begin with trace i's first one: its start time, nzmsec included.
    header.e = static_cast<float>(static_cast<double>(header.delta) * c.R +
                                  static_cast<double>(header.nzmsec) / 1000.0);

    const std::string folder = request.currentFolder + "Merge";
    createFolder(folder);
    const std::string path = folder + "/" + outputBaseName(ti.path);
    const int64_t length = kSacHeaderBytes + 4 * int64_t{c.R};
    writeOutputFile(
        path,
        [&](const std::string& target) {
            BinaryFile out = BinaryFile::openReadWrite(target);
            out.writeHeader(header, 1);
            int64_t position = kFirstSamplePosition;
            writeSamplesAt(out, position, merged.first);
            if (merged.zeros > 0) {
                const std::vector<float> zeros(
                    static_cast<std::size_t>(std::min<int64_t>(merged.zeros, kZeroBlock)), 0.0f);
                for (int64_t done = 0; done < merged.zeros;
                     done += static_cast<int64_t>(zeros.size())) {
                    const auto n =
                        std::min<int64_t>(static_cast<int64_t>(zeros.size()), merged.zeros - done);
                    writeSamplesAt(out, position,
                                   std::span(zeros).first(static_cast<std::size_t>(n)));
                }
            }
            writeSamplesAt(out, position, merged.second);
            out.close();
        },
        length);
    return MergedFile{path, i, j, c.R};
}

}  // namespace

int64_t mergeOverlap(const SacHeader& i, const SacHeader& j, ErrorReport& errors) {
    const DateTime endOfFirst = headerReferenceTime(i, errors).addSeconds(lengthSeconds(i));
    return endOfFirst.secondsSince(headerReferenceTime(j, errors));
}

MergeCounts mergeCounts(const SacHeader& i, const SacHeader& j, int64_t overlap) {
    const double samples = static_cast<double>(overlap) / static_cast<double>(i.delta);
    if (!std::isfinite(samples) || std::fabs(samples) > 1e15)
        throw std::range_error("Overflow: overlap of " + std::to_string(overlap) + " s at delta " +
                               std::to_string(i.delta));
    const int64_t shift = roundHalfEven(samples);
    const int64_t N = int64_t{i.npts} - shift;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (N < 1) {
        throw std::range_error("the second trace begins at or before the first one (" +
                               std::to_string(shift) + " samples of overlap, " +
                               std::to_string(i.npts) + " samples)");
    }
    const int32_t k = overlap == 0 ? 1 : 0;
    const int64_t R = N + j.npts - (1 - k);
    if (R < 1)
        throw std::range_error("no samples to merge");
    if (N > kMax || R > kMax)
        throw std::range_error("Overflow: " + std::to_string(R) + " merged samples");
    return MergeCounts{static_cast<int32_t>(N), static_cast<int32_t>(R), k};
}

MergeResult MergeFiles(const MergeRequest& request, ErrorReport& errors) {
    MergeResult result;
    const auto count = static_cast<int32_t>(request.traces.size());
    try {
        for (int32_t i = 1; i <= count; ++i) {
            const SacHeader& hi = request.traces[static_cast<std::size_t>(i - 1)].header;
            for (int32_t j = i + 1; j <= count; ++j) {
                const SacHeader& hj = request.traces[static_cast<std::size_t>(j - 1)].header;
                if (!sameStationAndComponent(hi, hj))
                    continue;
                const int64_t overlap = mergeOverlap(hi, hj, errors);
                if (overlap < -kLongestGap)
                    continue;
                result.written.push_back(writeMergedFile(request, i, j, overlap, errors));
                break;
            }
        }
    } catch (const std::exception& e) {
        result.failure = e.what();
        errors.failed(std::string("MergeFiles ") + e.what());
        return result;
    }
    if (!result.written.empty())
        result.openFolder = request.currentFolder + "Merge";
    return result;
}

}  // namespace kalvo
