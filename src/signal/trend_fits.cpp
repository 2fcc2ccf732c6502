/*
 * Fits trend lines ahead of need on one background thread, and lets a caller that comes early do
 * the fit itself. request puts a shared entry in the queue, work takes entries in order, and take
 * returns the entry's result. Whichever side moves the entry from Queued to Fitting does the work,
 * so it is fitted once and the other side waits for Done.
 */
#include "signal/trend_fits.h"

#include <optional>
#include <utility>

namespace kalvo {

// The mutex guards state and result; samples and npts are set before the entry is queued and only
// read afterwards.
struct TrendFit::Entry {
    SampleArray samples;
    int32_t npts = 0;
    std::mutex mutex;
    std::condition_variable done;
    enum class State { Queued, Fitting, Done } state = State::Queued;
    std::shared_ptr<const DetrendedSamples> result;

    static std::shared_ptr<const DetrendedSamples> fit(const SampleArray& samples, int32_t npts) {
        std::optional<DetrendedSamples> d = detrendSamples(samples, npts);
        return d ? std::make_shared<const DetrendedSamples>(std::move(*d)) : nullptr;
    }

    // Fits the samples unless another thread has begun to; true when this one did.
    bool fitIfQueued() {
        {
            std::lock_guard lock(mutex);
            if (state != State::Queued)
                return false;
            state = State::Fitting;
        }
        // Fitted without the lock, since it can take long. A failed fit stores null and still
        // becomes Done, so waiting threads wake up.
        std::shared_ptr<const DetrendedSamples> fitted = fit(samples, npts);
        {
            std::lock_guard lock(mutex);
            result = std::move(fitted);
            state = State::Done;
        }
        done.notify_all();
        return true;
    }
};

std::shared_ptr<const DetrendedSamples> TrendFit::take(const SampleArray& samples,
                                                       int32_t npts) const {
    // A fit asked for with other samples or another count can't be used, so the line is fitted on
    // the spot and the entry stays as it is.
    if (!m_entry || m_entry->npts != npts || !m_entry->samples.sharesWith(samples) ||
        m_entry->samples.size() != samples.size())
        return Entry::fit(samples, npts);
    // Needed before its turn: made here.
    m_entry->fitIfQueued();
    std::unique_lock lock(m_entry->mutex);
    m_entry->done.wait(lock, [&] { return m_entry->state == Entry::State::Done; });
    return m_entry->result;
}

TrendFits::~TrendFits() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that the worker can't miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

TrendFit TrendFits::request(const SampleArray& samples, int32_t npts) {
    TrendFit fit;
    if (samples.empty())
        return fit;
    fit.m_entry = std::make_shared<TrendFit::Entry>();
    fit.m_entry->samples = samples;
    fit.m_entry->npts = npts;
    // Null, without an exception, when this object is not owned by a shared_ptr.
    fit.m_fits = weak_from_this().lock();
    {
        std::lock_guard lock(m_mutex);
        // The entry stays Queued, and take will fit it.
        if (m_stopping)
            return fit;
        // The queue holds a weak reference, so dropping the TrendFit also drops the samples.
        m_queue.push_back(fit.m_entry);
        // The thread starts with the first request; the mutex keeps two requests from both
        // starting one.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
    }
    m_wake.notify_one();
    return fit;
}

void TrendFits::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        // The strong reference keeps the entry alive through the fit even if its holder lets go.
        const std::shared_ptr<TrendFit::Entry> entry = m_queue.front().lock();
        m_queue.pop_front();
        if (!entry)
            continue;  // its trace is gone
        // Released so that request and the destructor are not held up by a long fit.
        lock.unlock();
        entry->fitIfQueued();
        lock.lock();
    }
}

}  // namespace kalvo
