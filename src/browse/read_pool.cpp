/*
 * Prepares the traces of a load on worker threads ahead of the thread that shows them. Each worker
 * claims the next index under m_mutex, reads without the lock and stores the result in that
 * index's slot, where take() collects it. A long SAC file is cut into stripes that go on a shared
 * queue, and whichever worker completes the last stripe finishes the trace. take() advances
 * m_taken and lowers m_bytesAhead, which gives workers that ran too far ahead room to go on. What
 * building a pyramid throws travels inside the result, since an exception leaving a worker would
 * end the program.
 */
#include "browse/read_pool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <span>
#include <string_view>

#include "mseed/mseed_reader.h"
#include "trace/mseed_trace.h"

namespace kalvo {

namespace {

constexpr int kMaxReadThreads = 8;
// How far the workers run ahead of the loading thread, at most: in files and in sample bytes
// read but not yet taken. It bounds what a load that ends early has read for nothing; the
// workers wake again when half of it has been taken, not for every file.
constexpr std::size_t kFilesAhead = 1024;
constexpr int64_t kBytesAhead = int64_t{512} << 20;

}  // namespace

namespace {

// The pyramid of a read's samples, built from the parts the read gave as it read them.
void finishPyramid(PreparedTrace& prepared, MinMaxPyramid::Builder& pyramid);

}  // namespace

PreparedTrace prepareTrace(const std::string& path, bool removeGaps) {
    PreparedTrace prepared;
    MinMaxPyramid::Builder pyramid;
    prepared.read = readSacFile(path, removeGaps,
                                [&pyramid](std::span<const float> part) { pyramid.append(part); });
    finishPyramid(prepared, pyramid);
    return prepared;
}

PreparedTrace prepareMseedTrace(const std::string& path, int32_t segment) {
    PreparedTrace prepared;
    ErrorLines lines;
    MseedFile file = readMseedFile(path, true, lines);
    // Done before the segment check, so a first segment that cannot be read still passes on what
    // the reader said.
    if (segment == 0)
        prepared.lines = std::move(lines.lines);
    if (segment < 0 || static_cast<std::size_t>(segment) >= file.traces.size()) {
        prepared.read.failure = "\"" + path + "\": miniSEED segment " +
                                std::to_string(segment + 1) + " could not be read again";
        return prepared;
    }
    const MseedTrace& trace = file.traces[static_cast<std::size_t>(segment)];
    ErrorLines statistics;
    prepared.read.header = mseedTraceHeader(trace, statistics);
    prepared.read.samples = trace.samples;
    if (trace.samples.size() != trace.sampleCount) {
        prepared.read.failure = "\"" + path + "\": more samples than a trace holds";
        prepared.read.samples.clear();
        return prepared;
    }
    try {
        prepared.pyramid = std::make_shared<const MinMaxPyramid>(prepared.read.samples);
    } catch (...) {
        prepared.failure = std::current_exception();
    }
    return prepared;
}

PreparedTrace TraceReadPool::prepareAt(std::size_t index) {
    if (index < m_segments.size() && m_segments[index] >= 0)
        return prepareMseedTrace(m_paths[index], m_segments[index]);
    return prepareTrace(m_paths[index], m_removeGaps);
}

PreparedTrace prepareTrace(SacReadPlan& plan, BinaryFile& file, bool removeGaps) {
    PreparedTrace prepared;
    MinMaxPyramid::Builder pyramid;
    prepared.read = readPlannedSacFile(
        plan, file, removeGaps, [&pyramid](std::span<const float> part) { pyramid.append(part); });
    finishPyramid(prepared, pyramid);
    return prepared;
}

namespace {

void finishPyramid(PreparedTrace& prepared, MinMaxPyramid::Builder& pyramid) {
    const SampleArray& samples = prepared.read.samples;
    // If the parts seen do not add up to the samples kept, the builder describes something else,
    // so the pyramid stays null; wholeTraceExtremes() then scans the samples instead.
    if (samples.empty() || pyramid.count() != samples.size())
        return;
    try {
        prepared.pyramid = std::make_shared<const MinMaxPyramid>(pyramid.finish(samples));
    } catch (...) {
        prepared.failure = std::current_exception();
    }
}

}  // namespace

int readThreadCount() {
    if (const char* text = std::getenv(kReadThreadsVariable)) {
        const std::string_view value(text);
        int count = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        // The whole text has to be a number: "4" gives 4 and "12" gives 8, while "4x", " 4" and
        // "0" fall through to the machine's count.
        if (error == std::errc{} && end == value.data() + value.size() && count >= 1)
            return std::min(count, kMaxReadThreads);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the number is unknown, which the clamp turns into
    // 1.
    return std::clamp(static_cast<int>(machine), 1, kMaxReadThreads);
}

TraceReadPool::TraceReadPool(std::vector<std::string> paths, bool removeGaps, int threads,
                             int64_t stripeValues, std::vector<int32_t> segments)
    : m_paths(std::move(paths)),
      m_segments(std::move(segments)),
      m_removeGaps(removeGaps),
      m_stripeValues(std::max<int64_t>(stripeValues, 1)),
      m_results(m_paths.size()) {
    // One file, or one thread, gains nothing from running ahead. The count is fixed before
    // any worker starts: the workers read it.
    const std::size_t wanted =
        m_paths.size() < 2 || threads < 2
            ? 0
            : std::min<std::size_t>(static_cast<std::size_t>(threads), m_paths.size());
    m_threads = wanted;
    m_workers.reserve(wanted);
    for (std::size_t t = 0; t < wanted; ++t)
        m_workers.emplace_back([this] { work(); });
}

TraceReadPool::~TraceReadPool() {
    {
        // The flag is set under the mutex so that a worker about to wait cannot miss the wake-up.
        // The lock is gone before join(), because the workers need it to leave.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

// The caller holds m_mutex. Only results already stored count towards the bytes, so files still
// being read can carry the total past kBytesAhead.
bool TraceReadPool::hasRoom() const {
    return m_next < m_taken + kFilesAhead && m_bytesAhead < kBytesAhead;
}

// A file whose values several workers read, a stripe each, in place in one buffer.
struct TraceReadPool::Striped {
    std::size_t index = 0;
    SacReadPlan plan;
    std::optional<BinaryFile> file;  // opened by the plan, read by the first stripe
    SampleArray samples;
    std::span<float> all;  // the samples' values, written a stripe per worker
    std::size_t stripes = 0;
    // Once the file is queued, nextStripe, done and failed are shared by the workers and change
    // only under m_mutex.
    std::size_t nextStripe = 0;
    std::size_t done = 0;
    bool failed = false;
};

void TraceReadPool::readStripe(Striped& f, std::size_t stripe) {
    const int64_t first = static_cast<int64_t>(stripe) * m_stripeValues;
    // The last stripe takes what is left: with 2,097,152 values a stripe, a file of 5,000,000 has
    // its third stripe start at 4,194,304 and hold 805,696.
    const int64_t count = std::min<int64_t>(m_stripeValues, f.plan.count - first);
    // Each stripe is its own part of the one buffer: no two threads write the same values.
    const std::span<float> part =
        f.all.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
    try {
        if (stripe == 0) {
            readSacValues(*f.file, f.plan, m_removeGaps, first, part);
            f.file->close();
        } else {
            // Each further stripe opens the file for itself, so that no two threads read through
            // one BinaryFile.
            BinaryFile file = BinaryFile::openRead(m_paths[f.index]);
            readSacValues(file, f.plan, m_removeGaps, first, part);
            file.close();
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        f.failed = true;
    }
}

PreparedTrace TraceReadPool::finishStriped(Striped& f) {
    // Needs no lock: this runs after the last stripe was counted under m_mutex, so no other worker
    // changes f any more.
    if (f.failed) {
        // Read again in one piece, so that the failure is reported as a plain read reports it.
        return prepareTrace(m_paths[f.index], m_removeGaps);
    }
    PreparedTrace prepared;
    f.plan.read.samples = std::move(f.samples);
    finishSacRead(f.plan);
    prepared.read = std::move(f.plan.read);
    try {
        // Stripes end in any order, so the pyramid is built from the complete buffer and not part
        // by part as in prepareTrace().
        prepared.pyramid = std::make_shared<const MinMaxPyramid>(prepared.read.samples);
    } catch (...) {
        prepared.failure = std::current_exception();
    }
    return prepared;
}

// Call with m_mutex held. The size is counted before the move, and take() subtracts the same
// amount.
void TraceReadPool::store(std::size_t index, PreparedTrace&& prepared) {
    m_bytesAhead += int64_t{prepared.read.samples.size()} * 4;
    m_results[index] = std::move(prepared);
    if (m_waitingFor == index)
        m_ready.notify_one();
}

void TraceReadPool::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Stripes of a file being read come first: the files are finished in list order.
        if (!m_striped.empty()) {
            const std::shared_ptr<Striped> f = m_striped.front();
            const std::size_t stripe = f->nextStripe++;
            // The file leaves the queue when its last stripe is handed out, not when that stripe
            // is read; f keeps it alive for the workers still on it.
            if (f->nextStripe == f->stripes)
                m_striped.pop_front();
            lock.unlock();
            readStripe(*f, stripe);
            lock.lock();
            // Exactly one worker sees the count reach stripes, and that one finishes the trace.
            if (++f->done < f->stripes)
                continue;
            lock.unlock();
            PreparedTrace prepared = finishStriped(*f);
            lock.lock();
            if (m_stopping)
                return;
            store(f->index, std::move(prepared));
            continue;
        }
        if (!m_stopping && m_next < m_paths.size() && !hasRoom()) {
            ++m_idleWorkers;
            // Waiting workers also wake for stripes, which need no room because their file has
            // been claimed already.
            m_room.wait(lock, [this] { return m_stopping || hasRoom() || !m_striped.empty(); });
            --m_idleWorkers;
            continue;
        }
        // A worker may leave although another file is still to be striped: the worker that queues
        // those stripes comes back to the queue for them itself.
        if (m_stopping || m_next >= m_paths.size())
            return;
        const std::size_t index = m_next++;
        lock.unlock();
        if (index < m_segments.size() && m_segments[index] >= 0) {
            PreparedTrace prepared = prepareAt(index);
            lock.lock();
            if (m_stopping)
                return;
            store(index, std::move(prepared));
            continue;
        }
        auto f = std::make_shared<Striped>();
        f->index = index;
        f->file = planSacRead(m_paths[index], f->plan);
        // At least two stripes are needed, because this worker keeps stripe 0 and the queue drops
        // a file only on handing out a later one.
        if (f->file && f->plan.count >= 2 * m_stripeValues && m_threads > 1) {
            bool allocated = true;
            try {
                f->samples = SampleArray::uninitialised(static_cast<int32_t>(f->plan.count));
                f->all = f->samples.mutableData();
            } catch (const std::exception&) {
                allocated = false;
            }
            if (allocated) {
                f->stripes =
                    static_cast<std::size_t>((f->plan.count + m_stripeValues - 1) / m_stripeValues);
                f->nextStripe = 1;
                lock.lock();
                m_striped.push_back(f);
                lock.unlock();
                m_room.notify_all();
                readStripe(*f, 0);
                lock.lock();
                if (++f->done < f->stripes)
                    continue;
                lock.unlock();
                PreparedTrace prepared = finishStriped(*f);
                lock.lock();
                if (m_stopping)
                    return;
                store(index, std::move(prepared));
                continue;
            }
        }
        // Short files are read in one piece as ever, from the file the plan opened.
        PreparedTrace prepared;
        // Without an open file there is nothing more to read, and plan.read already carries the
        // outcome.
        if (f->file)
            prepared = prepareTrace(f->plan, *f->file, m_removeGaps);
        else
            prepared.read = std::move(f->plan.read);
        f.reset();
        lock.lock();
        if (m_stopping)
            return;
        store(index, std::move(prepared));
    }
}

bool TraceReadPool::ready(std::size_t index) {
    if (m_workers.empty())
        return false;
    std::lock_guard lock(m_mutex);
    return index < m_results.size() && m_results[index].has_value();
}

// While workers run, take each index once and in rising order: a second call would wait for a
// result that nobody stores again.
PreparedTrace TraceReadPool::take(std::size_t index) {
    if (index >= m_paths.size())
        throw std::out_of_range("no file " + std::to_string(index) + " in this load");
    if (m_workers.empty())
        return prepareAt(index);
    std::unique_lock lock(m_mutex);
    if (m_next <= index && !m_results[index]) {
        // No worker has started on it yet: read it here rather than wait.
        m_next = std::max(m_next, index + 1);
        // m_next has moved past index under the lock, so no worker picks up the same file while it
        // is read here. This path adds nothing to m_bytesAhead.
        lock.unlock();
        PreparedTrace prepared = prepareAt(index);
        lock.lock();
        m_taken = std::max(m_taken, index + 1);
        return prepared;
    }
    if (!m_results[index]) {
        m_waitingFor = index;
        m_ready.wait(lock, [&] { return m_results[index].has_value(); });
        m_waitingFor = SIZE_MAX;
    }
    PreparedTrace prepared = std::move(*m_results[index]);
    m_results[index].reset();
    m_bytesAhead -= int64_t{prepared.read.samples.size()} * 4;
    m_taken = std::max(m_taken, index + 1);
    // Both limits must have fallen to under half. With 1024 files started, idle workers wake once
    // 513 are taken, as 1024 is below 513 + 512, provided less than 256 MiB of samples waits.
    const bool wake =
        m_idleWorkers > 0 && m_next < m_taken + kFilesAhead / 2 && m_bytesAhead < kBytesAhead / 2;
    lock.unlock();
    if (wake)
        m_room.notify_all();
    return prepared;
}

}  // namespace kalvo
