#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sac/sac_header.h"
#include "sac/sac_markers.h"
#include "sac/sample_array.h"
#include "signal/calendar.h"
#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"
#include "signal/trend_fits.h"
#include "trace/trace_view.h"

namespace kalvo {

/// A moment to the nanosecond, counted from 1970-01-01 00:00:00 UTC without leap seconds.
struct TraceTime {
    int64_t nanoseconds = 0;
    friend auto operator<=>(const TraceTime&, const TraceTime&) = default;
};

/// What any recording format says of a trace, whatever its own header looks like: the stream
/// it belongs to, when its first sample was taken, and how its samples are spaced.
struct TraceMeta {
    std::string network;
    std::string station;
    std::string location;
    std::string channel;
    /// Time of the first sample; empty when the format's header gives no valid date.
    std::optional<TraceTime> start;
    double delta = 0.0;  ///< sample interval, seconds
    int64_t count = 0;   ///< number of samples
};

/// The stream code NET.STA.LOC.CHA of a trace (empty parts stay empty: ".KLV1..HHZ").
std::string channelCode(const TraceMeta& meta);

/// The neutral metadata of a SAC header: knetwk, kstnm, khole and kcmpnm with their trailing
/// blanks removed ("-12345" undefined becomes empty), the reference time nzyear..nzmsec plus b,
/// delta and npts.
TraceMeta sacTraceMeta(const SacHeader& header);

/// The moment of a calendar date and time (to the whole second).
TraceTime traceTimeOf(const DateTime& time);

/// The moment `seconds` after a SAC header's reference time (nzyear .. nzmsec), to the
/// nanosecond; empty when the header gives no valid date or the seconds are not finite.
std::optional<TraceTime> sacTimeAfterReference(const SacHeader& header, double seconds);

/// The moment of a marker of a trace with this header.
inline std::optional<TraceTime> markerTime(const SacHeader& header, const TraceMarker& marker) {
    return sacTimeAfterReference(header, marker.seconds);
}

/// Display(trace) less its least-squares line over 1..npts, as the vertical zoom in draws it:
/// the line and the extremes (`detrended`, the line taken off as samples are drawn), or, when
/// that form does not apply, a copy with the line removed and its pyramid.
struct TrendRemovedCopy {
    int32_t npts = 0;
    SampleArray source;  ///< a share of the Display it was made from
    std::shared_ptr<const DetrendedSamples> detrended;
    SampleArray samples;  ///< the samples with the line removed (without `detrended`)
    std::shared_ptr<const MinMaxPyramid> pyramid;
};

/// One trace of the loaded set, index 0 for the first file listed.
struct TraceRecord {
    std::string path;  ///< the file, exactly as listed
    /// Which segment of a miniSEED file the trace is (0 for the first); -1 for a SAC file.
    /// A miniSEED file is never written: `sac` is the header it is shown with, in memory.
    int32_t mseedSegment = -1;
    bool isMseed() const { return mseedSegment >= 0; }
    TraceMeta meta;
    SacHeader sac;         ///< the file's own header, with the corrections of the load
    SampleArray original;  ///< the samples as read
    SampleArray display;   ///< the samples drawn: a copy of `original`, sharing its buffer
                           ///< until one of them changes
    int32_t startSec = 0;  ///< whole seconds from the common reference time to its start
    /// Seconds from the common reference time to its first sample, to the nanosecond: where
    /// it is drawn.
    double startSeconds = 0.0;
    /// Min/max pyramid of the samples as loaded (null when nothing was read); the drawing uses
    /// it only while it describes the samples drawn.
    std::shared_ptr<const MinMaxPyramid> pyramid;
    /// The samples of the processing chosen in the window and their own pyramid; empty while
    /// none is chosen or when the trace refused it. `display` shares them while they are shown.
    SampleArray processed;
    std::shared_ptr<const MinMaxPyramid> processedPyramid;
    /// What the window's processing did to the trace ("BP 1-10 Hz, 4, zero-phase"), or why it
    /// did not; empty without processing.
    std::string processingNote;
    TraceView view;
    /// The least-squares line of the samples as loaded, fitted ahead after the load for the
    /// vertical zoom in.
    TrendFit trendFit;
    /// The samples of its last vertical zoom in (Display less its least-squares line) with
    /// their pyramid, kept while Display is unchanged, so that pressing again draws at once
    /// instead of fitting and reducing the whole trace anew.
    TrendRemovedCopy trendRemoved;
    /// Its time markers (o, a, t0..t9, f), as the file holds them or as picked since.
    std::vector<TraceMarker> markers;

    /// The samples a reset of the view draws: the processed ones while there are, else the
    /// original.
    const SampleArray& drawnSamples() const { return processed.empty() ? original : processed; }
    /// The pyramid of `display`: that of the processed samples while they are shown, else the
    /// load's.
    const std::shared_ptr<const MinMaxPyramid>& displayPyramid() const {
        return processedPyramid && processedPyramid->describes(display) ? processedPyramid
                                                                        : pyramid;
    }
};

}  // namespace kalvo
