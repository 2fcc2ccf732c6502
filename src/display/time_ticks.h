#pragma once

#include <functional>
#include <string>
#include <vector>

#include "signal/calendar.h"
#include "tools/trace_picture.h"

namespace kalvo {

/// One labelled tick of a picture's time axis.
struct TimeTick {
    double seconds = 0.0;  ///< after the reference time
    std::string label;
};

struct TimeTicks {
    std::vector<TimeTick> ticks;
    /// UTC: the date at the left edge ("yyyy-mm-dd"), shown beside the axis; a day that
    /// begins in the view has a date tick of its own. Empty for seconds labels.
    std::string leftDate;
};

/// The labelled ticks of a picture's time axis over from..to (seconds after `reference`), on
/// the steps of the rows' UTC axis: UTC labels are those of the rows; seconds labels count
/// the seconds after the reference time on the same steps, at every zoom. `textWidth` gives
/// a label's width in seconds of the view.
TimeTicks timeTicks(const DateTime& reference, double from, double to, TimeAxisForm form,
                    const std::function<double(const std::string&)>& textWidth);

}  // namespace kalvo
