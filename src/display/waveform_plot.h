#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "display/marker_layout.h"
#include "display/plot_math.h"
#include "sac/sample_array.h"
#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"
#include "trace/trace_drawing.h"

namespace kalvo {

class TraceSurface;

/// A drawing as it was made, kept by the surface, so that the same picture can be drawn again
/// later (after its image was released). `pyramid` describes `samples` (built when it was
/// missing); with `detrended` set it is not used.
struct TracePlot : TraceDrawing {
    /// Colour of the waveform: the surface's foreground colour when it was drawn.
    Rgb waveColour = 0;
    /// minOfSamples and maxOfSamples of the samples, once computed (a redraw does not repeat them,
    /// nor their log lines).
    std::optional<SampleRange> extremes;
    /// The trace's time markers, drawn over the waveform and the axes.
    std::vector<MarkerMark> markers;
};

/// Draws one trace into its row's surface, the only routine that draws waveforms.
///
/// Draws `drawing` into the surface and gives the plot's amplitude scale, once it was framed.
/// Failures end the drawing with one log line kLogPlot + the description; what
/// was drawn stays. A delta that is not a positive number fails before the surface is cleared
/// (no scale); samples beyond those in memory or without a finite drawn value stop the
/// waveform there.
///
/// The samples are drawn less `drawing.detrended` when it describes them (a share of the same
/// samples, npts of them), as if removeLine had been applied to them. `drawing.pyramid`, when it
/// describes the samples, is used as is (build it once at load); otherwise the surface's cached
/// pyramid is reused while it describes them, or a new one is built and cached on the surface.
/// The drawing is recorded on the surface so that it can be drawn again when its image comes
/// back (TraceSurface::recordedPlot()).
std::optional<AmplitudeFrame> plotTrace(const TraceDrawing& drawing, TraceSurface& surface);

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
