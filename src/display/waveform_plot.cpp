#include "display/waveform_plot.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QPainter>

#include "base/error_report.h"
#include "display/trace_surface.h"
#include "display/waveform_reduction.h"
#include "log/error_log.h"
#include "sac/log_prefixes.h"
#include "signal/statistics.h"

namespace kalvo {

namespace {

QColor toColour(Rgb value) {
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

Rgb toRgb(const QColor& colour) {
    return rgb(colour.red(), colour.green(), colour.blue());
}

/// minOfSamples and maxOfSamples over 1..npts; the pyramid's copies when it covers exactly them.
SampleRange extremesOf(const TracePlot& plot, const MinMaxPyramid& pyramid) {
    if (plot.npts == pyramid.size() && pyramid.minValue() && pyramid.maxValue())
        return {*pyramid.minValue(), *pyramid.maxValue()};
    // The window writes what cannot be computed to the error log.
    ErrorLogReport errors;
    SampleRange r;
    r.min = minOfSamples(plot.samples, 1, plot.npts, errors);
    r.max = maxOfSamples(plot.samples, 1, plot.npts, errors);
    return r;
}

void drawAxes(TraceSurface& surface, const TracePlot& plot, TimeWindow window,
              const TimeFrame& time, const AmplitudeFrame& amplitude) {
    surface.setFontSize(8);
    AxisInputs in;
    in.window = window;
    in.delta = plot.delta;
    in.xRight = time.xRight;
    in.amplitude = amplitude;
    in.textWidth = [&surface](const std::string& text) {
        return surface.textWidth(QString::fromStdString(text));
    };
    in.h = std::fabs(surface.textHeight(QStringLiteral("6")));
    const QColor black(0, 0, 0);
    const std::vector<AxisItem> items = plot.timeAxis == TimeAxisMode::Utc
                                            ? utcAxisItems(in, time.xLeft, plot.referenceSeconds)
                                            : axisItems(in);
    for (const AxisItem& item : items) {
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

/// The time markers over what is drawn: lines in device pixels, labels in the label font.
void drawMarkers(TraceSurface& surface, const std::vector<MarkerMark>& marks) {
    if (marks.empty())
        return;
    surface.setFontSize(8);
    const ScaleMapping mapping = surface.mapping();
    const double unitsPerPixel = std::fabs(mapping.xUnitsPerPixel());
    const auto textWidth = [&](const std::string& text) {
        return surface.textWidth(QString::fromStdString(text)) / unitsPerPixel;
    };
    // Below the labels of the time axis along the top edge.
    const double lineHeight =
        std::fabs(surface.textHeight(QStringLiteral("6")) / mapping.yUnitsPerPixel());
    const int labelTop = static_cast<int>(std::ceil(lineHeight)) + 3;
    const QColor black(0, 0, 0);
    const int labelLine = static_cast<int>(std::ceil(lineHeight)) + 1;
    for (const MarkerDrawing& d : markerDrawings(marks, mapping, labelTop, labelLine, textWidth)) {
        surface.drawPixelSegments(d.segments, toColour(d.colour));
        surface.setForeColor(toColour(d.colour));
        surface.setTextPosition(surface.toUser(QPointF(d.labelLeft, d.labelTop)));
        surface.drawText(QString::fromStdString(d.label));
    }
    surface.setForeColor(black);
}

}  // namespace

namespace {

/// A drawing between its framing (done) and its waveform and axes (to do).
struct PlotInProgress {
    std::shared_ptr<const TracePlot> plot;
    std::shared_ptr<const MinMaxPyramid> pyramid;
    const DetrendedSamples* detrended = nullptr;
    AmplitudeFrame amplitude;
    TimeFrame time;
    TimeWindow window;
    /// False when the surface stays blank: nothing more is drawn.
    bool drawsWaveform = false;
    WaveformGeometry geometry;
    WaveformDrawing waveform;
};

/// The steps up to the waveform: framing, clearing, recording, the scale.
PlotInProgress beginPlot(const std::shared_ptr<const TracePlot>& plot, TraceSurface& surface,
                         std::optional<AmplitudeFrame>* frame) {
    PlotInProgress d;
    d.plot = plot;
    const TracePlot& p = *plot;
    d.detrended = p.detrended.get();
    d.pyramid = p.pyramid;
    if (!d.detrended && (!d.pyramid || !d.pyramid->describes(p.samples)))
        d.pyramid = std::make_shared<const MinMaxPyramid>(p.samples);

    d.window = clampWindow(p.iBegin, p.iEnd);
    const SampleRange extremes = p.extremes    ? *p.extremes
                                 : d.detrended ? d.detrended->extremes
                                               : extremesOf(p, *d.pyramid);
    d.amplitude = frameAmplitudes(extremes.min, extremes.max);
    if (frame != nullptr)
        *frame = d.amplitude;
    d.time =
        frameTime(d.window, p.npts, p.delta, p.offsetSeconds, p.timeAxisEnd, p.keepWindowStart);

    surface.clear();
    auto record = std::make_shared<TracePlot>(p);
    record->pyramid = d.pyramid;
    record->extremes = extremes;
    surface.setRecordedPlot(std::move(record));
    // Blank when the trace has no more than 5 samples from the window's first one on. The
    // window's start is a position on the common axis; a trace that starts later holds its
    // sample iStart there, so a window past npts positions can still lie inside the trace.
    if (isBlank({d.time.iStart, d.window.iEnd}, p.npts))
        return d;
    d.window.iEnd = drawnEnd(d.window, p.npts);
    const PlotScale scale = plotScale(d.time, d.amplitude);
    surface.setScale(scale.left, scale.top, scale.right, scale.bottom);

    d.drawsWaveform = true;
    WaveformGeometry& geometry = d.geometry;
    geometry.mapping = surface.mapping();
    geometry.xStart = d.time.xStart;
    geometry.delta = p.delta;
    geometry.iStart = d.time.iStart;
    geometry.iEnd = d.window.iEnd;
    geometry.gain = p.gain;
    return d;
}

/// The waveform's segments (or, `deferred`, only how far it can be drawn). Touches no
/// surface: safe on any thread.
void reduceWaveform(PlotInProgress& d, bool deferred) {
    const WaveformGeometry& g = d.geometry;
    d.waveform =
        d.detrended
            ? (deferred ? drawableWaveform(g, *d.detrended) : reducedWaveform(g, *d.detrended))
            : (deferred ? drawableWaveform(g, *d.pyramid) : reducedWaveform(g, *d.pyramid));
}

/// The steps after the waveform: the axes (unless it failed), the markers, its failure.
void endPlot(const PlotInProgress& d, TraceSurface& surface) {
    // The UTC axis is labelled at every zoom; the seconds axis stops at its limit.
    if (d.waveform.failure.empty() &&
        (d.plot->timeAxis == TimeAxisMode::Utc || drawsAxes(d.time.xRight)))
        drawAxes(surface, *d.plot, d.window, d.time, d.amplitude);
    drawMarkers(surface, d.plot->markers);
    if (!d.waveform.failure.empty())
        throw PlotFailure(d.waveform.failure);
}

/// A few threads kept for drawing several pictures at once; the calling thread works too.
class DrawingWorkers {
  public:
    static DrawingWorkers& instance() {
        static DrawingWorkers workers;
        return workers;
    }

    /// job(0) .. job(count - 1), each once, on the workers and the calling thread; returns
    /// when all are done. Jobs must not throw.
    void run(std::size_t count, const std::function<void(std::size_t)>& job) {
        if (count == 0)
            return;
        if (count == 1 || m_threads.empty()) {
            for (std::size_t i = 0; i < count; ++i)
                job(i);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_job = &job;
            m_count = count;
            m_next = 0;
            m_done = 0;
            ++m_generation;
        }
        m_start.notify_all();
        work();
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_done == m_count; });
        m_job = nullptr;
    }

  private:
    DrawingWorkers() {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned threads = std::min(cores > 1 ? cores - 1 : 0u, 15u);
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    ~DrawingWorkers() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_start.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    /// Takes jobs of the current run until none is left.
    void work() {
        for (;;) {
            std::size_t i;
            const std::function<void(std::size_t)>* job;
            {
                std::lock_guard lock(m_mutex);
                if (m_job == nullptr || m_next >= m_count)
                    return;
                i = m_next++;
                job = m_job;
            }
            (*job)(i);
            std::lock_guard lock(m_mutex);
            if (++m_done == m_count)
                m_finished.notify_all();
        }
    }

    void loop() {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_start.wait(lock, [&] { return m_stopping || m_generation != seen; });
                if (m_stopping)
                    return;
                seen = m_generation;
            }
            work();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_finished;
    const std::function<void(std::size_t)>* m_job = nullptr;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::size_t m_done = 0;
    uint64_t m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace

void drawTracePlot(const std::shared_ptr<const TracePlot>& plot, TraceSurface& surface,
                   std::optional<AmplitudeFrame>* frame) {
    PlotInProgress d = beginPlot(plot, surface, frame);
    if (!d.drawsWaveform)
        return;
    // A surface that paints nothing now is drawn from the recorded plot when it is painted;
    // until then only how far the waveform can be drawn (and why not further) is needed.
    reduceWaveform(d, surface.paintingDeferred());
    surface.drawPixelSegments(d.waveform.segments, toColour(plot->waveColour));
    endPlot(d, surface);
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

void redrawTracePlots(std::span<TraceSurface* const> surfaces) {
    struct Job {
        TraceSurface* surface = nullptr;
        PlotInProgress drawing;
        QImage* image = nullptr;  // painted on a worker; null: on this thread
        bool fill = false;        // the worker fills it with `back` first
        QColor back;
        bool failed = false;
    };
    std::vector<Job> jobs;
    jobs.reserve(surfaces.size());
    // Framing, clearing and the scale here (they use the widgets); reducing and painting the
    // waveforms, which touch only the samples and each surface's own image, on the workers;
    // the axes (texts measured against the widgets) here again, in the order of the surfaces.
    for (TraceSurface* surface : surfaces) {
        const std::shared_ptr<const TracePlot> plot = surface->recordedPlot();
        if (!plot)
            continue;
        Job job;
        job.surface = surface;
        try {
            job.drawing = beginPlot(plot, *surface, nullptr);
        } catch (...) {
            continue;  // logged when the plot was first drawn
        }
        if (!job.drawing.drawsWaveform)
            continue;
        job.image = surface->imageForPainting(job.fill);
        job.back = surface->backColor();
        jobs.push_back(std::move(job));
    }
    DrawingWorkers::instance().run(jobs.size(), [&jobs](std::size_t i) {
        Job& job = jobs[i];
        try {
            if (job.image != nullptr && job.fill)
                TraceSurface::fillImage(*job.image, job.back);
            reduceWaveform(job.drawing, false);
            if (job.image != nullptr && !job.drawing.waveform.segments.empty()) {
                QPainter painter(job.image);
                paintPixelSegments(painter, job.drawing.waveform.segments,
                                   toColour(job.drawing.plot->waveColour));
            }
        } catch (...) {
            job.failed = true;
        }
    });
    for (Job& job : jobs) {
        if (job.failed)
            continue;
        try {
            if (job.image == nullptr)
                job.surface->drawPixelSegments(job.drawing.waveform.segments,
                                               toColour(job.drawing.plot->waveColour));
            endPlot(job.drawing, *job.surface);
        } catch (...) {
            // Logged when the plot was first drawn.
        }
    }
}

std::optional<AmplitudeFrame> plotTrace(const TraceDrawing& drawing, TraceSurface& surface) {
    std::optional<AmplitudeFrame> frame;
    try {
        std::shared_ptr<const MinMaxPyramid> pyramid = drawing.pyramid;
        if (!pyramid || !pyramid->describes(drawing.samples)) {
            pyramid = surface.cachedPyramid();
            if (!pyramid || !pyramid->describes(drawing.samples))
                pyramid = std::make_shared<const MinMaxPyramid>(drawing.samples);
        }
        surface.setCachedPyramid(pyramid);

        auto plot = std::make_shared<TracePlot>();
        static_cast<TraceDrawing&>(*plot) = drawing;
        plot->pyramid = pyramid;
        if (plot->detrended && !(plot->detrended->samples.sharesWith(drawing.samples) &&
                                 plot->detrended->samples.size() == drawing.npts))
            plot->detrended = nullptr;
        plot->waveColour = toRgb(surface.foreColor());
        plot->markers = markerMarks(drawing.header, drawing.traceMarkers, drawing.axisZero);
        drawTracePlot(plot, surface, &frame);
    } catch (const std::exception& error) {
        logError(std::string(kLogPlot) + error.what());
    } catch (...) {
        logError(std::string(kLogPlot) + "unknown error");
    }
    return frame;
}

}  // namespace kalvo
