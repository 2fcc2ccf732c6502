#pragma once

#include <cstdint>

namespace kalvo {

/// Which labels the time axis of the trace rows carries.
enum class TimeAxisMode {
    Seconds,  ///< seconds after the reference time, up to 15000 s (the axis of old)
    Utc,      ///< UTC date and time, at every zoom
};

/// Selection or zoom window in seconds on the common time axis; (0, 0) means none. The zoom and
/// shift buttons and the selection keep it in whole seconds; the wheel zooms it about any time.
struct TraceWindowRecord {
    double start = 0.0;
    double end = 0.0;
};

/// How one trace is shown: its window on the common time axis, its gain, and whether it is
/// drawn through its window (zoomed) or in full.
struct TraceView {
    TraceWindowRecord window;
    float gain = 1.0f;
    bool zoomed = false;
};

}  // namespace kalvo
