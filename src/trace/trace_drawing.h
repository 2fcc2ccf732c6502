#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sac/sac_header.h"
#include "sac/sac_markers.h"
#include "sac/sample_array.h"
#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"
#include "trace/trace_record.h"
#include "trace/trace_view.h"

namespace kalvo {

/// Everything one drawing of a trace into its row depends on, handed to whoever draws it.
///
/// iBegin 1 starts the view at time 0 with the trace's first sample; iEnd == npts ends it at
/// timeAxisEnd; other values are positions on the common time axis in this trace's sample
/// intervals.
struct TraceDrawing {
    int32_t trace = 0;  ///< index of the trace drawn among the loaded traces
    int32_t row = 0;    ///< the trace row drawn into
    int32_t iBegin = 1;
    int32_t iEnd = 0;
    double offsetSeconds = 0.0;  ///< the trace's startSeconds: its first sample on the common axis
    float delta = 0.0f;          ///< the trace's delta
    int32_t npts = 0;            ///< the trace's npts
    float gain = 1.0f;           ///< the trace's gain
    double timeAxisEnd = 0.0;    ///< seconds of the common time axis
    /// The view starts at iBegin's time even where that lies before the trace's first sample
    /// (rows that share one window keep one axis); otherwise such a view starts at time 0.
    bool keepWindowStart = false;
    /// The labels of the time axis, and its zero (the reference time, DateTime's seconds) for
    /// UTC labels.
    TimeAxisMode timeAxis = TimeAxisMode::Seconds;
    int64_t referenceSeconds = 0;
    /// What its time markers are drawn from: the trace's header and markers, and the common
    /// axis' zero (the reference time).
    SacHeader header;
    std::vector<TraceMarker> traceMarkers;
    TraceTime axisZero;
    /// The samples drawn (usually a share of the trace's buffer); none: the row stays blank.
    SampleArray samples;
    /// Describes `samples` when set; the drawing builds one otherwise.
    std::shared_ptr<const MinMaxPyramid> pyramid;
    /// When set and describing `samples`, they are drawn less this line (as removeLine would
    /// have left them).
    std::shared_ptr<const DetrendedSamples> detrended;
};

}  // namespace kalvo
