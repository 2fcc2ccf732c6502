#pragma once

#include <cstdint>

#include "browse/browse_events.h"
#include "browse/browse_state.h"
#include "trace/selection_texts.h"

namespace kalvo {

// The right-button range selection on trace row k's picture tracePicture(k). x is in the picture's
// user units, seconds on the common time axis. Button codes 1 left, 2 right, 4 middle (a move
// reports the sum of the buttons held). None of these handles its own failures (a row without
// a loaded trace, a trace whose delta is 0 at the release, a position beyond 32 bits): they
// throw and the caller logs; the release restores the default pointer in any case.

/// The selection the three selection texts `boxes` hold after any change of them (the mouse
/// below, typing); whether it is being dragged stays. The boxes are their holder's (the window's
/// "Cut and Save" boxes, a subcommand's range): the mouse writes into them, the rules of
/// trace/selection_texts keep them consistent, and the session keeps the range they give.
void readSelectionTexts(BrowseState& session, const CutTexts& boxes);

/// Pointer pressed: row k's trace becomes current; the right button starts a selection at x
/// (the window's start, the band selectionBand(k), selectionBox(0) with three decimals, the
/// picture's vertical scale set to the trace's own minimum and maximum).
void selectionMousePressed(BrowseState& session, BrowseEvents& events, CutTexts& boxes, int32_t k,
                           int button, double x);

/// Pointer moved with the right button held: while selecting, the band, the window's end, the
/// view's zoomed,
/// selectionBox(1) and selectionBox(2) follow x (at least 1 s right of the start); otherwise
/// selectionBox(0) shows x.
void selectionMouseMoved(BrowseState& session, BrowseEvents& events, CutTexts& boxes, int32_t k,
                         int button, double x);

/// Pointer released: for the right button the band goes, and the trace (or, with zoomAll,
/// every trace with its own sample interval) is drawn through the selected range.
void selectionMouseReleased(BrowseState& session, BrowseEvents& events, int32_t k, int button);

}  // namespace kalvo
