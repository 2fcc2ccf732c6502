#include "display/time_ticks.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kalvo {

namespace {

constexpr double kMinimumLabelPixels = 110.0;

// Label steps in seconds: 1-2-5 below a minute, then the steps of a clock and a calendar.
double labelStep(double minimumSeconds) {
    static constexpr std::array<double, 16> clock{1,   2,    5,    10,   20,   60,    120,   300,
                                                  600, 1200, 1800, 3600, 7200, 10800, 21600, 43200};
    if (minimumSeconds < 1.0) {
        const double decade = std::pow(10.0, std::floor(std::log10(minimumSeconds)));
        for (const double m : {1.0, 2.0, 5.0, 10.0})
            if (m * decade >= minimumSeconds * (1 - 1e-12))
                return m * decade;
    }
    for (const double s : clock)
        if (s >= minimumSeconds)
            return s;
    const double days = std::ceil(minimumSeconds / 86400.0);
    for (const double d : {1.0, 2.0, 5.0, 7.0, 14.0, 28.0})
        if (d >= days)
            return d * 86400.0;
    return std::ceil(days / 28.0) * 28.0 * 86400.0;
}

// Decimals that a label of this step needs (0 for whole seconds and above).
int decimalsOf(double step) {
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return decimals;
}

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

TimeTicks timeTicks(const DateTime& reference, double from, double to, double secondsPerPixel,
                    TimeAxisForm form) {
    TimeTicks result;
    if (!(to > from) || !(secondsPerPixel > 0.0) || !std::isfinite(from) || !std::isfinite(to))
        return result;
    const double step = labelStep(kMinimumLabelPixels * secondsPerPixel);
    result.step = step;
    const double half = step / 2.0;
    // Ticks at whole multiples of the step in absolute time: for steps of a second or more the
    // reference's own seconds shift the grid, below a second the reference is a whole second.
    const int64_t referenceSeconds = reference.secondsSinceEpoch();
    const double offset =
        step >= 1.0 ? static_cast<double>(referenceSeconds % static_cast<int64_t>(step)) : 0.0;
    const int decimals = decimalsOf(step);
    std::string lastDate;
    const double first = std::floor((from + offset) / half) * half - offset;
    for (int64_t k = 0;; ++k) {
        const double t = first + static_cast<double>(k) * half;
        if (t > to + 1e-9 * step)
            break;
        if (t < from - 1e-9 * step)
            continue;
        TimeTick tick;
        tick.seconds = t;
        const double onGrid = (t + offset) / step;
        tick.labelled = std::fabs(onGrid - std::round(onGrid)) < 1e-6;
        if (tick.labelled) {
            if (form == TimeAxisForm::SecondsAfterReference) {
                tick.label = fixed(t, decimals);
            } else {
                const double whole = std::floor(t + 1e-9);
                const DateTime at = reference.addSeconds(static_cast<int64_t>(whole));
                const DateTimeParts p = at.parts();
                std::string text = twoDigits(p.hour) + ":" + twoDigits(p.minute);
                if (step < 60.0)
                    text += ":" + twoDigits(p.second);
                if (decimals > 0) {
                    const std::string fraction = fixed(t - whole, decimals);
                    text += fraction.substr(fraction.find('.'));
                }
                const std::string date =
                    std::to_string(p.year) + "-" + twoDigits(p.month) + "-" + twoDigits(p.day);
                if (step >= 86400.0)
                    text = date;
                else if (date != lastDate)
                    text = date + " " + text;
                lastDate = date;
                tick.label = text;
            }
        }
        result.ticks.push_back(std::move(tick));
    }
    return result;
}

}  // namespace kalvo
