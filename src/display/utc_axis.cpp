/*
 * Lays out the ticks of a time axis in UTC and writes instants as text. Instants are 64-bit
 * microsecond counts from 1899-12-30, so ticks are stepped in integers and collect no rounding
 * error. The layout takes the first ladder step whose labels fit, then walks from the first
 * aligned instant in the view to its right edge. Each tick's label gives way to the date at
 * midnight, which both the width test and the status text have to allow for.
 */
#include "display/utc_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "signal/calendar.h"

namespace kalvo {

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
/// 1970-01-01 counted in days from DateTime's epoch, 1899-12-30.
constexpr int64_t kUnixEpochDay = 25'569;
/// Views are kept within +-10^5 years of the epoch, where microseconds fit 64 bits easily.
constexpr double kMicrosLimit = 3.0e18;

// Rounds towards minus infinity, where plain division rounds towards zero: one microsecond before
// the epoch falls on day -1, not day 0.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t floorMod(int64_t a, int64_t b) {
    return a - floorDiv(a, b) * b;
}

std::vector<UtcTickStep> makeSteps() {
    using Label = UtcTickStep::Label;
    std::vector<UtcTickStep> steps;
    int64_t decade = 1;
    // The decade grows as the decimals shrink, so each step is a whole number of its last shown
    // digit: 1, 2 and 5 us take six decimals, 100,000 to 500,000 us take one.
    for (int decimals = 6; decimals >= 1; --decimals, decade *= 10) {
        for (const int64_t m : {1, 2, 5})
            steps.push_back({m * decade, decimals, Label::Fraction});
    }
    for (const int64_t s : {1, 2, 5, 10, 20, 30})
        steps.push_back({s * kMicrosPerSecond, 0, Label::Seconds});
    for (const int64_t m : {1, 2, 5, 10, 15, 20, 30})
        steps.push_back({m * 60 * kMicrosPerSecond, 0, Label::Minutes});
    for (const int64_t h : {1, 2, 3, 6, 12})
        steps.push_back({h * 3600 * kMicrosPerSecond, 0, Label::Minutes});
    // Days up to about 270 years, so that a view of decades still has labels apart.
    for (const int64_t d :
         {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000})
        steps.push_back({d * kMicrosPerDay, 0, Label::Date});
    return steps;
}

/// A text of the width of every label of this step.
std::string widestLabel(const UtcTickStep& step) {
    switch (step.label) {
        case UtcTickStep::Label::Fraction:
            return "00:00:00." + std::string(static_cast<std::size_t>(step.decimals), '0');
        case UtcTickStep::Label::Seconds:
            return "00:00:00";
        case UtcTickStep::Label::Minutes:
            return "00:00";
        case UtcTickStep::Label::Date:
            break;
    }
    return "0000-00-00";
}

}  // namespace

const std::vector<UtcTickStep>& utcTickSteps() {
    static const std::vector<UtcTickStep> steps = makeSteps();
    return steps;
}

std::string utcDate(int64_t micros) {
    const int64_t day = floorDiv(micros, kMicrosPerDay);
    const DateTimeParts p = DateTime::fromSeconds(day * 86'400).parts();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(p.year),
                  static_cast<int>(p.month), static_cast<int>(p.day));
    return buffer;
}

std::string utcLabel(int64_t micros, const UtcTickStep& step) {
    const int64_t ofDay = floorMod(micros, kMicrosPerDay);
    if (step.label == UtcTickStep::Label::Date || ofDay == 0)
        return utcDate(micros);
    const int64_t seconds = ofDay / kMicrosPerSecond;
    char buffer[48];
    const int h = static_cast<int>(seconds / 3600);
    const int m = static_cast<int>(seconds / 60 % 60);
    const int s = static_cast<int>(seconds % 60);
    if (step.label == UtcTickStep::Label::Minutes) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", h, m);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
    std::string text = buffer;
    if (step.label == UtcTickStep::Label::Fraction) {
        // Padding to six digits before cutting keeps leading zeros: 20,000 us becomes "020000",
        // and two decimals give "02". The rest is cut off, not rounded.
        std::snprintf(buffer, sizeof buffer, "%06lld",
                      static_cast<long long>(ofDay % kMicrosPerSecond));
        text += '.';
        text.append(buffer, static_cast<std::size_t>(step.decimals));
    }
    return text;
}

std::string utcText(int64_t referenceSeconds, double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) * 1000.0 > kMicrosLimit / 1000.0)
        return {};
    // Rounding to milliseconds comes before the split into date and time, so 59.9996 s carries
    // into the next minute.
    const int64_t millis = referenceSeconds * 1000 + std::llround(seconds * 1000.0);
    const int64_t micros = millis * 1000;
    static const UtcTickStep milliseconds{1000, 3, UtcTickStep::Label::Fraction};
    std::string time = utcLabel(micros, milliseconds);
    // At midnight the label is the date, which would otherwise appear twice.
    if (floorMod(micros, kMicrosPerDay) == 0)
        time = "00:00:00.000";
    return utcDate(micros) + " " + time;
}

UtcAxis utcAxis(const UtcAxisInputs& in) {
    UtcAxis axis;
    const std::vector<UtcTickStep>& steps = utcTickSteps();
    axis.step = steps.back();
    const double span = in.right - in.left;
    if (!std::isfinite(in.left) || !std::isfinite(in.right) || !(span > 0.0))
        return axis;
    const double reference = static_cast<double>(in.referenceSeconds) * kMicrosPerSecond;
    // Tested in floating point, before the conversions to 64-bit integers below, which are
    // undefined for values out of range.
    if (std::fabs(reference + in.left * 1e6) > kMicrosLimit ||
        std::fabs(reference + in.right * 1e6) > kMicrosLimit)
        return axis;

    const double dateWidth = in.textWidth ? in.textWidth("0000-00-00") : 0.0;
    for (const UtcTickStep& step : steps) {
        const double seconds = static_cast<double>(step.micros) / kMicrosPerSecond;
        const double labelWidth =
            in.textWidth ? std::max(in.textWidth(widestLabel(step)), dateWidth) : 0.0;
        // With a date 30 s wide and narrower time labels, a step needs 45 s: 30 s fails and 60 s
        // is taken. If no step passes, the largest one stays.
        if (seconds >= 1.5 * labelWidth && span / seconds <= kMaxUtcTicks) {
            axis.step = step;
            break;
        }
    }

    const int64_t refMicros = in.referenceSeconds * kMicrosPerSecond;
    const int64_t leftMicros = refMicros + static_cast<int64_t>(std::floor(in.left * 1e6));
    const int64_t rightMicros = refMicros + static_cast<int64_t>(std::ceil(in.right * 1e6));
    axis.leftDate = utcDate(leftMicros);
    // Steps of days count from 1970-01-01, all others from midnight (each divides a day).
    const int64_t origin =
        axis.step.label == UtcTickStep::Label::Date ? kUnixEpochDay * kMicrosPerDay : 0;
    const int64_t step = axis.step.micros;
    // The first multiple of the step at or after the left edge. With 10 s steps, 23 s gives 30 s;
    // the -1 lets an edge at exactly 20 s keep its own tick.
    int64_t t = origin + (floorDiv(leftMicros - origin - 1, step) + 1) * step;
    // The count also bounds the loop when the fallback step is in use.
    for (int n = 0; t <= rightMicros && n <= kMaxUtcTicks; t += step, ++n) {
        UtcTick tick;
        // Subtracting as integers first keeps the microseconds exact for instants far from the
        // epoch.
        tick.x = static_cast<double>(t - refMicros) / kMicrosPerSecond;
        tick.label = utcLabel(t, axis.step);
        tick.date = axis.step.label == UtcTickStep::Label::Date || floorMod(t, kMicrosPerDay) == 0;
        axis.ticks.push_back(std::move(tick));
    }
    return axis;
}

}  // namespace kalvo
