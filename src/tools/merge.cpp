#include "tools/merge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/error_report.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_markers.h"
#include "sac/sac_writer.h"
#include "signal/sample_statistics.h"
#include "tools/tool_result.h"
#include "trace/sample_time.h"

namespace kalvo {

namespace {

// The merge bridges a gap of at most this many seconds.
constexpr double kLongestGap = 29.0;
// Sample intervals that differ by less than this fraction are the same.
constexpr double kSameInterval = 1e-6;

// Zeros are written from a block of this many samples.
constexpr std::size_t kZeroBlock = std::size_t{1} << 16;

// A run of merged samples: samples of a piece, or zeros of a gap.
struct Part {
    std::span<const float> values;
    int64_t zeros = 0;
    int64_t size() const { return values.empty() ? zeros : static_cast<int64_t>(values.size()); }
};

// The merged samples, described by where they come from rather than copied.
class MergedSamples {
  public:
    int64_t size() const {
        int64_t total = 0;
        for (const Part& p : m_parts)
            total += p.size();
        return total;
    }
    const std::vector<Part>& parts() const { return m_parts; }

    void append(std::span<const float> values) {
        if (!values.empty())
            m_parts.push_back(Part{values, 0});
    }
    void appendZeros(int64_t count) {
        if (count > 0)
            m_parts.push_back(Part{{}, count});
    }
    void append(const MergedSamples& other) {
        m_parts.insert(m_parts.end(), other.m_parts.begin(), other.m_parts.end());
    }
    // Samples from .. to - 1.
    MergedSamples slice(int64_t from, int64_t to) const {
        MergedSamples out;
        int64_t at = 0;
        for (const Part& p : m_parts) {
            const int64_t begin = std::max(from, at);
            const int64_t end = std::min(to, at + p.size());
            if (begin < end) {
                if (p.values.empty())
                    out.appendZeros(end - begin);
                else
                    out.append(p.values.subspan(static_cast<std::size_t>(begin - at),
                                                static_cast<std::size_t>(end - begin)));
            }
            at += p.size();
        }
        return out;
    }

    // Places `piece` at grid index `offset`: the samples before it stay, a gap up to it is
    // zeros, it replaces what it overlaps, and what outlasts it stays behind it.
    void join(int64_t offset, std::span<const float> piece) {
        const int64_t length = size();
        MergedSamples out = slice(0, std::min(offset, length));
        out.appendZeros(offset - length);
        out.append(piece);
        const int64_t end = offset + static_cast<int64_t>(piece.size());
        if (end < length)
            out.append(slice(end, length));
        *this = std::move(out);
    }

    // The merged array itself (for the statistics routines where the one-pass statistics
    // cannot vouch for the same results).
    SampleArray assemble() const {
        SampleArray all = SampleArray::uninitialised(static_cast<int32_t>(size()));
        std::span<float> out = all.mutableData();
        auto next = out.begin();
        for (const Part& p : m_parts)
            next = p.values.empty() ? std::fill_n(next, p.zeros, 0.0f)
                                    : std::copy(p.values.begin(), p.values.end(), next);
        return all;
    }

  private:
    std::vector<Part> m_parts;
};

// maxOfSamples, minOfSamples and the mean of meanAndVariance over the merged samples in one
// pass; the merged array is put together only where the routines themselves must run.
SampleStatistics::Values mergedStatistics(const MergedSamples& m, ErrorReport& errors) {
    SampleStatistics statistics;
    for (const Part& p : m.parts()) {
        if (p.values.empty())
            statistics.appendZeros(p.zeros);
        else
            statistics.append(p.values);
    }
    return statistics.finish([&m] { return m.assemble(); }, errors);
}

bool sameStationAndComponent(const SacHeader& a, const SacHeader& b) {
    return a.kcmpnm == b.kcmpnm && a.kstnm == b.kstnm;
}

std::span<const float> samplesOf(const MergeTrace& t, int32_t index) {
    if (t.header.npts > t.samples.size() || t.header.npts < 0) {
        // The log counts the traces from 1.
        throw std::length_error("trace " + std::to_string(int64_t{index} + 1) + " (\"" + t.path +
                                "\") holds " + std::to_string(t.samples.size()) +
                                " samples, its header " + std::to_string(t.header.npts));
    }
    return t.samples.values().first(static_cast<std::size_t>(t.header.npts));
}

// Writes `values` as the merged file's values from `next` on, and moves `next` behind them.
void writeValuesAt(BinaryFile& out, int64_t& next, std::span<const float> values) {
    writeSacValues(out, next, values, ByteOrder::Little);
    next += static_cast<int64_t>(values.size());
}

class MergeRun {
  public:
    MergeRun(const MergeRequest& request, ErrorReport& errors, MergeResult& result)
        : m_request(request), m_errors(errors), m_result(result) {}

    void pairwise() {
        const auto count = static_cast<int32_t>(m_request.traces.size());
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t j = i + 1; j < count; ++j) {
                if (!sameStationAndComponent(header(i), header(j)))
                    continue;
                try {
                    const int64_t offset = mergeGridOffset(header(i), header(j), m_errors);
                    if (!bridgedGap(i, offset, header(i).npts) || !sameInterval(i, j))
                        continue;
                    writeJoined({i, j});
                } catch (const std::exception& e) {
                    fail(e.what());
                }
                break;
            }
        }
    }

    void joinAll() {
        // The pieces of each station and component, in the order of their start times.
        std::vector<std::vector<int32_t>> streams;
        std::map<std::pair<std::string, std::string>, std::size_t> streamOf;
        const auto count = static_cast<int32_t>(m_request.traces.size());
        std::vector<TimePoint> start(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const SacHeader& h = header(i);
            try {
                start[static_cast<std::size_t>(i)] = sampleTime(h, 0, m_errors);
            } catch (const std::exception& e) {
                // A piece without a valid start joins nothing; the others go on.
                fail(e.what());
                continue;
            }
            const auto key = std::pair{h.kstnm.str(), h.kcmpnm.str()};
            const auto [found, added] = streamOf.try_emplace(key, streams.size());
            if (added)
                streams.emplace_back();
            streams[found->second].push_back(i);
        }
        for (std::vector<int32_t>& pieces : streams) {
            try {
                joinStream(pieces, start);
            } catch (const std::exception& e) {
                fail(e.what());
            }
        }
    }

  private:
    // A failure of one pair or stream: one line, and the others go on.
    void fail(const std::string& why) {
        if (m_result.failure.empty())
            m_result.failure = why;
        m_errors.failed(std::string(kLogMerge) + why);
    }

    // Joins the runs of one station and component's pieces.
    void joinStream(std::vector<int32_t>& pieces, const std::vector<TimePoint>& start) {
        std::stable_sort(pieces.begin(), pieces.end(), [&](int32_t a, int32_t b) {
            return start[static_cast<std::size_t>(a)] < start[static_cast<std::size_t>(b)];
        });
        std::vector<int32_t> run;
        int64_t length = 0;
        for (int32_t piece : pieces) {
            const int64_t offset =
                run.empty() ? 0 : mergeGridOffset(header(run.front()), header(piece), m_errors);
            if (!run.empty() && !bridgedGap(run.front(), offset, length)) {
                if (run.size() > 1)
                    writeJoined(run);
                run.clear();
            } else if (!run.empty() && !sameInterval(run.front(), piece)) {
                continue;
            }
            if (run.empty()) {
                run.push_back(piece);
                length = header(piece).npts;
                continue;
            }
            run.push_back(piece);
            length = std::max(length, offset + header(piece).npts);
        }
        if (run.size() > 1)
            writeJoined(run);
    }

    const SacHeader& header(int32_t i) const {
        return m_request.traces[static_cast<std::size_t>(i)].header;
    }
    const std::string& path(int32_t i) const {
        return m_request.traces[static_cast<std::size_t>(i)].path;
    }

    // Pieces of other sample intervals are not joined, with one line each.
    bool sameInterval(int32_t i, int32_t j) {
        if (sameSampleInterval(header(i).delta, header(j).delta))
            return true;
        m_errors.failed(std::string(kLogMerge) + "\"" + path(i) + "\" and \"" + path(j) +
                        "\" are not merged: their sample intervals differ (" +
                        std::to_string(header(i).delta) + " s and " +
                        std::to_string(header(j).delta) + " s)");
        return false;
    }

    // Whether a piece whose first sample lies at grid index `offset` of trace i continues
    // samples 0 .. length - 1 across a gap of at most 29 s (or overlaps them).
    bool bridgedGap(int32_t i, int64_t offset, int64_t length) const {
        const double gap = static_cast<double>(offset - length) * header(i).delta;
        return gap <= kLongestGap + 1e-9;
    }

    // Joins the pieces (indices of the request's traces) on the first one's grid and writes the
    // file.
    void writeJoined(const std::vector<int32_t>& pieces) {
        // Only samples of an evenly sampled time series follow each other in time.
        for (const int32_t piece : pieces) {
            const SacHeader& h = header(piece);
            if (h.iftype != SacFileType::ITIME || h.leven == 0)
                throw std::range_error("\"" + path(piece) +
                                       "\" is not an evenly sampled time series (iftype " +
                                       std::to_string(h.iftype) + ", leven " +
                                       std::to_string(h.leven) + "); not merged");
        }
        const int32_t first = pieces.front();
        const MergeTrace& head = m_request.traces[static_cast<std::size_t>(first)];
        MergedSamples merged;
        merged.append(samplesOf(head, first));
        for (std::size_t p = 1; p < pieces.size(); ++p) {
            const int32_t next = pieces[p];
            const int64_t offset = mergeGridOffset(head.header, header(next), m_errors);
            if (offset < 1)
                throw std::range_error("\"" + path(next) + "\" begins at or before the first " +
                                       "sample of \"" + head.path + "\" (" +
                                       std::to_string(offset) + " samples after it)");
            merged.join(offset, samplesOf(m_request.traces[static_cast<std::size_t>(next)], next));
        }
        const int64_t R = merged.size();
        if (R > std::numeric_limits<int32_t>::max())
            throw std::range_error("Overflow: " + std::to_string(R) + " merged samples");

        SacHeader out = head.header;
        out.npts = static_cast<int32_t>(R);
        const SampleStatistics::Values stats = mergedStatistics(merged, m_errors);
        out.depmin = stats.depmin;
        out.depmax = stats.depmax;
        out.depmen = stats.depmen;
        // The merged samples begin with the first piece's first one, on its grid: its start
        // time stays, and e is the time of the last sample.
        out.e = static_cast<float>(static_cast<double>(out.b) +
                                   static_cast<double>(out.delta) * static_cast<double>(R - 1));
        for (std::size_t p = 1; p < pieces.size(); ++p)
            addMarkersOfPiece(out, header(pieces[p]), m_errors);

        if (!m_folder)
            m_folder = OutputFolder::create(m_request.currentFolder + "Merge");
        const std::string target = m_folder->writeFile(
            head.outputName.empty() ? outputBaseName(head.path) : head.outputName, OutputKind::Sac,
            [&](BinaryFile& f) {
                writeSacHeader(f, out, ByteOrder::Little);
                int64_t next = 0;
                const std::vector<float> zeros(kZeroBlock, 0.0f);
                for (const Part& part : merged.parts()) {
                    if (!part.values.empty()) {
                        writeValuesAt(f, next, part.values);
                        continue;
                    }
                    for (int64_t done = 0; done < part.zeros;) {
                        const auto n = std::min<int64_t>(static_cast<int64_t>(zeros.size()),
                                                         part.zeros - done);
                        writeValuesAt(f, next, std::span(zeros).first(static_cast<std::size_t>(n)));
                        done += n;
                    }
                }
            });
        m_result.written.push_back(
            MergedFile{target, first, pieces.back(), static_cast<int32_t>(R), pieces});
    }

    const MergeRequest& m_request;
    ErrorReport& m_errors;
    MergeResult& m_result;
    // The Merge folder, made before the first file that goes into it.
    std::optional<OutputFolder> m_folder;
};

}  // namespace

void addMarkersOfPiece(SacHeader& merged, const SacHeader& piece, ErrorReport& errors) {
    const std::vector<TraceMarker> markers = markersOf(piece);
    if (markers.empty())
        return;
    const TimePoint reference = headerReference(merged, errors);
    const TimePoint pieceReference = headerReference(piece, errors);
    const double halfSample = 0.5 * static_cast<double>(merged.delta);
    const double from = static_cast<double>(merged.b) - halfSample;
    const double to = static_cast<double>(merged.e) + halfSample;
    const auto& fields = sacMarkerFields();
    for (const TraceMarker& marker : markers) {
        const double seconds = pieceReference.plusSeconds(marker.seconds).secondsSince(reference);
        if (!(seconds >= from && seconds <= to))
            continue;
        const SacMarkerField& field = marker.definition();
        const float held = merged.*field.value;
        int slot = marker.field;
        if (held != kUndefinedReal) {
            if (std::fabs(static_cast<double>(held) - seconds) <= halfSample)
                continue;
            slot = -1;
            for (int t = sacMarkerIndex("t0"); t <= sacMarkerIndex("t9") && slot < 0; ++t)
                if (merged.*fields[static_cast<std::size_t>(t)].value == kUndefinedReal)
                    slot = t;
            if (slot < 0)
                continue;
        }
        const SacMarkerField& target = fields[static_cast<std::size_t>(slot)];
        merged.*target.value = static_cast<float>(seconds);
        merged.*target.label =
            slot == marker.field ? piece.*field.label : SacText8(marker.shownLabel());
    }
}

bool sameSampleInterval(float a, float b) {
    const double x = a;
    const double y = b;
    return std::fabs(x - y) < kSameInterval * std::max(std::fabs(x), std::fabs(y));
}

int64_t mergeGridOffset(const SacHeader& i, const SacHeader& j, ErrorReport& errors) {
    const SampleGrid grid = sampleGrid(i, errors);
    const double index = grid.indexAt(sampleTime(j, 0, errors));
    if (!(std::fabs(index) < static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw std::range_error("Overflow: \"" + std::to_string(index) +
                               "\" samples between the starts of two pieces");
    return std::llround(index);
}

MergeResult mergeTraces(const MergeRequest& request, ErrorReport& errors) {
    MergeResult result;
    MergeRun run(request, errors, result);
    if (request.joinAll)
        run.joinAll();
    else
        run.pairwise();
    if (!result.written.empty())
        result.openFolder = request.currentFolder + "Merge";
    return result;
}

}  // namespace kalvo
