/*
 * Does the arithmetic between a trace's samples and its plot: which window is shown, its time and
 * amplitude ranges, the scale joining them, and the axis lines and labels. Nothing is painted
 * here; axisItems and utcAxisItems return lists of lines and texts in axis units, seconds across
 * and amplitude upwards, and share the code for the amplitude axis. clampWindow's result feeds
 * frameTime, whose frame plotScale combines with that of frameAmplitudes. Values that cannot be
 * plotted raise PlotFailure.
 */
#include "display/plot_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "display/utc_axis.h"
#include "signal/calendar.h"

namespace kalvo {

namespace {

// Checked before a double is cast to int32_t, since the cast is undefined outside that range. NaN
// fails both comparisons and is refused as well.
bool fitsInt32(double value) {
    return value >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           value <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

std::string numberText(double value) {
    char buffer[64];
    // to_chars without a format writes the shortest text that reads back as the same value,
    // whatever the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// With top above bottom the vertical factor is negative: 105 down to -5 over 220 pixels gives -2
// pixels per unit. Equal edges would divide by zero; plotScale refuses to produce such a scale.
ScaleMapping::ScaleMapping(double left, double top, double right, double bottom, int width,
                           int height)
    : m_left(left),
      m_top(top),
      m_right(right),
      m_bottom(bottom),
      m_width(width),
      m_height(height),
      m_sx(width / (right - left)),
      m_sy(height / (bottom - top)) {}

ScaleMapping ScaleMapping::pixels(int width, int height) {
    return ScaleMapping(0.0, 0.0, width, height, width, height);
}

double ScaleMapping::xUnitsPerPixel() const {
    // A surface without width gives 0 instead of a division by zero, so pixelToX then returns the
    // left edge.
    return m_width == 0 ? 0.0 : (m_right - m_left) / m_width;
}

double ScaleMapping::yUnitsPerPixel() const {
    return m_height == 0 ? 0.0 : (m_bottom - m_top) / m_height;
}

double ScaleMapping::pixelToX(double px) const {
    // Not limited to the surface: a pixel outside it gives a value beyond the edges.
    return m_left + px * xUnitsPerPixel();
}

double ScaleMapping::pixelToY(double py) const {
    return m_top + py * yUnitsPerPixel();
}

TimeWindow clampWindow(int32_t iBegin, int32_t iEnd) {
    // The start is raised to 1 and the end moved until it lies at least 5 after it: -3..2 becomes
    // 1..6. An end before the start is widened likewise. The end is not held to the trace's length
    // here; drawnEnd does that. The 64-bit sums keep extreme values from overflowing.
    TimeWindow w{iBegin < 1 ? 1 : iBegin, iEnd};
    if (int64_t{w.iEnd} - w.iBegin < 5) {
        const int64_t widened = int64_t{w.iBegin} + 5;
        if (widened > std::numeric_limits<int32_t>::max())
            throw PlotFailure("Overflow: the window end " + std::to_string(widened) +
                              " does not fit 32 bits");
        w.iEnd = static_cast<int32_t>(widened);
    }
    return w;
}

AmplitudeFrame frameAmplitudes(float minValue, float maxValue) {
    AmplitudeFrame f{minValue, maxValue, 0.0};
    // A constant trace would have a range of zero and no usable scale, so it gets 50 on either
    // side: a value of 3 is framed as -47..53 with a step of 5.
    if (f.yMin == f.yMax) {
        f.yMin = f.yMin - 50.0;
        f.yMax = f.yMax + 50.0;
    }
    const double range = std::fabs(f.yMax - f.yMin);
    f.yStep = range / 20.0;
    return f;
}

TimeFrame frameTime(TimeWindow window, int32_t npts, float delta, double offsetSeconds,
                    double timeAxisEnd, bool keepWindowStart) {
    // Written as a negated comparison so that NaN is caught too.
    if (!(delta > 0.0f) || !std::isfinite(delta))
        throw PlotFailure("Invalid sampling interval: delta " + numberText(delta) +
                          " is not a positive number of seconds");
    if (!std::isfinite(offsetSeconds))
        throw PlotFailure("Invalid start: " + numberText(offsetSeconds) + " s on the time axis");
    const double d = delta;
    TimeFrame f;
    f.iStart = 1;
    if (window.iBegin != 1) {
        f.xLeft = d * window.iBegin;
        // From the sample before the one at the window's left edge, so that the line runs in
        // from the edge.
        const double start = std::floor((f.xLeft - offsetSeconds) / d + 1e-9);
        // The 1e-9 absorbs rounding, so a quotient a hair under 21 still counts as 21. With delta
        // 0.5, iBegin 21 and no offset, xLeft is 10.5 and iStart 21, the sample recorded at 10.0
        // s.
        if (!fitsInt32(start))
            throw PlotFailure("Overflow: the first sample position " + numberText(start) +
                              " does not fit 32 bits");
        f.iStart = static_cast<int32_t>(start);
        // The quotient falls below 1 when the trace starts at or after the window's left edge;
        // drawing then begins with its first sample.
        if (f.iStart < 1)
            f.iStart = 1;
        // A window that begins before the trace: the view starts at 0, the trace at its start.
        if (f.xLeft < offsetSeconds && !keepWindowStart) {
            f.xLeft = 0.0;
            f.iStart = 1;
        }
    }
    // Every sample at the time it was recorded: sample iStart (vertex 1) one interval after
    // the flat lead-in's start.
    f.xStart = offsetSeconds + static_cast<double>(f.iStart - 2) * d;
    // A window ending at the last sample takes the caller's axis end. Other ends are counted from
    // the axis's zero, not from the trace's start.
    f.xRight = window.iEnd == npts ? timeAxisEnd : d * window.iEnd;
    return f;
}

bool isBlank(TimeWindow window, int32_t npts) {
    // Blank means that the window starts within the last five samples or after them: of 100
    // samples, 95 is still drawn and 96 is not.
    return int64_t{window.iBegin} > int64_t{npts} - 5;
}

int32_t drawnEnd(TimeWindow window, int32_t npts) {
    return window.iEnd > npts ? npts : window.iEnd;
}

PlotScale plotScale(const TimeFrame& time, const AmplitudeFrame& amplitude) {
    const double top = amplitude.yMax + amplitude.yStep;
    const double bottom = amplitude.yMin - amplitude.yStep;
    PlotScale s{time.xLeft, top, time.xRight, bottom};
    // NaN or infinite samples reach this point through the amplitude frame and are stopped here,
    // as are equal edges, which ScaleMapping would divide by.
    const bool finite = std::isfinite(s.left) && std::isfinite(s.top) && std::isfinite(s.right) &&
                        std::isfinite(s.bottom);
    if (!finite || s.left == s.right || s.top == s.bottom)
        throw PlotFailure("Invalid procedure call or argument: scale (" + numberText(s.left) +
                          ", " + numberText(s.top) + ")-(" + numberText(s.right) + ", " +
                          numberText(s.bottom) + ")");
    return s;
}

int labelInterval(double span) {
    // The limits differ in whether they include their own value: 240 gives 10 and 900 gives 60,
    // but 600 already gives 60 and 3000 gives 300. Each result is a multiple of 10, so it falls on
    // the ticks of tickPositions.
    if (span <= 240.0)
        return 10;
    if (span < 600.0)
        return 30;
    if (span <= 900.0)
        return 60;
    if (span < 3000.0)
        return 120;
    return 300;
}

std::string formatAmplitude(float value) {
    double v = value;
    if (!std::isfinite(v))
        return numberText(v);
    const bool negative = v < 0.0;
    v = std::fabs(v);
    // Negative zero ends here as well and gets no sign, since it is not below 0.
    if (v == 0.0)
        return "0.00E+00";
    // Fifteen significant digits first, then the decimal rounding to three.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
    const std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    int exponent = std::atoi(text.c_str() + e + 1);
    // The first three digits form the mantissa and the fourth alone decides the rounding, on the
    // magnitude: 1234.5 gives 123 and a 4, hence 1.23E+03.
    int mantissa = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    if (digits[3] >= '5')
        ++mantissa;
    // Rounding can carry into a fourth digit: 9.996 gives 999, rounds to 1000, and becomes 100
    // with the exponent raised to 1, hence 1.00E+01.
    if (mantissa == 1000) {
        mantissa = 100;
        ++exponent;
    }
    std::string out = negative ? "-" : "";
    out += static_cast<char>('0' + mantissa / 100);
    out += '.';
    out += static_cast<char>('0' + mantissa / 10 % 10);
    out += static_cast<char>('0' + mantissa % 10);
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    // The exponent is padded to at least two digits.
    if (magnitude < 10)
        out += '0';
    out += std::to_string(magnitude);
    return out;
}

std::vector<int32_t> tickPositions(double xRight) {
    std::vector<int32_t> ticks;
    // Only views that draw axes ask for ticks; the cap keeps a stray call small.
    if (!(xRight >= 0.0))
        return ticks;
    // The end is rounded to whole seconds first, so 29.7 still gets a tick at 30.
    const double last = static_cast<double>(roundHalfEven(std::min(xRight, kAxisLimitSeconds)));
    for (int32_t t = 0; t <= last; t += 10)
        ticks.push_back(t);
    return ticks;
}

namespace {

/// The three amplitude labels, the amplitude axis and its zero mark.
void appendAmplitudeAxis(const AxisInputs& in, std::vector<AxisItem>& items) {
    const double yMax = in.amplitude.yMax;
    const double yMin = in.amplitude.yMin;
    const Rgb labelColour = rgb(64, 64, 64);
    const auto text = [&](double x, double y, std::string s) {
        items.push_back({AxisItem::Kind::Text, x, y, 0.0, 0.0, labelColour, std::move(s)});
    };
    // The widths come from fixed sample strings and not from the label itself, so the labels keep
    // their place when the values change.
    text(in.xRight - in.textWidth("00.00E+00"), yMax - in.h / 4.0,
         formatAmplitude(static_cast<float>(in.amplitude.yMax)));
    text(in.xRight - in.textWidth(" 00.00E+00"), yMin + in.h,
         formatAmplitude(static_cast<float>(in.amplitude.yMin)));
    text(in.xRight - in.textWidth(" 0000E+00"), in.h / 2.0, "0");

    const double xA = in.xRight - in.textWidth("000.00E+00");
    items.push_back({AxisItem::Kind::Line, xA, yMax, xA, yMin, rgb(150, 150, 150), {}});
    // The zero mark is drawn at amplitude 0 even if the frame does not include it.
    items.push_back(
        {AxisItem::Kind::Line, xA, 0.0, xA + in.textWidth("0") / 2.0, 0.0, rgb(250, 150, 150), {}});
}

}  // namespace

std::vector<AxisItem> axisItems(const AxisInputs& in) {
    std::vector<AxisItem> items;
    const auto line = [&](double x1, double y1, double x2, double y2, Rgb colour) {
        items.push_back({AxisItem::Kind::Line, x1, y1, x2, y2, colour, {}});
    };
    const auto text = [&](double x, double y, std::string s, Rgb colour) {
        items.push_back({AxisItem::Kind::Text, x, y, 0.0, 0.0, colour, std::move(s)});
    };
    const double d = in.delta;
    const double yMax = in.amplitude.yMax;
    const double halfStep = in.amplitude.yStep / 2.0;
    const double span = d * in.window.iEnd - d * in.window.iBegin;
    const int interval = labelInterval(span);

    line(d * in.window.iBegin, yMax, in.xRight, yMax, rgb(150, 150, 150));
    // Time labels stop short of the amplitude labels at the right edge.
    const double labelLimit = in.xRight - 1.25 * in.textWidth("000.00E+00");
    // Ticks start at 0 whatever the window's start, so the list can hold items left of the view.
    for (const int32_t t : tickPositions(in.xRight)) {
        line(t, yMax - halfStep, t, yMax, rgb(255, 0, 0));
        if (t % interval == 0) {
            const std::string digits = std::to_string(t);
            // Moves the label left by two thirds of the digits' width.
            const double x = t - in.textWidth(digits) / 1.5;
            if (x < labelLimit) {
                // Full minutes are written darker than the labels between them.
                text(x, yMax - in.h / 4.0, " " + digits,
                     t % 60 == 0 ? rgb(100, 100, 100) : rgb(200, 200, 200));
            }
        }
        // The paler mark halfway to the previous tick; for the tick at 0 it lies at -5.
        line(t - 5.0, yMax - halfStep, t - 5.0, yMax, rgb(180, 180, 180));
    }

    appendAmplitudeAxis(in, items);
    return items;
}

std::vector<AxisItem> utcAxisItems(const AxisInputs& in, double xLeft, int64_t referenceSeconds) {
    std::vector<AxisItem> items;
    const auto line = [&](double x1, double y1, double x2, double y2, Rgb colour) {
        items.push_back({AxisItem::Kind::Line, x1, y1, x2, y2, colour, {}});
    };
    const auto text = [&](double x, double y, std::string s, Rgb colour) {
        items.push_back({AxisItem::Kind::Text, x, y, 0.0, 0.0, colour, std::move(s)});
    };
    const double yMax = in.amplitude.yMax;
    const double halfStep = in.amplitude.yStep / 2.0;
    line(xLeft, yMax, in.xRight, yMax, rgb(150, 150, 150));

    UtcAxisInputs axisIn;
    axisIn.referenceSeconds = referenceSeconds;
    axisIn.left = xLeft;
    axisIn.right = in.xRight;
    axisIn.textWidth = in.textWidth;
    const UtcAxis axis = utcAxis(axisIn);
    // Half a step in seconds: a step of 10 s is 10,000,000 microseconds and gives 5.
    const double half = static_cast<double>(axis.step.micros) / 2.0e6;
    // As on the seconds axis, labels stop short of the amplitude labels at the right edge.
    const double labelLimit = in.xRight - 1.25 * in.textWidth("000.00E+00");
    for (const UtcTick& tick : axis.ticks) {
        line(tick.x, yMax - halfStep, tick.x, yMax, rgb(255, 0, 0));
        const double width = in.textWidth(tick.label);
        const double x = tick.x - width / 2.0;
        // The label is centred on its tick, so it has to fit at both ends; the tick itself is
        // drawn either way.
        if (x >= xLeft && x + width < labelLimit)
            text(x, yMax - in.h / 4.0, tick.label, tick.date ? rgb(0, 0, 160) : rgb(100, 100, 100));
    }
    // Marks halfway after each tick, as far as the right edge. The one before the first tick is
    // added separately below: with ticks at 10 and 20 and a left edge at 3, this loop gives 15 and
    // 25 and the next block 5.
    for (const UtcTick& tick : axis.ticks) {
        if (tick.x + half < in.xRight)
            line(tick.x + half, yMax - halfStep, tick.x + half, yMax, rgb(180, 180, 180));
    }
    if (!axis.ticks.empty() && axis.ticks.front().x - half > xLeft) {
        const double x = axis.ticks.front().x - half;
        line(x, yMax - halfStep, x, yMax, rgb(180, 180, 180));
    }
    // The date of the left edge in the bottom left corner, so that every row says its day.
    text(xLeft + in.textWidth("0") / 2.0, in.amplitude.yMin + in.h, axis.leftDate, rgb(0, 0, 160));
    appendAmplitudeAxis(in, items);
    return items;
}

}  // namespace kalvo
