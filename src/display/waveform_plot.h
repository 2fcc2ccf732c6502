#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "browse/session.h"
#include "display/marker_layout.h"
#include "display/plot_math.h"
#include "sac/sample_array.h"
#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"

namespace kalvo {

class TraceSurface;

/// Everything one waveform drawing depends on, captured when it is made, so that the same
/// picture can be drawn again later (after its image was released) without the shared state.
struct TracePlot {
    int32_t iBegin = 1;
    int32_t iEnd = 0;
    int32_t offsetSec = 0;
    int32_t traceNo = 0;
    float delta = 0.0f;        ///< the trace's delta
    int32_t npts = 0;          ///< the trace's npts
    float gain = 1.0f;         ///< the trace's gain
    float timeAxisEnd = 0.0f;  ///< TimeAxisEnd
    /// The labels of the time axis, and its zero (RefTime, DateTime's seconds) for UTC labels.
    TimeAxisMode timeAxis = TimeAxisMode::Seconds;
    int64_t referenceSeconds = 0;
    /// The samples drawn (WorkSamples at the time: a share of the trace's buffer).
    SampleArray samples;
    /// Describes `samples`; built when missing.
    std::shared_ptr<const MinMaxPyramid> pyramid;
    /// When set, `samples` are drawn less this line (it describes them), and `pyramid` is not
    /// used.
    std::shared_ptr<const DetrendedSamples> detrended;
    /// Colour of the waveform: the surface's foreground colour when it was drawn.
    Rgb waveColour = 0;
    /// MinOfArray and MaxOfArray of the samples, once computed (a redraw does not repeat them,
    /// nor their log lines).
    std::optional<SampleRange> extremes;
    /// The trace's time markers, drawn over the waveform and the axes.
    std::vector<MarkerMark> markers;
};

/// Draws one trace into its row's surface, the only routine that draws waveforms.
///
/// Reads `WorkSamples`, trace `traceNo`'s header (delta, npts) and view gain, and
/// `TimeAxisEnd`; writes `PlotYMin`, `PlotYMax`, `PlotYStep`. iBegin 1 starts the view at time
/// 0 with the trace's first sample; iEnd == npts ends it at TimeAxisEnd; other values are
/// positions on the common time axis in this trace's sample intervals. The caller's values
/// are not changed. Failures end the drawing with one log line "PlotWaveFormDataArray" + the
/// description; what was drawn stays. A delta that is not a positive number fails before the
/// surface is cleared; samples beyond those in memory or without a finite drawn value stop the
/// waveform there.
///
/// With Session.WorkTrend set (and describing WorkSamples), WorkSamples are drawn less its line,
/// as if Remove_DC had been applied to them.
///
/// `pyramid`, when it describes WorkSamples, is used as is (build it once at load); otherwise
/// the surface's cached pyramid is reused while it describes them, or a new one is built and
/// cached on the surface. The drawing is recorded on the surface so that it can be drawn
/// again when its image comes back (TraceSurface::recordedPlot()).
void PlotWaveFormDataArray(int32_t iBegin, int32_t iEnd, TraceSurface& surface, int32_t offsetSec,
                           int32_t traceNo, Session& session,
                           std::shared_ptr<const MinMaxPyramid> pyramid = nullptr);

/// The drawing itself, from a captured description, without the shared state. `frame`
/// receives the amplitude frame as soon as it is known. Throws PlotFailure (or the failure of
/// a step) after drawing what could be drawn.
void drawTracePlot(const std::shared_ptr<const TracePlot>& plot, TraceSurface& surface,
                   std::optional<AmplitudeFrame>* frame);

/// Draws a recorded plot again, silently: its failures were logged when it was first drawn.
void redrawTracePlot(const std::shared_ptr<const TracePlot>& plot, TraceSurface& surface);

/// redrawTracePlot() for the recorded plot of each surface, with the same pixels, the
/// waveforms reduced and painted on worker threads at the same time. Surfaces without a
/// recorded plot are left alone.
void redrawTracePlots(std::span<TraceSurface* const> surfaces);

}  // namespace kalvo
