#include "tools/cut.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>

#include "mseed/mseed_reader.h"
#include "sac/byte_order.h"
#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_writer.h"
#include "signal/sample_statistics.h"
#include "tools/in_place.h"
#include "tools/processed_samples.h"
#include "trace/sample_time.h"

namespace kalvo {

namespace {

/// The part of a trace's file that a range selects.
struct CutPlan {
    int32_t g = 0;    ///< first sample index copied (0-based)
    int32_t l = -1;   ///< last sample index copied
    TimePoint start;  ///< when sample g was recorded, to the microsecond
    int32_t count() const { return l - g + 1; }
};

/// The samples of `trace` nearest to the range's start and end, by their recorded times.
// When a trace's samples were recorded, for a line that says why none was cut: "its samples 0
// to 23999 lie from 2024-04-09T10:03:55.000000 to 2024-04-09T10:07:54.990000".
std::string recordedSpan(const CutTrace& trace) {
    const std::string samples = "samples 0 to " + std::to_string(trace.header.npts - 1);
    try {
        ErrorLines quiet;
        const auto micros = [&](int64_t s) {
            return sampleTime(trace.header, s, quiet).toMicrosecond().unixNanoseconds() / 1000;
        };
        return "its " + samples + " lie from " + isoTime(micros(0)) + " to " +
               isoTime(micros(int64_t{trace.header.npts} - 1));
    } catch (const std::exception&) {
        return "it holds " + samples;
    }
}

CutPlan planCut(const CutTrace& trace, TimePoint from, TimePoint to, ErrorReport& errors) {
    const SacHeader& h = trace.header;
    const SampleGrid grid = sampleGrid(h, errors);
    const int64_t first = std::max<int64_t>(firstSampleFrom(grid.indexAt(from)), 0);
    const int64_t last = std::min<int64_t>(lastSampleTo(grid.indexAt(to)), int64_t{h.npts} - 1);
    CutPlan plan;
    if (last < first)
        return plan;
    plan.g = static_cast<int32_t>(first);
    plan.l = static_cast<int32_t>(last);
    plan.start = grid.at(first).toMicrosecond();
    return plan;
}

std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return upperAscii(slash == std::string::npos ? path : path.substr(slash + 1));
}

SacHeader cutHeader(const SacHeader& base, const CutPlan& plan,
                    const SampleStatistics::Values& statistics, ErrorReport& errors) {
    SacHeader h = base;
    // The new reference time is the first sample's time to the millisecond, the rest in b; the
    // time markers and their labels stay, moved to the new reference time.
    setStartTime(h, plan.start, errors);
    const int32_t n = plan.count();
    h.npts = n;
    h.e = static_cast<float>(static_cast<double>(h.b) + static_cast<double>(h.delta) * (n - 1));
    h.user9 = kUndefinedReal;
    h.Unused16 = h.Unused17 = kUndefinedInteger;
    h.depmin = statistics.depmin;
    h.depmax = statistics.depmax;
    h.depmen = statistics.depmen;
    return h;
}

// Whether a file's header still has the samples and times a trace was loaded with.
bool sameSamplesAndTimes(const SacHeader& onDisk, const SacHeader& loaded) {
    auto same = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    return same(onDisk.delta, loaded.delta) && same(onDisk.b, loaded.b) &&
           onDisk.npts == loaded.npts && onDisk.nzyear == loaded.nzyear &&
           onDisk.nzjday == loaded.nzjday && onDisk.nzhour == loaded.nzhour &&
           onDisk.nzmin == loaded.nzmin && onDisk.nzsec == loaded.nzsec &&
           onDisk.nzmsec == loaded.nzmsec;
}

constexpr const char* kChangedSinceLoad =
    "has changed on disk since it was loaded (its samples or their times); load the folder again";

// Bytes copied per read and write: large enough for few calls, small enough to stay in the
// cache between the read, the statistics and the write.
constexpr int64_t kCopyBlock = int64_t{1} << 20;
// From this many samples on the statistics run on a thread of their own beside the copy.
constexpr int32_t kThreadedStatistics = 1 << 18;

/// Takes the samples into the statistics on a second thread, as far as the copy has read them.
class StatisticsThread {
  public:
    StatisticsThread(std::span<const float> values, SampleStatistics& statistics)
        : m_values(values), m_statistics(statistics), m_thread([this] { run(); }) {}
    ~StatisticsThread() {
        if (m_thread.joinable()) {
            publish(kAbort);
            m_thread.join();
        }
    }
    StatisticsThread(const StatisticsThread&) = delete;
    StatisticsThread& operator=(const StatisticsThread&) = delete;

    /// Samples 0 .. count - 1 are in place.
    void publish(std::size_t count) {
        m_ready.store(count, std::memory_order_release);
        m_ready.notify_one();
    }
    /// Waits until every sample is taken.
    void finish() {
        publish(m_values.size());
        m_thread.join();
    }

  private:
    static constexpr std::size_t kAbort = static_cast<std::size_t>(-1);

    void run() {
        std::size_t done = 0;
        while (done < m_values.size()) {
            std::size_t ready = m_ready.load(std::memory_order_acquire);
            while (ready == done) {
                m_ready.wait(ready, std::memory_order_acquire);
                ready = m_ready.load(std::memory_order_acquire);
            }
            if (ready == kAbort)
                return;
            m_statistics.append(m_values.subspan(done, ready - done));
            done = ready;
        }
    }

    std::span<const float> m_values;
    SampleStatistics& m_statistics;
    std::atomic<std::size_t> m_ready{0};
    std::thread m_thread;
};

/// Copies samples g..l of `source`, as their file bytes, to position 633 on of `target` and
/// into a new array; gives the array in host order and their statistics.
std::pair<SampleArray, SampleStatistics::Values> copySamples(BinaryFile& source, bool bigEndian,
                                                             const CutPlan& plan,
                                                             BinaryFile& target,
                                                             ErrorReport& errors) {
    SampleArray samples = SampleArray::uninitialised(plan.count());
    const std::span<float> values = samples.mutableData();
    const std::span<std::byte> raw = std::as_writable_bytes(values);
    constexpr bool little = std::endian::native == std::endian::little;
    SampleStatistics statistics;
    {
        std::optional<StatisticsThread> worker;
        if (little && plan.count() >= kThreadedStatistics)
            worker.emplace(values, statistics);
        const int64_t from = kFirstSamplePosition + int64_t{4} * plan.g;
        for (std::size_t at = 0; at < raw.size(); at += kCopyBlock) {
            const std::span<std::byte> part =
                raw.subspan(at, std::min<std::size_t>(kCopyBlock, raw.size() - at));
            source.readBytes(from + static_cast<int64_t>(at), part);
            // A source that browsing had to leave big-endian still gives a little-endian cut.
            if (bigEndian)
                reverseWords(part);
            if (worker)
                worker->publish((at + part.size()) / 4);
            else if (little)
                statistics.append(values.subspan(at / 4, part.size() / 4));
            writeSacWords(target, static_cast<int64_t>(at / 4), part);
        }
        if (worker)
            worker->finish();
    }
    if constexpr (!little) {
        // The file bytes are little-endian: the statistics take the values in host order.
        SampleArray host = SampleArray::uninitialised(samples.size());
        std::span<float> out = host.mutableData();
        for (std::size_t k = 0; k < values.size(); ++k)
            out[k] = std::bit_cast<float>(byteSwap32(std::bit_cast<uint32_t>(values[k])));
        samples = host;
        statistics.append(samples.values());
    }
    const SampleStatistics::Values v = statistics.finish(samples, errors);
    return {samples, v};
}

class CutRun {
  public:
    CutRun(const CutRequest& request, ErrorReport& errors, const detail::CutWrittenHook& hook,
           CutResult& result)
        : m_request(request), m_errors(errors), m_hook(hook), m_result(result) {}

    void run() {
        // Without a time axis the reference-time label is empty, which names no time.
        if (!m_request.referenceTime)
            throw std::invalid_argument(
                "Type mismatch: the reference time \"\" is not a date and time");
        // The range is in seconds after the reference time, in double precision.
        const TimePoint refTime = TimePoint::fromDateTime(*m_request.referenceTime);
        // A range end beyond any recording is the end of the data: clamped to a century from
        // the reference time, which every trace of a folder lies within.
        static constexpr double kCentury = 100.0 * 366 * 86400;
        const auto clamped = [](double seconds) {
            return std::clamp(seconds, -kCentury, kCentury);
        };
        const TimePoint from = refTime.plusSeconds(clamped(m_request.range->start));
        const TimePoint to = refTime.plusSeconds(clamped(m_request.range->end));
        const int32_t count = static_cast<int32_t>(m_request.traces.size());
        int32_t first = 0;
        int32_t last = count - 1;
        if (!m_request.applyToAll)
            first = last = m_request.currentIndex;
        for (int32_t i = first; i <= last; ++i) {
            if (i < 0 || i >= count)
                // Said with the trace's number, the first being 1.
                throw std::out_of_range("Subscript out of range: trace " +
                                        std::to_string(int64_t{i} + 1) + " of " +
                                        std::to_string(count));
            const CutTrace& trace = m_request.traces[static_cast<std::size_t>(i)];
            if (!trace.checked)
                continue;
            CutPlan plan;
            try {
                plan = planCut(trace, from, to, m_errors);
            } catch (const std::exception& e) {
                skip(i, trace,
                     "no valid sample times in \"" + trace.path + "\" (" + e.what() + "); not cut");
                continue;
            }
            // A trace that fails is one line; the others are still cut.
            try {
                cutTrace(i, trace, plan);
            } catch (const std::exception& e) {
                if (m_result.failure.empty())
                    m_result.failure = e.what();
                skip(i, trace, e.what());
            }
        }
    }

  private:
    void skip(int32_t i, const CutTrace& trace, std::string why) {
        m_errors.failed(std::string(kLogCut) + why);
        m_result.skipped.push_back(CutSkip{i, trace.path, std::move(why)});
    }

    /// Output folder of the run, chosen before its first file: the first of cut01 ... cut499
    /// with no entry of its name, or, when they are all taken, the folder itself, the files
    /// named folder + "cut500" + their name.
    OutputFolder& outputFolder() {
        if (!m_folder) {
            for (int n = 1; n <= 499 && !m_folder; ++n) {
                const std::string folder = m_request.currentFolder + cutFolderName(n);
                if (!entryExists(folder)) {
                    m_folder = OutputFolder::create(folder);
                    m_result.cutFolder = folder;
                }
            }
            if (!m_folder) {
                m_result.cutFolder = m_request.currentFolder + "cut500";
                m_folder = OutputFolder::open(m_request.currentFolder);
                m_namePrefix = "cut500";
            }
        }
        return *m_folder;
    }

    void cutTrace(int32_t i, const CutTrace& trace, const CutPlan& plan) {
        const SacHeader& loaded = trace.header;
        // Only an evenly sampled time series has a range of samples to cut.
        if (loaded.iftype != SacFileType::ITIME || loaded.leven == 0) {
            skip(i, trace,
                 "\"" + trace.path + "\" is not an evenly sampled time series (iftype " +
                     std::to_string(loaded.iftype) + ", leven " + std::to_string(loaded.leven) +
                     "); not cut");
            return;
        }
        if (plan.l < plan.g) {
            skip(i, trace,
                 "no sample of the range in \"" + trace.path + "\" (" + recordedSpan(trace) +
                     "); not cut");
            return;
        }
        std::vector<float> processed;
        if (trace.inMemory) {
            if (m_request.overwrite) {
                skip(i, trace,
                     "\"" + trace.path + "\" is not a SAC file and is never written; not cut");
                return;
            }
            if (!m_request.processing) {
                processed.assign(trace.samples.values().begin(), trace.samples.values().end());
                if (processed.size() < static_cast<std::size_t>(plan.l) + 1) {
                    skip(i, trace,
                         "\"" + trace.path + "\": fewer samples loaded than npts; not cut");
                    return;
                }
            }
        }
        if (m_request.processing) {
            if (m_request.overwrite) {
                skip(i, trace,
                     "\"" + trace.path +
                         "\": processed samples are not written over the recording; not cut");
                return;
            }
            try {
                processed =
                    processedTraceSamples(trace.header, trace.samples, *m_request.processing);
            } catch (const ProcessingRefused& e) {
                skip(i, trace, "\"" + trace.path + "\" not processed: " + e.what() + "; not cut");
                return;
            }
            if (processed.size() < static_cast<std::size_t>(plan.l) + 1) {
                skip(i, trace, "\"" + trace.path + "\": fewer samples loaded than npts; not cut");
                return;
            }
        }
        // The samples are copied as their file bytes, and the statistics are those of exactly
        // these bytes: what reading the output back gives.
        auto fill = [&](BinaryFile& source, BinaryFile& target, const SacHeader& base) {
            if (m_request.processing || trace.inMemory) {
                const std::span<const float> range(processed.data() + plan.g,
                                                   static_cast<std::size_t>(plan.count()));
                m_result.lastSamples = SampleArray::fromValues(range);
                m_result.lastHeader =
                    cutHeader(base, plan, statisticsOf(m_result.lastSamples, m_errors), m_errors);
                writeSacFile(target, m_result.lastHeader, range, ByteOrder::Little);
                if (m_hook)
                    m_hook(target.path());
                return;
            }
            std::array<std::byte, kSacHeaderBytes> stored;
            source.readBytes(1, stored);
            auto [samples, statistics] =
                copySamples(source, storedBigEndian(stored), plan, target, m_errors);
            m_result.lastSamples = std::move(samples);
            m_result.lastHeader = cutHeader(base, plan, statistics, m_errors);
            writeSacHeader(target, m_result.lastHeader, ByteOrder::Little);
            if (m_hook)
                m_hook(target.path());
        };
        std::string output;
        if (m_request.overwrite) {
            output = trace.path;
            if (std::string why = whyNotRewritable(output); !why.empty()) {
                skip(i, trace, "not rewritten in place: " + why);
                return;
            }
            // Locked from here to the commit: the header as it is on disk now is the base
            // (a header saved since the load is kept), provided the samples and their times
            // are still those the range was planned on.
            BinaryFile original = BinaryFile::openForRewrite(output);
            std::array<std::byte, kSacHeaderBytes> stored;
            original.readBytes(1, stored);
            if (storedBigEndian(stored)) {
                skip(i, trace, "not rewritten in place: \"" + output + "\": stored big-endian");
                return;
            }
            const SacHeader onDisk = decodeStoredHeader(stored, false);
            if (!sameSamplesAndTimes(onDisk, loaded)) {
                skip(i, trace, "not rewritten in place: \"" + output + "\" " + kChangedSinceLoad);
                return;
            }
            replaceCheckedFile(original, [&](BinaryFile& fresh) { fill(original, fresh, onDisk); });
            original.close();
        } else {
            // Samples in memory need no source file; a SAC file must still be as loaded.
            std::optional<BinaryFile> source;
            if (!trace.inMemory) {
                source = BinaryFile::openRead(trace.path);
                std::array<std::byte, kSacHeaderBytes> stored;
                source->readBytes(1, stored);
                if (!sameSamplesAndTimes(decodeStoredHeader(stored, storedBigEndian(stored)),
                                         loaded)) {
                    skip(i, trace, "\"" + trace.path + "\" " + kChangedSinceLoad + "; not cut");
                    return;
                }
            }
            OutputFolder& folder = outputFolder();
            // A file of several traces (miniSEED) names its pieces after each trace.
            const std::string base =
                trace.outputName.empty() ? baseName(trace.path) : trace.outputName + ".";
            output = folder.writeFile(
                m_namePrefix + base + plan.start.wholeSecond().format(kCutFilePattern),
                OutputKind::Sac,
                [&](BinaryFile& target) { fill(source ? *source : target, target, loaded); });
            if (source)
                source->close();
        }
        m_result.written.push_back(output);
    }

    const CutRequest& m_request;
    ErrorReport& m_errors;
    const detail::CutWrittenHook& m_hook;
    CutResult& m_result;
    std::optional<OutputFolder> m_folder;
    std::string m_namePrefix;
};

}  // namespace

bool hasCutRange(const CutRequest& request) {
    return request.range.has_value();
}

std::string cutFolderName(int n) {
    return (n < 10 ? "cut0" : "cut") + std::to_string(n);
}

namespace detail {

CutResult cutRange(const CutRequest& request, ErrorReport& errors,
                   const CutWrittenHook& afterWrite) {
    CutResult result;
    if (!hasCutRange(request)) {
        result.noSelection = true;
        return result;
    }
    try {
        CutRun(request, errors, afterWrite, result).run();
    } catch (const std::exception& e) {
        result.failure = e.what();
        errors.failed(std::string(kLogCut) + result.failure);
    }
    // A run that wrote nothing leaves no empty cut folder behind.
    if (result.written.empty() && !result.cutFolder.empty()) {
        removeEmptyFolder(result.cutFolder);
        result.cutFolder.clear();
    }
    return result;
}

}  // namespace detail

CutResult cutRange(const CutRequest& request, ErrorReport& errors) {
    return detail::cutRange(request, errors, {});
}

}  // namespace kalvo
