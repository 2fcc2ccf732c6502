#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kalvo {

/// Makes the items 0 .. count - 1 of a list on worker threads, in list order and a bounded
/// distance ahead of the thread that takes them, which takes them in the same order. Items
/// that `ahead` rules out are made by take() on the caller's thread, when their turn comes.
/// With fewer than two threads nothing runs ahead.
template <class T>
class OrderedPool {
  public:
    OrderedPool(std::size_t count, std::function<T(std::size_t)> make, int threads,
                std::size_t window, std::function<bool(std::size_t)> ahead = {})
        : m_make(std::move(make)),
          m_ahead(std::move(ahead)),
          m_count(count),
          m_window(std::max<std::size_t>(window, 1)),
          m_results(count),
          m_skipped(count, false) {
        const std::size_t wanted =
            count < 2 || threads < 2
                ? 0
                : std::min<std::size_t>(static_cast<std::size_t>(threads), count);
        m_workers.reserve(wanted);
        for (std::size_t t = 0; t < wanted; ++t)
            m_workers.emplace_back([this] { work(); });
    }
    ~OrderedPool() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_room.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    /// Item `index`; waits for it. Indices go up by one from 0.
    T take(std::size_t index) {
        if (index >= m_count)
            throw std::out_of_range("no item " + std::to_string(index));
        if (m_workers.empty())
            return m_make(index);
        std::unique_lock lock(m_mutex);
        m_taken = index + 1;
        if (m_next <= index) {
            // No worker has started on it: make it here rather than wait.
            m_next = index + 1;
            lock.unlock();
            m_room.notify_all();
            return m_make(index);
        }
        if (!m_results[index]) {
            if (m_skipped[index]) {
                lock.unlock();
                return m_make(index);
            }
            m_waitingFor = index;
            m_ready.wait(lock, [&] { return m_results[index].has_value() || m_skipped[index]; });
            m_waitingFor = SIZE_MAX;
            if (!m_results[index]) {
                lock.unlock();
                return m_make(index);
            }
        }
        T item = std::move(*m_results[index]);
        m_results[index].reset();
        const bool wake = m_idle > 0 && m_next < m_taken + m_window / 2 + 1;
        lock.unlock();
        if (wake)
            m_room.notify_all();
        return item;
    }

  private:
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_stopping && m_next < m_count && m_next >= m_taken + m_window) {
                ++m_idle;
                m_room.wait(lock, [this] {
                    return m_stopping || m_next >= m_count || m_next < m_taken + m_window;
                });
                --m_idle;
            }
            if (m_stopping || m_next >= m_count)
                return;
            const std::size_t index = m_next++;
            if (m_ahead && !m_ahead(index)) {
                // Left for the taking thread, in its turn.
                m_skipped[index] = true;
                if (m_waitingFor == index)
                    m_ready.notify_one();
                continue;
            }
            lock.unlock();
            T item = m_make(index);
            lock.lock();
            if (m_stopping)
                return;
            m_results[index] = std::move(item);
            if (m_waitingFor == index)
                m_ready.notify_one();
        }
    }

    const std::function<T(std::size_t)> m_make;
    const std::function<bool(std::size_t)> m_ahead;
    const std::size_t m_count;
    const std::size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::vector<std::optional<T>> m_results;
    std::vector<bool> m_skipped;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    std::size_t m_waitingFor = SIZE_MAX;
    int m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace kalvo
