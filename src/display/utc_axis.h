#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalvo {

/// One step of the UTC axis's tick ladder: 1-2-5 x 10^n seconds up to 20 s, then 30 s, minutes,
/// hours and days. Counted in microseconds so that every tick is an exact instant.
struct UtcTickStep {
    int64_t micros = 0;
    /// Decimals of the seconds shown in a label (0 for whole seconds).
    int decimals = 0;
    enum class Label { Fraction, Seconds, Minutes, Date } label = Label::Seconds;
};

/// The ladder, smallest step first (1 us .. 100,000 days).
const std::vector<UtcTickStep>& utcTickSteps();

/// A tick of the UTC axis, at `x` seconds on the common axis.
struct UtcTick {
    double x = 0.0;
    /// The label: the time of day in the step's precision ("10:03:20", "10:03:20.25",
    /// "10:03"), or the date ("2024-04-10") where the day begins and for steps of days.
    std::string label;
    /// True where the label is a date.
    bool date = false;
};

/// Ticks of a view from `left` to `right` seconds after the reference time.
struct UtcAxis {
    UtcTickStep step;
    std::vector<UtcTick> ticks;
    /// The date at the view's left edge, "yyyy-mm-dd": the date of every tick that does not
    /// show its own until the next date tick.
    std::string leftDate;
};

/// What the axis is laid out from. Lengths are in the user units of the surface (seconds).
struct UtcAxisInputs {
    /// The reference time (the zero of the common axis), whole seconds since
    /// 1899-12-30 00:00:00 as DateTime counts them.
    int64_t referenceSeconds = 0;
    double left = 0.0;
    double right = 0.0;
    /// Width of a text at the label font, in seconds of the view.
    std::function<double(const std::string&)> textWidth;
};

/// At most this many ticks per view, whatever the label widths say.
inline constexpr int kMaxUtcTicks = 400;

/// The smallest step of the ladder whose ticks lie at least one and a half label widths apart
/// (so labels never touch) and that gives at most kMaxUtcTicks ticks; then every tick from
/// `left` to `right`, aligned to the UTC day (a tick at 00:00:00 when the view holds one;
/// steps of days count from 1970-01-01). An empty view, or one with edges that are not
/// finite, has no ticks.
UtcAxis utcAxis(const UtcAxisInputs& in);

/// The label of an instant in a step's precision: "hh:nn:ss" and its decimals, "hh:nn", or
/// the date "yyyy-mm-dd"; the date stands in for the time of day 00:00:00.
/// `micros` counts microseconds since 1899-12-30 00:00:00.
std::string utcLabel(int64_t micros, const UtcTickStep& step);

/// The date of an instant, "yyyy-mm-dd".
std::string utcDate(int64_t micros);

/// The text of an instant with milliseconds, "yyyy-mm-dd hh:nn:ss.fff" (the status bar's
/// time under the pointer). `seconds` is after the reference time.
std::string utcText(int64_t referenceSeconds, double seconds);

}  // namespace kalvo
