#pragma once

#include <string>
#include <vector>

#include "signal/calendar.h"
#include "tools/trace_picture.h"

namespace kalvo {

/// One tick of a picture's time axis.
struct TimeTick {
    double seconds = 0.0;  ///< after the reference time
    bool labelled = false;
    std::string label;
};

struct TimeTicks {
    double step = 0.0;  ///< seconds between labelled ticks
    std::vector<TimeTick> ticks;
};

/// The ticks of a time axis over from..to (seconds after `reference`) at `secondsPerPixel`:
/// labelled ticks 1-2-5 x 10^n s apart up to 20 s, then minutes, hours and days, at least about 110
/// pixels apart, each with an unlabelled tick half-way. UTC labels show the time of day to the
/// step's precision, with the date on the first label and wherever it changes; seconds labels
/// show the seconds after the reference time.
TimeTicks timeTicks(const DateTime& reference, double from, double to, double secondsPerPixel,
                    TimeAxisForm form);

}  // namespace kalvo
