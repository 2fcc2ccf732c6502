#include "display/time_ticks.h"

#include <cmath>
#include <cstdio>

#include "display/utc_axis.h"

namespace kalvo {

namespace {

std::string secondsLabel(double seconds, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
    return text;
}

}  // namespace

TimeTicks timeTicks(const DateTime& reference, double from, double to, TimeAxisForm form,
                    const std::function<double(const std::string&)>& textWidth) {
    UtcAxisInputs in;
    // Seconds labels fall on whole steps after the reference time; UTC labels on whole steps
    // of the day.
    in.referenceSeconds = form == TimeAxisForm::Utc ? reference.secondsSinceEpoch() : int64_t{0};
    in.left = from;
    in.right = to;
    std::function<double(const std::string&)> width = textWidth;
    if (form == TimeAxisForm::SecondsAfterReference) {
        // Seconds labels are at most as wide as the step's time of day; a date label (the
        // widest) is what the first one of a day would be.
        width = [&](const std::string& text) { return textWidth(text + "0"); };
    }
    in.textWidth = width;
    const UtcAxis axis = utcAxis(in);
    TimeTicks result;
    if (form == TimeAxisForm::Utc)
        result.leftDate = axis.leftDate;
    for (const UtcTick& tick : axis.ticks) {
        TimeTick t;
        t.seconds = tick.x;
        if (form == TimeAxisForm::Utc) {
            t.label = tick.label;
        } else {
            const int decimals =
                axis.step.label == UtcTickStep::Label::Fraction ? axis.step.decimals : 0;
            t.label = secondsLabel(tick.x, decimals);
        }
        result.ticks.push_back(std::move(t));
    }
    return result;
}

}  // namespace kalvo
