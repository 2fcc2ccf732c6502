#include "browse/read_pool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <span>
#include <string_view>

namespace kalvo {

namespace {

constexpr int kMaxReadThreads = 8;
constexpr std::size_t kFilesAhead = 64;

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
    : m_paths(std::move(paths)),
      m_removeGaps(removeGaps),
      m_window(kFilesAhead),
      m_results(m_paths.size()) {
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

void TraceReadPool::work() {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [this] {
                return m_stopping || m_next >= m_paths.size() || m_next < m_taken + m_window;
            });
            if (m_stopping || m_next >= m_paths.size())
                return;
            index = m_next++;
        }
        PreparedTrace prepared = prepareTrace(m_paths[index], m_removeGaps);
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_results[index] = std::move(prepared);
        }
        m_ready.notify_all();
    }
}

PreparedTrace TraceReadPool::take(std::size_t index) {
    if (index >= m_paths.size())
        throw std::out_of_range("no file " + std::to_string(index) + " in this load");
    if (m_workers.empty())
        return prepareTrace(m_paths[index], m_removeGaps);
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return m_results[index].has_value(); });
    PreparedTrace prepared = std::move(*m_results[index]);
    m_results[index].reset();
    m_taken = std::max(m_taken, index + 1);
    lock.unlock();
    m_room.notify_all();
    return prepared;
}

}  // namespace kalvo
