#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sac/sample_array.h"
#include "signal/statistics.h"

namespace kalvo {

/// The least-squares lines of loaded traces (detrendSamples), fitted ahead on a thread of their
/// own, so that the first vertical zoom in of a long trace need not fit it first. A fit asked
/// for and not yet made when it is needed is made on the thread that needs it.
class TrendFits {
  public:
    TrendFits() = default;
    /// Stops the thread; a fit under way is finished first.
    ~TrendFits();
    TrendFits(const TrendFits&) = delete;
    TrendFits& operator=(const TrendFits&) = delete;

    /// Fits `samples` over 1..npts ahead (keeps a share of them until clear()).
    void request(const SampleArray& samples, int32_t npts);

    /// detrendSamples(samples, npts): taken from the fits made ahead when it is there (waiting
    /// for one under way), made now otherwise. Null when it fails.
    std::shared_ptr<const DetrendedSamples> take(const SampleArray& samples, int32_t npts);

    /// Forgets every fit and every request (a fit under way is finished and dropped).
    void clear();

  private:
    struct Entry {
        SampleArray samples;
        int32_t npts = 0;
        enum class State { Queued, Fitting, Done } state = State::Queued;
        std::shared_ptr<const DetrendedSamples> result;
    };
    static std::shared_ptr<const DetrendedSamples> fit(const SampleArray& samples, int32_t npts);
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;  // a request came, or the thread stops
    std::condition_variable m_done;  // a fit is done
    std::vector<std::shared_ptr<Entry>> m_entries;
    std::deque<std::shared_ptr<Entry>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace kalvo
