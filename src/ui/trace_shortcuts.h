#pragma once

#include <QPoint>
#include <Qt>
#include <optional>

namespace kalvo {

/// What a key or a wheel turn over a trace picture does: one of the tool strip's actions on
/// that trace, nothing of its own.
enum class TraceAction {
    ZoomInVertically = 0,  ///< zoomButton(0)
    ZoomOutVertically,     ///< zoomButton(1)
    ShiftLater,            ///< zoomButton(2), "Shift to left": the window moves to later times
    ShiftEarlier,          ///< zoomButton(3), "Shift to Right": to earlier times
    ZoomInHorizontally,    ///< zoomButton(4)
    ZoomOutHorizontally,   ///< zoomButton(5)
    ResetTrace,            ///< resetButton(0)
    ResetAll,              ///< resetButton(1)
};

/// The zoom button of an action, or -1 for the resets.
int zoomButtonOf(TraceAction action);

/// Keys on the focused trace: Left / Right shift to earlier / later times, Up / Down zoom in /
/// out horizontally, + (or =) / - zoom in / out vertically, Home resets the trace and Ctrl+Home
/// all traces. Other keys: none (they go on to the parents).
std::optional<TraceAction> keyAction(int key, Qt::KeyboardModifiers modifiers);

/// The wheel over a trace: forward / back zoom in / out horizontally; with Shift (or a sideways
/// wheel) shift to earlier / later times; with Ctrl zoom in / out vertically. `angleDelta` is
/// QWheelEvent::angleDelta(); none for a turn of no size.
std::optional<TraceAction> wheelAction(QPoint angleDelta, Qt::KeyboardModifiers modifiers);

/// The tool tips of the zoom buttons and of the resets with their keys and wheel moves.
const char* shortcutHint(TraceAction action);

}  // namespace kalvo
