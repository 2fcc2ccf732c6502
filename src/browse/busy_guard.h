#pragma once

#include "browse/browse_view.h"

namespace kalvo {

/// The hourglass for the lifetime of the guard: on at construction, off at release() or at
/// destruction, whichever comes first, so every failure path restores the pointer too.
class BusyGuard {
  public:
    explicit BusyGuard(BrowseView& view) : m_view(view) { m_view.setBusy(true); }
    ~BusyGuard() {
        try {
            release();
        } catch (...) {
            // A view that fails to restore its pointer must not turn unwinding into a crash.
        }
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    /// Back to the default pointer now (once).
    void release() {
        if (m_on) {
            m_on = false;
            m_view.setBusy(false);
        }
    }

  private:
    BrowseView& m_view;
    bool m_on = true;
};

}  // namespace kalvo
