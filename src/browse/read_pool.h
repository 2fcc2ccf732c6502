#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sac/sac_reader.h"
#include "signal/minmax_pyramid.h"

namespace kalvo {

/// One trace of a load as far as it can be made away from the user-interface thread: the file
/// read and checked, and the min/max pyramid of its samples.
struct PreparedTrace {
    SacRead read;
    /// Lines of the miniSEED reader, for the load to report.
    std::vector<std::string> lines;
    /// Describes read.samples; null when no samples were read.
    std::shared_ptr<const MinMaxPyramid> pyramid;
    /// What building the pyramid threw, for the load to raise where it would have.
    std::exception_ptr failure;
};

/// Reads `path` and builds its pyramid while each part of the samples is still in the cache.
PreparedTrace prepareTrace(const std::string& path, bool removeGaps);
/// The same for segment `segment` of a miniSEED file: its samples and the header it is shown
/// with (mseedTraceHeader); what the reader says of the file is part of the first segment's
/// read only (read.lines), so that it is said once.
PreparedTrace prepareMseedTrace(const std::string& path, int32_t segment);
/// The same for a file whose header planSacRead() has read already.
PreparedTrace prepareTrace(SacReadPlan& plan, BinaryFile& file, bool removeGaps);

/// Environment variable that sets the number of reading threads of a load; 1 reads every file
/// on the thread that loads.
inline constexpr const char* kReadThreadsVariable = "KALVO_READ_THREADS";

/// Threads that read the files of a load: KALVO_READ_THREADS when it holds a whole number of
/// at least 1, otherwise what the machine runs at once; never more than 8.
int readThreadCount();

/// Reads the files of a load ahead of the thread that loads them. Workers take the files in
/// list order and prepare each one (prepareTrace) without any effect outside the result; the
/// loading thread takes the results in the same order and does everything else (log lines,
/// corrections written back, rows, drawing) as it would after reading the file itself. With
/// fewer than two threads nothing runs ahead: take() prepares the file on the caller's thread.
class TraceReadPool {
  public:
    /// A file of at least two stripes of `stripeValues` values is read by several workers, a
    /// stripe each, so that the first files are complete as soon as possible.
    /// `segments`, when given, holds for each path the segment of a miniSEED file to read
    /// (mseedSegment of its trace), -1 for a SAC file.
    TraceReadPool(std::vector<std::string> paths, bool removeGaps, int threads,
                  int64_t stripeValues = kStripeValues, std::vector<int32_t> segments = {});

    /// Values per stripe of a long file: 8 MB.
    static constexpr int64_t kStripeValues = int64_t{2} << 20;
    /// Stops the workers (the files still being read are finished and dropped).
    ~TraceReadPool();
    TraceReadPool(const TraceReadPool&) = delete;
    TraceReadPool& operator=(const TraceReadPool&) = delete;

    /// The prepared trace of paths[index]; waits for it. Indices go up by one from 0.
    PreparedTrace take(std::size_t index);

    /// Whether take(index) returns without reading or waiting.
    bool ready(std::size_t index);

    /// Threads reading ahead (0 when the caller reads).
    int workerCount() const { return static_cast<int>(m_workers.size()); }

  private:
    struct Striped;
    void work();
    bool hasRoom() const;
    void readStripe(Striped& f, std::size_t stripe);
    PreparedTrace finishStriped(Striped& f);
    void store(std::size_t index, PreparedTrace&& prepared);

    PreparedTrace prepareAt(std::size_t index);

    const std::vector<std::string> m_paths;
    const std::vector<int32_t> m_segments;
    const bool m_removeGaps;
    const int64_t m_stripeValues;
    std::size_t m_threads = 0;
    std::deque<std::shared_ptr<Striped>> m_striped;  // files with stripes nobody took yet

    std::mutex m_mutex;
    std::condition_variable m_ready;  // the result the loading thread waits for arrived
    std::condition_variable m_room;   // results were taken, or the pool stops
    std::vector<std::optional<PreparedTrace>> m_results;
    std::size_t m_next = 0;               // the next file a worker takes
    std::size_t m_taken = 0;              // results taken so far
    int64_t m_bytesAhead = 0;             // sample bytes read and not yet taken
    std::size_t m_waitingFor = SIZE_MAX;  // the result the loading thread waits for
    int m_idleWorkers = 0;                // workers waiting for room
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace kalvo
