#pragma once

#include <cstdint>

#include "browse/session.h"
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
void applySelection(Session& session, WindowState& state, int32_t row);

}  // namespace kalvo
