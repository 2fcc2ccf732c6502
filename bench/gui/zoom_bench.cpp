// Zoom, shift, reset and the range selection on loaded traces.
//
// zoom_day_trace: the six zoom buttons pressed in turn on one loaded day trace (100 Hz,
// 8,640,000 samples) drawn into a 1500 x 100 row, each redraw included, starting each round
// from the unzoomed trace. Reference: one plain min/max pass over the samples of the six
// windows drawn.
// zoom_day_trace_first_trend: the first vertical zoom in of that trace: it draws the trace
// less its least-squares line, taking the line off as the samples are read, with the line and
// the extremes fitted in the background after the load (as the load does; later presses reuse
// them). zoom_day_trace_first_trend_unfitted: the same press with the fit (a serial
// single-precision pass) and the extremes of the trace less the line made at the press.
// Reference (both): one plain min/max pass over the whole trace.
// zoom_all_30_day_traces: a right-button drag over one hour in the middle of the first of 30
// day traces with "Zoom All" checked, in a 1920 x 1080 window: the release draws all 30 rows
// through that hour (the rows off screen when they are next shown).
// Reference: one plain min/max pass over the 30 selected hours.
// reset_all_2000_short_traces: "Reset All" in the window on 2,000 loaded one-minute traces.
// Reference: one plain min/max pass over all their samples.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "browse/browse_state.h"
#include "browse/folder_scan.h"
#include "browse/range_selection.h"
#include "browse/zoom_reset.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "log/error_log.h"
#include "qt_bench_main.h"
#include "signal/minmax_pyramid.h"
#include "synth/synth.h"
#include "ui/main_window.h"
#include "ui/tool_strip.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1500;
constexpr int kHeight = 100;
constexpr int kRightButton = 2;

/// One plain min/max pass over samples first..last (1-based, inclusive).
void plainMinMax(std::span<const float> values, int64_t first, int64_t last) {
    float lo = values[static_cast<size_t>(first - 1)];
    float hi = lo;
    for (int64_t i = first; i <= last; ++i) {
        const float v = values[static_cast<size_t>(i - 1)];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
}

/// Draws into one 1500 x 100 surface per trace row, as the window's rows do, and notes the
/// samples each drawing covers.
class BenchView : public kalvo::BrowseEvents, public kalvo::UserNotifier {
  public:
    explicit BenchView(int rows) {
        for (int k = 0; k < rows; ++k) {
            m_surfaces.push_back(std::make_unique<kalvo::TraceSurface>());
            m_surfaces.back()->resize(kWidth, kHeight);
        }
    }
    struct Range {
        std::span<const float> values;
        int64_t first, last;
    };
    std::vector<Range> drawn;
    bool noting = false;

    void traceDrawn(const kalvo::TraceDrawing& d, kalvo::DrawnAs as) override {
        if (as == kalvo::DrawnAs::Loaded)
            return;
        kalvo::plotTrace(d, *m_surfaces.at(static_cast<size_t>(d.row)));
        if (noting) {
            // The samples of the window, as far as the trace has them.
            const int64_t first = std::clamp<int64_t>(d.iBegin, 1, d.npts);
            const int64_t last = std::clamp<int64_t>(std::max(d.iEnd, d.iBegin + 5), 1, d.npts);
            drawn.push_back({d.samples.values(), first, last});
        }
        benchmark::DoNotOptimize(m_surfaces[static_cast<size_t>(d.row)]->image().constBits());
    }
    kalvo::UserNotifier& notifier() override { return *this; }
    kalvo::ErrorReport& errors() override { return m_errors; }
    void information(const std::string&) override {}

  private:
    kalvo::ErrorLogReport m_errors;
    std::vector<std::unique_ptr<kalvo::TraceSurface>> m_surfaces;
};

/// A session with `count` distinct day traces loaded (samples, headers, pyramids as at load).
struct DayTraces {
    kalvo::BrowseState session;
    explicit DayTraces(int count) {
        kalvo::BrowseState& s = session;
        s.resetTraces(count);
        const auto fits = std::make_shared<kalvo::TrendFits>();
        for (int32_t i = 0; i < count; ++i) {
            kalvo::synth::SynthTrace model = kalvo::synth::dayTrace();
            model.seed += static_cast<uint64_t>(i) + 1;
            const kalvo::synth::SynthRecording day = kalvo::synth::generate(model);
            kalvo::TraceRecord& trace = s.traceAt(i);
            trace.sac = day.header;
            trace.sac.e = static_cast<float>(day.header.delta * day.header.npts);
            trace.original = kalvo::SampleArray::fromValues(day.samples);
            trace.display = trace.original;
            trace.pyramid = std::make_shared<const kalvo::MinMaxPyramid>(trace.original);
            // As the load does: the trend line is fitted in the background.
            trace.trendFit = fits->request(trace.display, trace.sac.npts);
            trace.view.gain = 1.0f;
        }
        s.timeAxisEnd = s.traces.at(0).sac.delta * static_cast<float>(s.traces.at(0).sac.npts) + 15;
        s.currentIndex = 0;
        s.currentRow = 0;
    }
};

DayTraces& oneDay() {
    static DayTraces traces(1);
    return traces;
}

/// The six buttons in turn, from the unzoomed trace.
void pressSixButtons(kalvo::BrowseState& s, BenchView& view) {
    s.traces.at(0).view.window = {0, 0};
    s.traces.at(0).view.gain = 1.0f;
    s.traces.at(0).view.zoomed = false;
    for (int button = 0; button < kalvo::kZoomButtons; ++button)
        kalvo::pressZoomButton(s, view, button);
}

void BM_zoom_day_trace(benchmark::State& state) {
    kalvo::BrowseState& s = oneDay().session;
    BenchView view(1);
    for (auto _ : state)
        pressSixButtons(s, view);
    state.counters["npts"] = s.traces.at(0).sac.npts;
}
BENCHMARK(BM_zoom_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zoom_day_trace_reference(benchmark::State& state) {
    kalvo::BrowseState& s = oneDay().session;
    BenchView view(1);
    view.noting = true;
    pressSixButtons(s, view);
    int64_t samples = 0;
    for (const BenchView::Range& r : view.drawn)
        samples += r.last - r.first + 1;
    for (auto _ : state) {
        for (const BenchView::Range& r : view.drawn)
            plainMinMax(r.values, r.first, r.last);
    }
    state.counters["windows"] = static_cast<double>(view.drawn.size());
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_zoom_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zoom_day_trace_first_trend(benchmark::State& state) {
    kalvo::BrowseState& s = oneDay().session;
    BenchView view(1);
    for (auto _ : state) {
        s.traces.at(0).trendRemoved = {};
        s.traces.at(0).view.gain = 1.0f;
        s.traces.at(0).view.zoomed = false;
        kalvo::pressZoomButton(s, view, 0);
    }
}
BENCHMARK(BM_zoom_day_trace_first_trend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zoom_day_trace_first_trend_reference(benchmark::State& state) {
    kalvo::BrowseState& s = oneDay().session;
    const std::span<const float> values = s.traces.at(0).display.values();
    for (auto _ : state)
        plainMinMax(values, 1, static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_zoom_day_trace_first_trend_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zoom_day_trace_first_trend_unfitted(benchmark::State& state) {
    kalvo::BrowseState& s = oneDay().session;
    BenchView view(1);
    for (auto _ : state) {
        s.traces.at(0).trendRemoved = {};
        s.traces.at(0).trendFit = {};
        s.traces.at(0).view.gain = 1.0f;
        s.traces.at(0).view.zoomed = false;
        kalvo::pressZoomButton(s, view, 0);
    }
}
BENCHMARK(BM_zoom_day_trace_first_trend_unfitted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zoom_day_trace_first_trend_unfitted_reference(benchmark::State& state) {
    BM_zoom_day_trace_first_trend_reference(state);
}
BENCHMARK(BM_zoom_day_trace_first_trend_unfitted_reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One hour in the middle of the day, on the common axis.
constexpr double kHourStart = 41400.0;
constexpr double kHourEnd = 45000.0;

/// Recordings written into a folder of their own, removed at exit.
class BenchFolder {
  public:
    BenchFolder(const std::string& tag, int count, const kalvo::synth::SynthTrace& model) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/kalvo-zoom-" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        for (int i = 0; i < count; ++i) {
            kalvo::synth::SynthTrace trace = model;
            char station[16];
            std::snprintf(station, sizeof station, "S%03d", i % 1000);
            trace.station = station;
            trace.component = i % 3 == 0 ? "HHZ" : i % 3 == 1 ? "HHN" : "HHE";
            trace.seed = model.seed + static_cast<uint64_t>(i);
            trace.second = i % 60;
            char name[32];
            std::snprintf(name, sizeof name, "%s.%05d.SAC", tag.c_str(), i);
            kalvo::synth::writeTrace((m_folder / name).string(), trace);
        }
        ::sync();
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    std::string folder() const { return m_folder.string(); }

  private:
    fs::path m_folder;
};

/// The windows made for the benchmarks; closed before the application ends.
std::vector<std::unique_ptr<kalvo::MainWindow>>& windows() {
    static std::vector<std::unique_ptr<kalvo::MainWindow>> all;
    return all;
}

/// A 1920 x 1080 window (offscreen) with a folder loaded.
kalvo::MainWindow* windowOn(const BenchFolder& folder) {
    auto w = std::make_unique<kalvo::MainWindow>();
    w->resize(1920, 1080);
    w->show();
    QCoreApplication::processEvents();
    w->openFolder(QString::fromStdString(folder.folder()));
    QCoreApplication::processEvents();
    windows().push_back(std::move(w));
    return windows().back().get();
}

kalvo::MainWindow& dayWindow() {
    static BenchFolder folder("day", 30, kalvo::synth::dayTrace());
    static kalvo::MainWindow* window = windowOn(folder);
    return *window;
}

void BM_zoom_all_30_day_traces(benchmark::State& state) {
    kalvo::MainWindow& window = dayWindow();
    kalvo::BrowseState& s = window.browseState();
    if (s.traceCount() != 30) {
        state.SkipWithError("not every file was loaded");
        return;
    }
    kalvo::BrowseEvents& view = *window.browseEvents();
    s.zoomAll = true;
    // The drag on the first row, as the window's pointer handlers run it.
    for (auto _ : state) {
        kalvo::CutTexts& boxes = window.windowState().selectionTexts;
        kalvo::selectionMousePressed(s, view, boxes, 0, kRightButton, kHourStart);
        kalvo::selectionMouseMoved(s, view, boxes, 0, kRightButton, kHourEnd);
        kalvo::selectionMouseReleased(s, view, 0, kRightButton);
        QCoreApplication::processEvents();
    }
    s.zoomAll = false;
    state.counters["traces"] = s.traceCount();
}
BENCHMARK(BM_zoom_all_30_day_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zoom_all_30_day_traces_reference(benchmark::State& state) {
    kalvo::BrowseState& s = dayWindow().browseState();
    for (auto _ : state) {
        for (int32_t i = 0; i < s.traceCount(); ++i) {
            const float delta = s.traceAt(i).sac.delta;
            plainMinMax(s.traceAt(i).display.values(), std::lround(kHourStart / delta),
                        std::lround(kHourEnd / delta));
        }
    }
}
BENCHMARK(BM_zoom_all_30_day_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kShortCount = 2000;

kalvo::MainWindow& shortWindow() {
    static const kalvo::synth::SynthTrace model = [] {
        kalvo::synth::SynthTrace t;
        t.delta = 0.01;
        t.npts = 6000;
        t.pArrival = 20.0;
        t.sArrival = 27.0;
        return t;
    }();
    static BenchFolder folder("short", kShortCount, model);
    static kalvo::MainWindow* window = windowOn(folder);
    return *window;
}

void BM_reset_all_2000_short_traces(benchmark::State& state) {
    kalvo::MainWindow& window = shortWindow();
    if (window.browseState().traceCount() != kShortCount) {
        state.SkipWithError("not every file was loaded");
        return;
    }
    for (auto _ : state) {
        window.toolStrip()->resetButton(1)->click();
        QCoreApplication::processEvents();
    }
    state.counters["traces"] = window.browseState().traceCount();
}
BENCHMARK(BM_reset_all_2000_short_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_reset_all_2000_short_traces_reference(benchmark::State& state) {
    kalvo::BrowseState& s = shortWindow().browseState();
    for (auto _ : state) {
        for (int32_t i = 0; i < s.traceCount(); ++i) {
            const std::span<const float> values = s.traceAt(i).original.values();
            if (!values.empty())
                plainMinMax(values, 1, static_cast<int64_t>(values.size()));
        }
    }
}
BENCHMARK(BM_reset_all_2000_short_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kalvo::bench::runQtBenchmarks(argc, argv, [] { windows().clear(); });
}
