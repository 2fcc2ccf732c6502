#pragma once

#include <cstdint>

#include "browse/browse_state.h"
#include "ui/window_state.h"

namespace kalvo {

class MainWindow;

/// Mouse button released over fileCheck(k): its state mirrored to the trace toggle, then row k
/// made current (MainWindow::selectTraceRow).
void fileCheckReleased(MainWindow& window, int32_t k);

/// Mouse button released over the trace toggle traceToggle(k), after a click toggled it: its
/// emphasis and fileCheck(k) follow its checked state, then row k is made current; currentRow
/// and currentIndex = k.
void traceToggleReleased(MainWindow& window, int32_t k);

/// Row colours and toggle emphasis for a selection of `row` (the state part of
/// MainWindow::selectTraceRow): every row checked -> checkedRowColor, unchecked ->
/// uncheckedRowColor, `row` -> selectedRowColor; currentRow and currentIndex = row.
void applySelection(BrowseState& session, WindowState& state, int32_t row);

/// Vertical scroll position that brings trace row k to the top: round(h) x k / count, the
/// product in 64 bits (so that it holds for any row of a long list) and the division in
/// double precision.
int32_t stationClickScrollPosition(double virtualHeight, int32_t k, int32_t count);

}  // namespace kalvo
