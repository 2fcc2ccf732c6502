#pragma once

#include <cmath>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "trace/colour.h"

namespace kalvo {

/// A failure of the waveform drawing; the message is the description written behind the
/// kLogPlot prefix of the error log.
class PlotFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Pixel coordinates handed to the painter are kept within +-2^20: far beyond any surface, so
/// a sample far outside the frame still leaves it along the right line, and small enough for
/// the rasteriser's fixed-point arithmetic.
inline constexpr double kPixelLimit = 1048576.0;

/// A device coordinate to a whole pixel: nearest, halves upwards, kept within kPixelLimit (a
/// NaN goes to -kPixelLimit).
inline int devicePixel(double pixel) {
    if (!(pixel >= -kPixelLimit))
        return -static_cast<int>(kPixelLimit);
    if (pixel > kPixelLimit)
        return static_cast<int>(kPixelLimit);
    return static_cast<int>(std::floor(pixel + 0.5));
}

/// The user coordinate system of a surface of width x height pixels: x runs from left (left
/// edge, pixel 0) to right (pixel width), y from top (pixel 0) to bottom (pixel height).
class ScaleMapping {
  public:
    /// The pixel scale of a 0 x 0 surface.
    ScaleMapping() = default;
    ScaleMapping(double left, double top, double right, double bottom, int width, int height);
    /// One unit per pixel, origin at the top-left corner.
    static ScaleMapping pixels(int width, int height);

    double xToPixel(double x) const { return (x - m_left) * m_sx; }
    double yToPixel(double y) const { return (y - m_top) * m_sy; }
    double pixelToX(double px) const;
    double pixelToY(double py) const;
    /// Whole device pixel of a user point.
    int column(double x) const { return devicePixel(xToPixel(x)); }
    int row(double y) const { return devicePixel(yToPixel(y)); }

    double left() const { return m_left; }
    double top() const { return m_top; }
    double right() const { return m_right; }
    double bottom() const { return m_bottom; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    /// User units per pixel (negative when the axis runs against the pixels).
    double xUnitsPerPixel() const;
    double yUnitsPerPixel() const;

  private:
    double m_left = 0.0;
    double m_top = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0;
    int m_width = 0;
    int m_height = 0;
    double m_sx = 1.0;
    double m_sy = 1.0;
};

/// The window of sample positions after the first clamping step.
struct TimeWindow {
    int32_t iBegin = 1;
    int32_t iEnd = 1;
};

/// iBegin below 1 becomes 1; a window shorter than 5 samples is widened to iBegin + 5.
/// Throws PlotFailure ("Overflow") when iBegin + 5 does not fit 32 bits.
TimeWindow clampWindow(int32_t iBegin, int32_t iEnd);

/// The vertical frame of a trace from minOfSamples / maxOfSamples of all its samples, in double
/// precision: the range of the largest finite samples (+-3.4e38) and its margins overflow a
/// float.
struct AmplitudeFrame {
    double yMin = 0.0;
    double yMax = 0.0;
    double yStep = 0.0;  ///< one twentieth of the range
};

/// Equal minimum and maximum are spread by 50 each way; the step is |max - min| / 20, all in
/// double precision. Ranges above 10^8 are framed by their true extremes like any other.
AmplitudeFrame frameAmplitudes(float minValue, float maxValue);

/// The horizontal frame: the scale's left edge, the x of the pen's first position, the first
/// sample drawn and the right edge, in seconds on the common time axis.
struct TimeFrame {
    double xLeft = 0.0;
    double xStart = 0.0;
    double xRight = 0.0;
    int32_t iStart = 1;
};

/// Steps of the horizontal start and the right edge. `window` is clampWindow's result;
/// iEnd == npts (tested before iEnd is clamped to npts) ends the view at timeAxisEnd.
/// `offsetSeconds` is when the trace's first sample was recorded, on the common axis: each
/// sample i (1-based) is drawn at offsetSeconds + (i - 1) x delta, to the pixel at every zoom;
/// the pen starts one interval before sample iStart (the flat lead-in).
/// Throws PlotFailure for a delta that is not a positive finite number, and for an iStart that
/// does not fit 32 bits.
TimeFrame frameTime(TimeWindow window, int32_t npts, float delta, double offsetSeconds,
                    double timeAxisEnd, bool keepWindowStart = false);

/// True when the surface stays blank: iBegin > npts - 5.
bool isBlank(TimeWindow window, int32_t npts);

/// The last sample position drawn: iEnd clamped to npts.
int32_t drawnEnd(TimeWindow window, int32_t npts);

/// The user scale set before drawing.
struct PlotScale {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

/// left xLeft, top yMax + yStep, right xRight, bottom yMin - yStep (in double precision). Throws
/// PlotFailure when an edge is not finite or the scale has no width or height.
PlotScale plotScale(const TimeFrame& time, const AmplitudeFrame& amplitude);

/// Views whose right edge is at or beyond this many seconds are drawn without axes.
inline constexpr double kAxisLimitSeconds = 15000.0;
inline bool drawsAxes(double xRight) {
    return xRight < kAxisLimitSeconds;
}

/// Seconds between time labels for a window of `span` seconds.
int labelInterval(double span);

/// The amplitude label format "0.00E+00": one integer digit, two decimals, E, the exponent's
/// sign and at least two digits (1234.5 gives "1.23E+03"). Halves round away from zero, as the
/// number formatter of the label has always done.
std::string formatAmplitude(float value);

/// The tick positions 0, 10, 20, ... up to xRight rounded to the nearest integer (halves to
/// even): absolute seconds on the common axis, whatever the window.
std::vector<int32_t> tickPositions(double xRight);

/// One drawing operation of the axes, in user units.
struct AxisItem {
    enum class Kind { Line, Text };
    Kind kind = Kind::Line;
    double x1 = 0.0;  ///< line start, or the text's top-left corner
    double y1 = 0.0;
    double x2 = 0.0;  ///< line end (lines only)
    double y2 = 0.0;
    Rgb colour = 0;  ///< line colour, or the foreground colour of the text
    std::string text;
};

/// What the axes are laid out from.
struct AxisInputs {
    TimeWindow window;  ///< iBegin, and iEnd clamped to npts
    float delta = 0.0f;
    double xRight = 0.0;
    AmplitudeFrame amplitude;
    /// Width of a text in user units at the label font (8 pt).
    std::function<double(const std::string&)> textWidth;
    /// Height of the text "6" at the label font, as a positive distance in y units.
    double h = 0.0;
};

/// The axes, ticks and labels in drawing order: time axis line, for every tick position the red
/// tick, its label when due and visible, the grey half-way tick; then the three amplitude
/// labels, the amplitude axis and the zero mark.
std::vector<AxisItem> axisItems(const AxisInputs& in);

/// The axes with UTC labels, for any view (no 15000 s limit): the time axis line from `xLeft`,
/// a red tick and its centred label at every step of utcAxis(), a grey tick half-way between,
/// the date of the left edge in the bottom left corner, then the amplitude labels and axis as
/// axisItems() draws them. `referenceSeconds` is the zero of the common axis (DateTime's
/// seconds). Labels that would cross the left edge or the amplitude labels are left out.
std::vector<AxisItem> utcAxisItems(const AxisInputs& in, double xLeft, int64_t referenceSeconds);

}  // namespace kalvo
