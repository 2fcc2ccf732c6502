#include "signal/trend_fits.h"

#include <algorithm>

namespace kalvo {

TrendFits::~TrendFits() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<const DetrendedSamples> TrendFits::fit(const SampleArray& samples, int32_t npts) {
    std::optional<DetrendedSamples> d = detrendSamples(samples, npts);
    return d ? std::make_shared<const DetrendedSamples>(std::move(*d)) : nullptr;
}

void TrendFits::request(const SampleArray& samples, int32_t npts) {
    if (samples.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        auto entry = std::make_shared<Entry>();
        entry->samples = samples;
        entry->npts = npts;
        m_entries.push_back(entry);
        m_queue.push_back(std::move(entry));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
    }
    m_wake.notify_one();
}

std::shared_ptr<const DetrendedSamples> TrendFits::take(const SampleArray& samples, int32_t npts) {
    std::unique_lock lock(m_mutex);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        return e->npts == npts && e->samples.sharesWith(samples) &&
               e->samples.size() == samples.size();
    });
    if (found == m_entries.end()) {
        lock.unlock();
        return fit(samples, npts);
    }
    const std::shared_ptr<Entry> entry = *found;
    if (entry->state == Entry::State::Queued) {
        // Needed before its turn: made here.
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), entry));
        entry->state = Entry::State::Fitting;
        lock.unlock();
        std::shared_ptr<const DetrendedSamples> result = fit(entry->samples, npts);
        lock.lock();
        entry->result = result;
        entry->state = Entry::State::Done;
        return result;
    }
    m_done.wait(lock, [&] { return entry->state == Entry::State::Done; });
    return entry->result;
}

void TrendFits::clear() {
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_entries.clear();
}

void TrendFits::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const std::shared_ptr<Entry> entry = m_queue.front();
        m_queue.pop_front();
        entry->state = Entry::State::Fitting;
        lock.unlock();
        std::shared_ptr<const DetrendedSamples> result = fit(entry->samples, entry->npts);
        lock.lock();
        entry->result = std::move(result);
        entry->state = Entry::State::Done;
        m_done.notify_all();
    }
}

}  // namespace kalvo
