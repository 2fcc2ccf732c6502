#pragma once

#include <cstdint>
#include <vector>

#include "browse/browse_events.h"
#include "browse/browse_state.h"

namespace kalvo {

/// Loads every listed file onto the common time axis and draws it. Failures end the load with
/// one log line (kLogLoad). A file that cannot be read keeps its own header and an
/// empty sample array (a blank row); the load goes on.
void loadTraces(BrowseState& session, BrowseEvents& events);

/// referenceTime (the minute of the earliest first sample), each trace's startSeconds (when its
/// first sample was recorded, reference time + b, after referenceTime) and startSec (the whole
/// seconds of it), timeAxisEnd (the latest end of a last sample's interval after referenceTime,
/// rounded up, + 15 s) from the files of traces[0..n-1], over the traces whose start and length
/// are valid. A trace without them (a file that cannot be read, an impossible date or time,
/// delta x npts beyond any date) gets one line
/// kLogTimeAxis and is left off the axis. Gives, for the trace at each index,
/// whether it is on the axis. Other failures (no trace on the axis, a span beyond 32 bits): one
/// line and the values computed so far stay. The lines go to `errors`.
std::vector<bool> placeOnTimeAxis(BrowseState& session, int32_t n, ErrorReport& errors);

/// Removes the trace rows beyond row 0 (and the listed files beyond the first too when
/// `alsoFileRows`); the rows 0 are hidden.
void removeRows(BrowseState& session, BrowseEvents& events, bool alsoFileRows);

/// Draws the trace at index `at` into its row, as just loaded; when it is not the last of
/// `count`, adds row at + 1. The load and the reset of all traces build their rows this way.
void showTraceRowAndCreateNext(BrowseState& session, BrowseEvents& events, int32_t at,
                               int32_t count);

}  // namespace kalvo
