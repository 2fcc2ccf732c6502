/*
 * Turns key presses and wheel turns over a trace picture into trace actions, and actions into
 * button numbers and tool tip texts. The functions keep no state and touch no widget, so carrying
 * out an action is left to the caller. The hint texts repeat the key and wheel bindings by hand,
 * so a changed binding has to be changed in both places.
 */
#include "ui/trace_shortcuts.h"

namespace kalvo {

// Relies on the order of the enumerators: the zoom and shift actions have the values 0 to 5, equal
// to their button numbers, and the resets follow. ShiftEarlier gives 3, ResetTrace (6) gives -1.
int zoomButtonOf(TraceAction action) {
    const int value = static_cast<int>(action);
    return value <= static_cast<int>(TraceAction::ZoomOutHorizontally) ? value : -1;
}

std::optional<TraceAction> keyAction(int key, Qt::KeyboardModifiers modifiers) {
    // Keypad and Shift (needed for "+" on many layouts) do not matter; Ctrl only for Home.
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::MetaModifier))
        return std::nullopt;
    // Tested before the general Ctrl check below, which would otherwise swallow Ctrl+Home.
    if (key == Qt::Key_Home)
        return ctrl ? TraceAction::ResetAll : TraceAction::ResetTrace;
    if (ctrl)
        return std::nullopt;
    switch (key) {
        case Qt::Key_Left:
            return TraceAction::ShiftEarlier;
        case Qt::Key_Right:
            return TraceAction::ShiftLater;
        case Qt::Key_Up:
            return TraceAction::ZoomInHorizontally;
        case Qt::Key_Down:
            return TraceAction::ZoomOutHorizontally;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return TraceAction::ZoomInVertically;
        case Qt::Key_Minus:
            return TraceAction::ZoomOutVertically;
        default:
            return std::nullopt;
    }
}

std::optional<TraceAction> wheelAction(QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
    // Some platforms turn a Shift+wheel into a sideways turn; either means shifting.
    const bool sideways = angleDelta.y() == 0;
    // The vertical turn wins when both axes moved: (120, 0) counts as a sideways turn of 120, (40,
    // -120) as a vertical turn back.
    const int turn = sideways ? angleDelta.x() : angleDelta.y();
    if (turn == 0)
        return std::nullopt;
    const bool forward = turn > 0;
    // Ctrl comes before Shift, so Ctrl+Shift+wheel zooms vertically, as does a sideways turn with
    // Ctrl.
    if (modifiers.testFlag(Qt::ControlModifier))
        return forward ? TraceAction::ZoomInVertically : TraceAction::ZoomOutVertically;
    if (modifiers.testFlag(Qt::ShiftModifier) || sideways)
        return forward ? TraceAction::ShiftEarlier : TraceAction::ShiftLater;
    return forward ? TraceAction::ZoomInHorizontally : TraceAction::ZoomOutHorizontally;
}

const char* shortcutHint(TraceAction action) {
    switch (action) {
        case TraceAction::ZoomInVertically:
            return "+ or Ctrl+wheel forward";
        case TraceAction::ZoomOutVertically:
            return "- or Ctrl+wheel back";
        case TraceAction::ShiftLater:
            return "Right arrow or Shift+wheel back";
        case TraceAction::ShiftEarlier:
            return "Left arrow or Shift+wheel forward";
        case TraceAction::ZoomInHorizontally:
            return "Up arrow or wheel forward";
        case TraceAction::ZoomOutHorizontally:
            return "Down arrow or wheel back";
        case TraceAction::ResetTrace:
            return "Home";
        case TraceAction::ResetAll:
            return "Ctrl+Home";
    }
    return "";
}

}  // namespace kalvo
