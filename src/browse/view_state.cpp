/*
 * Works out, as plain numbers, what a zoom button, the wheel or a selection drag does to a trace's
 * window. Bounds moved by the buttons pass through toWholeInt32 and land on whole seconds, while
 * zoomedAbout keeps fractions. zoomButtonStep changes a copy and returns it with its sample
 * positions, so a throw leaves the caller's view as it was. windowOrWholeTrace has to run before
 * it: a (0, 0) window puts iE at 0, and the shift buttons then do nothing.
 */
#include "browse/view_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kalvo {

namespace {

// The gain step of the vertical zoom and the least gain it leaves.
constexpr float kGainStep = 0.5f;
constexpr float kLeastGain = 0.5f;
// A widened window is drawn only while it starts no earlier than this many trace lengths
// before the axis' zero.
constexpr double kWidestStart = -5.0;

/// (end - start) / parts, held as a 32-bit float.
float windowPart(const TraceWindowRecord& w, int parts) {
    const double width = w.end - w.start;
    // Negating the whole range test makes a NaN width throw as well, since every comparison with
    // NaN is false.
    if (!(width <= std::numeric_limits<int32_t>::max() &&
          width >= std::numeric_limits<int32_t>::min()))
        throw std::overflow_error("Overflow: window width " + std::to_string(width));
    return static_cast<float>(width / parts);
}

double moved(double bound, float by, const char* what) {
    return toWholeInt32(bound + static_cast<double>(by), what);
}

void positionsOf(ZoomStep& step, float delta) {
    step.iB = samplePosition(step.view.window.start, delta);
    step.iE = samplePosition(step.view.window.end, delta);
}

}  // namespace

int32_t toWholeInt32(double value, const char* what) {
    if (!(value >= -2147483648.5 && value <= 2147483647.5))
        throw std::overflow_error(std::string("Overflow: ") + what + " beyond 32 bits");
    const double rounded = std::nearbyint(value);  // the default rounding: halves to even
    // The half-way upper limit needs this second test: 2147483647.5 passes the first one but
    // rounds to the even 2147483648, which int32_t cannot hold. At the other end -2147483648.5
    // rounds to -2147483648 and is accepted.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        throw std::overflow_error(std::string("Overflow: ") + what + " beyond 32 bits");
    return static_cast<int32_t>(rounded);
}

int32_t samplePosition(double seconds, float delta) {
    if (delta == 0.0f)
        throw std::domain_error("Division by zero: the trace's delta is 0");
    return toWholeInt32(seconds / static_cast<double>(delta), "window position in samples");
}

TraceWindowRecord zoomedAbout(TraceWindowRecord window, double at, double factor) {
    if (!std::isfinite(at) || !(factor > 0.0))
        return window;
    // Both distances from `at` are scaled by the same factor: 0..100 about 20 with factor 0.75
    // becomes 5..80, and 20 still has a fifth of the width before it.
    TraceWindowRecord zoomed{at + (window.start - at) * factor, at + (window.end - at) * factor};
    constexpr double kLimit = 2147483647.0;
    if (!(std::fabs(zoomed.start) <= kLimit && std::fabs(zoomed.end) <= kLimit))
        throw std::overflow_error("Overflow: window beyond 32 bits of seconds");
    return zoomed;
}

TraceWindowRecord windowOrWholeTrace(TraceWindowRecord window, const TraceExtent& trace) {
    if (window.start == 0 && window.end == 0) {
        window.start = toWholeInt32(trace.b, "window start b");
        window.end = toWholeInt32(trace.e, "window end e");
    }
    return window;
}

ZoomStep zoomButtonStep(int button, const TraceView& view, const TraceExtent& trace) {
    ZoomStep step;
    step.view = view;
    // Taken before the button is looked at, so a delta of 0 throws even for the gain buttons.
    positionsOf(step, trace.delta);
    TraceWindowRecord& w = step.view.window;
    const ZoomRedraw asZoomed = view.zoomed ? ZoomRedraw::Window : ZoomRedraw::Full;
    switch (button) {
        case 0:
            step.view.gain = std::max(view.gain + kGainStep, kLeastGain);
            step.removeTrend = true;
            step.redraw = asZoomed;
            break;
        case 1:
            step.view.gain = std::max(view.gain - kGainStep, kLeastGain);
            step.redraw = asZoomed;
            break;
        case 2: {
            if (step.iE > trace.npts || step.iE == 0)
                return ZoomStep{view};
            const float s8 = windowPart(w, 8);
            // Halves go to the even neighbour, so a shift can be less than the exact eighth: 0..20
            // has an eighth of 2.5 and moves to 2..22.
            w = {moved(w.start, s8, "window start"), moved(w.end, s8, "window end")};
            // The positions taken at the top belong to the window before the shift.
            positionsOf(step, trace.delta);
            step.redraw = ZoomRedraw::Window;
            break;
        }
        case 3: {
            if (w.start < 1)
                return ZoomStep{view};
            const float s8 = windowPart(w, 8);
            w = {moved(w.start, -s8, "window start"), moved(w.end, -s8, "window end")};
            positionsOf(step, trace.delta);
            step.redraw = ZoomRedraw::Window;
            break;
        }
        case 4: {
            if (w.end <= 0) {
                w.end = toWholeInt32(static_cast<double>(trace.delta) * trace.npts, "trace length");
            }
            const float s8 = windowPart(w, 8);
            w = {moved(w.start, s8, "window start"), moved(w.end, -s8, "window end")};
            step.view.zoomed = true;
            positionsOf(step, trace.delta);
            step.redraw = ZoomRedraw::Window;
            break;
        }
        case 5: {
            const float s4 = windowPart(w, 4);
            w = {moved(w.start, -s4, "window start"), moved(w.end, s4, "window end")};
            positionsOf(step, trace.delta);
            const double widest = kWidestStart * trace.npts * static_cast<double>(trace.delta);
            // Only the drawing stops here; the widened window is still returned. For 100 samples
            // at 0.5 s the limit is -250 s.
            step.redraw = widest <= w.start ? ZoomRedraw::Window : ZoomRedraw::None;
            break;
        }
        default:
            return ZoomStep{view};
    }
    return step;
}

SelectionStart selectionPressedAt(double x) {
    SelectionStart start;
    start.windowStart = toWholeInt32(x, "selection start");
    start.band = {true, static_cast<double>(start.windowStart), kSelectionStartWidth};
    return start;
}

SelectionEnd selectionMovedTo(double x, int32_t windowStart, double bandLeft) {
    // Keeps the window from ending at or before its start: with a start of 10, a pointer at 7
    // counts as 11.
    if (x <= windowStart)
        x = static_cast<double>(windowStart) + 1.0;
    SelectionEnd end;
    end.bandWidth = std::fabs(x - bandLeft);
    end.windowEnd = toWholeInt32(x, "selection end");
    return end;
}

}  // namespace kalvo
