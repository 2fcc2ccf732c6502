#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/browse_events.h"
#include "browse/browse_state.h"
#include "signal/processing.h"
#include "signal/trace_processing.h"

namespace kalvo {

/// Prefix of the log line of a trace that the window's processing refused.

/// The loaded samples of every trace with its sample interval, in trace order, as the
/// window's processing takes them (they share the traces' buffers).
std::vector<ProcessingInput> processingInputs(const BrowseState& session);

/// Why the trace at index i cannot take any processing ("" when it can): see whyNotProcessable.
std::string whyTraceNotProcessable(const BrowseState& session, int32_t i);

/// Shows the processing's result for the trace at index i: the processed samples become the ones
/// drawn, with their pyramid, the row's note says what was done ("BP 1-10 Hz, 4, zero-phase"),
/// and the row is drawn again over the window it shows, zoom and selection unchanged. A trace
/// that refused it shows its raw samples, notes "not processed" and logs one line.
void showProcessedTrace(BrowseState& session, BrowseEvents& events, int32_t i,
                        ProcessedTrace&& result, const ProcessingOptions& options);

/// Every trace shows its raw samples again, without a note; rows that showed processed samples
/// are drawn again.
void showRawTraces(BrowseState& session, BrowseEvents& events);

/// Draws the trace at index i again from its samples drawn, over the window its row shows.
void redrawTraceAsViewed(BrowseState& session, BrowseEvents& events, int32_t i);

}  // namespace kalvo
