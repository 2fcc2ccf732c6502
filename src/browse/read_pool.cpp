#include "browse/read_pool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <span>
#include <string_view>

namespace kalvo {

namespace {

constexpr int kMaxReadThreads = 8;
// How far the workers run ahead of the loading thread, at most: in files and in sample bytes
// read but not yet taken. It bounds what a load that ends early has read for nothing; the
// workers wake again when half of it has been taken, not for every file.
constexpr std::size_t kFilesAhead = 1024;
constexpr int64_t kBytesAhead = int64_t{512} << 20;

}  // namespace

PreparedTrace prepareTrace(const std::string& path, bool removeGaps) {
    PreparedTrace prepared;
    MinMaxPyramid::Builder pyramid;
    prepared.read = readSacFile(path, removeGaps,
                                [&pyramid](std::span<const float> part) { pyramid.append(part); });
    const SampleArray& samples = prepared.read.samples;
    if (samples.empty() || pyramid.count() != samples.size())
        return prepared;
    try {
        prepared.pyramid = std::make_shared<const MinMaxPyramid>(pyramid.finish(samples));
    } catch (...) {
        prepared.failure = std::current_exception();
    }
    return prepared;
}

int readThreadCount() {
    if (const char* text = std::getenv(kReadThreadsVariable)) {
        const std::string_view value(text);
        int count = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (error == std::errc{} && end == value.data() + value.size() && count >= 1)
            return std::min(count, kMaxReadThreads);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(machine), 1, kMaxReadThreads);
}

TraceReadPool::TraceReadPool(std::vector<std::string> paths, bool removeGaps, int threads)
    : m_paths(std::move(paths)), m_removeGaps(removeGaps), m_results(m_paths.size()) {
    // One file, or one thread, gains nothing from running ahead.
    const std::size_t wanted =
        m_paths.size() < 2 || threads < 2
            ? 0
            : std::min<std::size_t>(static_cast<std::size_t>(threads), m_paths.size());
    m_workers.reserve(wanted);
    for (std::size_t t = 0; t < wanted; ++t)
        m_workers.emplace_back([this] { work(); });
}

TraceReadPool::~TraceReadPool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

bool TraceReadPool::hasRoom() const {
    return m_next < m_taken + kFilesAhead && m_bytesAhead < kBytesAhead;
}

void TraceReadPool::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_stopping && m_next < m_paths.size() && !hasRoom()) {
            ++m_idleWorkers;
            m_room.wait(lock, [this] { return m_stopping || hasRoom(); });
            --m_idleWorkers;
        }
        if (m_stopping || m_next >= m_paths.size())
            return;
        const std::size_t index = m_next++;
        lock.unlock();
        PreparedTrace prepared = prepareTrace(m_paths[index], m_removeGaps);
        const int64_t bytes = int64_t{prepared.read.samples.size()} * 4;
        lock.lock();
        if (m_stopping)
            return;
        m_results[index] = std::move(prepared);
        m_bytesAhead += bytes;
        if (m_waitingFor == index)
            m_ready.notify_one();
    }
}

PreparedTrace TraceReadPool::take(std::size_t index) {
    if (index >= m_paths.size())
        throw std::out_of_range("no file " + std::to_string(index) + " in this load");
    if (m_workers.empty())
        return prepareTrace(m_paths[index], m_removeGaps);
    std::unique_lock lock(m_mutex);
    if (m_next <= index && !m_results[index]) {
        // No worker has started on it yet: read it here rather than wait.
        m_next = std::max(m_next, index + 1);
        lock.unlock();
        PreparedTrace prepared = prepareTrace(m_paths[index], m_removeGaps);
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
    const bool wake =
        m_idleWorkers > 0 && m_next < m_taken + kFilesAhead / 2 && m_bytesAhead < kBytesAhead / 2;
    lock.unlock();
    if (wake)
        m_room.notify_all();
    return prepared;
}

}  // namespace kalvo
