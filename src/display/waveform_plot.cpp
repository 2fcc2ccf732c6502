#include "display/waveform_plot.h"

#include <cmath>
#include <string>

#include "display/trace_surface.h"
#include "display/waveform_reduction.h"
#include "sac/error_log.h"
#include "sac/error_report.h"
#include "signal/statistics.h"

namespace kalvo {

namespace {

QColor toColour(Rgb value) {
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

Rgb toRgb(const QColor& colour) {
    return rgb(colour.red(), colour.green(), colour.blue());
}

/// MinOfArray and MaxOfArray over 1..npts; the pyramid's copies when it covers exactly them.
SampleRange extremesOf(const TracePlot& plot, const MinMaxPyramid& pyramid) {
    if (plot.npts == pyramid.size() && pyramid.minOfArray() && pyramid.maxOfArray())
        return {*pyramid.minOfArray(), *pyramid.maxOfArray()};
    // The window writes what cannot be computed to the error log.
    ErrorLogReport errors;
    SampleRange r;
    r.min = MinOfArray(plot.samples, 1, plot.npts, errors);
    r.max = MaxOfArray(plot.samples, 1, plot.npts, errors);
    return r;
}

void drawAxes(TraceSurface& surface, TimeWindow window, float delta, double xRight,
              const AmplitudeFrame& amplitude) {
    surface.setFontSize(8);
    AxisInputs in;
    in.window = window;
    in.delta = delta;
    in.xRight = xRight;
    in.amplitude = amplitude;
    in.textWidth = [&surface](const std::string& text) {
        return surface.textWidth(QString::fromStdString(text));
    };
    in.h = std::fabs(surface.textHeight(QStringLiteral("6")));
    const QColor black(0, 0, 0);
    for (const AxisItem& item : axisItems(in)) {
        if (item.kind == AxisItem::Kind::Line) {
            surface.line({item.x1, item.y1}, {item.x2, item.y2}, toColour(item.colour));
        } else {
            surface.setForeColor(toColour(item.colour));
            surface.setTextPosition({item.x1, item.y1});
            surface.drawText(QString::fromStdString(item.text));
            surface.setForeColor(black);
        }
    }
    surface.setForeColor(black);
}

}  // namespace

void drawTracePlot(const std::shared_ptr<const TracePlot>& plot, TraceSurface& surface,
                   std::optional<AmplitudeFrame>* frame) {
    const TracePlot& p = *plot;
    const DetrendedSamples* detrended = p.detrended.get();
    std::shared_ptr<const MinMaxPyramid> pyramid = p.pyramid;
    if (!detrended && (!pyramid || !pyramid->describes(p.samples)))
        pyramid = std::make_shared<const MinMaxPyramid>(p.samples);

    TimeWindow window = clampWindow(p.iBegin, p.iEnd);
    const SampleRange extremes = p.extremes  ? *p.extremes
                                 : detrended ? detrended->extremes
                                             : extremesOf(p, *pyramid);
    const AmplitudeFrame amplitude = frameAmplitudes(extremes.min, extremes.max);
    if (frame != nullptr)
        *frame = amplitude;
    const TimeFrame time = frameTime(window, p.npts, p.delta, p.offsetSec, p.timeAxisEnd);

    surface.clear();
    auto record = std::make_shared<TracePlot>(p);
    record->pyramid = pyramid;
    record->extremes = extremes;
    surface.setRecordedPlot(std::move(record));
    // Blank when the trace has no more than 5 samples from the window's first one on. The
    // window's start is a position on the common axis; a trace that starts later holds its
    // sample iStart there, so a window past npts positions can still lie inside the trace.
    if (isBlank({time.iStart, window.iEnd}, p.npts))
        return;
    window.iEnd = drawnEnd(window, p.npts);
    const PlotScale scale = plotScale(time, amplitude);
    surface.setScale(scale.left, scale.top, scale.right, scale.bottom);

    WaveformGeometry geometry;
    geometry.mapping = surface.mapping();
    geometry.xStart = time.xStart;
    geometry.delta = p.delta;
    geometry.iStart = time.iStart;
    geometry.iEnd = window.iEnd;
    geometry.gain = p.gain;
    // A surface that paints nothing now is drawn from the recorded plot when it is painted;
    // until then only how far the waveform can be drawn (and why not further) is needed.
    const bool deferred = surface.paintingDeferred();
    const WaveformDrawing waveform = detrended ? (deferred ? drawableWaveform(geometry, *detrended)
                                                           : reducedWaveform(geometry, *detrended))
                                               : (deferred ? drawableWaveform(geometry, *pyramid)
                                                           : reducedWaveform(geometry, *pyramid));
    surface.drawPixelSegments(waveform.segments, toColour(p.waveColour));
    if (!waveform.failure.empty())
        throw PlotFailure(waveform.failure);

    if (drawsAxes(time.xRight))
        drawAxes(surface, window, p.delta, time.xRight, amplitude);
}

void redrawTracePlot(const std::shared_ptr<const TracePlot>& plot, TraceSurface& surface) {
    if (!plot)
        return;
    try {
        drawTracePlot(plot, surface, nullptr);
    } catch (...) {
        // Logged when the plot was first drawn; a repaint draws the same picture again.
    }
}

void PlotWaveFormDataArray(int32_t iBegin, int32_t iEnd, TraceSurface& surface, int32_t offsetSec,
                           int16_t traceNo, Session& session,
                           std::shared_ptr<const MinMaxPyramid> pyramid) {
    std::optional<AmplitudeFrame> frame;
    try {
        const SacHeader& header = session.TraceHeader(traceNo);
        const float gain = session.TraceGain(traceNo);
        if (!pyramid || !pyramid->describes(session.WorkSamples)) {
            pyramid = surface.cachedPyramid();
            if (!pyramid || !pyramid->describes(session.WorkSamples))
                pyramid = std::make_shared<const MinMaxPyramid>(session.WorkSamples);
        }
        surface.setCachedPyramid(pyramid);

        auto plot = std::make_shared<TracePlot>();
        plot->iBegin = iBegin;
        plot->iEnd = iEnd;
        plot->offsetSec = offsetSec;
        plot->traceNo = traceNo;
        plot->delta = header.delta;
        plot->npts = header.npts;
        plot->gain = gain;
        plot->timeAxisEnd = session.TimeAxisEnd;
        plot->samples = session.WorkSamples;
        plot->pyramid = pyramid;
        if (session.WorkTrend && session.WorkTrend->samples.sharesWith(session.WorkSamples) &&
            session.WorkTrend->samples.size() == header.npts)
            plot->detrended = session.WorkTrend;
        plot->waveColour = toRgb(surface.foreColor());
        drawTracePlot(plot, surface, &frame);
    } catch (const std::exception& error) {
        LogError(std::string("PlotWaveFormDataArray") + error.what());
    } catch (...) {
        LogError("PlotWaveFormDataArrayUnknown error");
    }
    if (frame) {
        // The shared values stay single precision; the frame's values all fit a float.
        session.PlotYMin = static_cast<float>(frame->yMin);
        session.PlotYMax = static_cast<float>(frame->yMax);
        session.PlotYStep = static_cast<float>(frame->yStep);
    }
}

}  // namespace kalvo
