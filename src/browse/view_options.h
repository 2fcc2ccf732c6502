#pragma once

#include "trace/trace_view.h"

namespace kalvo {

/// The window's display choices that the browse and display code follow. Each is an option
/// of the window, remembered between runs, or given at start (`--time-axis`, `--together`,
/// `--read-only`); the defaults are the window's behaviour without them.
struct ViewOptions {
    TimeAxisMode timeAxis = TimeAxisMode::Seconds;
    /// Zoom, shift and reset act on every trace with one window on the common axis.
    bool together = false;
    /// Browsing lists and loads folders without rewriting any file.
    bool readOnly = false;
};

}  // namespace kalvo
