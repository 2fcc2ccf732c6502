#pragma once

#include "browse/browse_events.h"

namespace kalvo {

/// The hourglass for the lifetime of the guard: on at construction, off at release() or at
/// destruction, whichever comes first, so every failure path restores the pointer too.
class BusyGuard {
  public:
    explicit BusyGuard(BrowseEvents& events) : m_events(events) { m_events.busy(true); }
    ~BusyGuard() {
        try {
            release();
        } catch (...) {
            // A listener that fails to restore its pointer must not turn unwinding into a crash.
        }
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    /// Back to the default pointer now (once).
    void release() {
        if (m_on) {
            m_on = false;
            m_events.busy(false);
        }
    }

  private:
    BrowseEvents& m_events;
    bool m_on = true;
};

}  // namespace kalvo
