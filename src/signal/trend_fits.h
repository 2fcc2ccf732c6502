#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "sac/sample_array.h"
#include "signal/statistics.h"

namespace kalvo {

class TrendFits;

/// The least-squares line (detrendSamples) of one trace's samples, asked for ahead: fitted on
/// the thread of a TrendFits, or by take() when it is needed before its turn. A fit that was
/// never asked for (the default) is made when taken.
class TrendFit {
  public:
    TrendFit() = default;

    /// detrendSamples(samples, npts): the fit asked for when it is of these very samples
    /// (waiting for it while it is under way), made now otherwise. Null when it fails.
    std::shared_ptr<const DetrendedSamples> take(const SampleArray& samples, int32_t npts) const;

  private:
    friend class TrendFits;
    struct Entry;
    std::shared_ptr<Entry> m_entry;
    // The thread fitting it ahead, kept while the fit is held (never held by that thread).
    std::shared_ptr<TrendFits> m_fits;
};

/// A thread that fits the lines of loaded traces ahead, so that the first vertical zoom in of a
/// long trace need not fit it first. The fits belong to whoever holds their TrendFit: one that
/// nobody holds any more is not fitted, and its samples are not kept. Made with make_shared,
/// it lives while any fit asked of it is held, and stops with the last one.
class TrendFits : public std::enable_shared_from_this<TrendFits> {
  public:
    TrendFits() = default;
    /// Stops the thread; a fit under way is finished first, the others are left to take().
    ~TrendFits();
    TrendFits(const TrendFits&) = delete;
    TrendFits& operator=(const TrendFits&) = delete;

    /// Asks for the fit of `samples` over 1..npts (the fit keeps a share of them). Nothing is
    /// fitted ahead for empty samples.
    TrendFit request(const SampleArray& samples, int32_t npts);

  private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;  // a request came, or the thread stops
    std::deque<std::weak_ptr<TrendFit::Entry>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace kalvo
