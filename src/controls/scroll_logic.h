#pragma once

#include <QtCore/qnamespace.h>
#include <QAbstractSlider>

#include <algorithm>
#include <optional>

// The numbers behind ScrollViewport, free of widgets: which directions scroll, how a requested
// position is stored, and what position each scroll-bar action asks for.
namespace kalvo::scroll_logic {

/// A scroll-bar action, for either direction ("back" is left or up).
enum class BarAction {
    LineBack,
    LineForward,
    PageBack,
    PageForward,
    Thumb,
    ToStart,
    ToEnd,
    Release  ///< the bar released: no position change, the scroll ended
};

/// One direction's settings: virtual size (virtualWidth or virtualHeight), lineStep,
/// pageStep.
struct Axis {
    int virtualSize = 1000;
    int lineStep = 10;
    int pageStep = 100;
};

/// scrollBars 1 and 3 scroll horizontally.
constexpr bool scrollsHorizontally(int scrollBars) {
    return scrollBars == 1 || scrollBars == 3;
}
/// scrollBars 2 and 3 scroll vertically.
constexpr bool scrollsVertically(int scrollBars) {
    return scrollBars == 2 || scrollBars == 3;
}

/// The stored position for a requested one: at most virtualSize - pageStep, and 0 for a
/// request below 0. A virtual area smaller than one page (possible after the virtual size
/// shrank below pageStep) stores 0, never a negative position.
constexpr int clampPosition(long long requested, int virtualSize, int pageStep) {
    if (requested < 0)
        return 0;
    const long long top = static_cast<long long>(virtualSize) - pageStep;
    const long long stored = std::min(requested, top);
    return stored < 0 ? 0 : static_cast<int>(stored);
}

/// pageStep is never larger than the virtual size it is set against, and not negative.
constexpr int clampPageStep(int value, int virtualSize) {
    return std::clamp(value, 0, std::max(virtualSize, 0));
}

/// Virtual sizes and small changes are not negative.
constexpr int clampNonNegative(int value) {
    return std::max(value, 0);
}

/// scrollBars keeps to 0 (none) .. 3 (both).
constexpr int clampScrollBars(int value) {
    return std::clamp(value, 0, 3);
}

/// The position an action asks for, before the setting rules clamp it; none for scrollEnded.
/// `thumb` is the scroll bar's thumb position (used by Thumb only).
constexpr std::optional<long long> requestedPosition(BarAction action, int current, int thumb,
                                                     const Axis& axis) {
    const long long pos = current;
    switch (action) {
        case BarAction::LineBack:
            return pos <= 0 ? 0 : pos - axis.lineStep;
        case BarAction::LineForward:
            return pos >= axis.virtualSize ? axis.virtualSize : pos + axis.lineStep;
        case BarAction::PageBack:
            return axis.pageStep >= pos ? 0 : pos - axis.pageStep;
        case BarAction::PageForward:
            return pos >= axis.virtualSize ? axis.virtualSize : pos + axis.pageStep;
        case BarAction::Thumb:
            return thumb;
        case BarAction::ToStart:
            return 0;
        case BarAction::ToEnd:
            return axis.virtualSize;
        case BarAction::Release:
            return std::nullopt;
    }
    return std::nullopt;
}

/// The action behind a QAbstractSlider::SliderAction (none for SliderNoAction). "Sub" goes
/// left or up on both bars.
constexpr std::optional<BarAction> barActionFor(int sliderAction) {
    switch (sliderAction) {
        case QAbstractSlider::SliderSingleStepSub:
            return BarAction::LineBack;
        case QAbstractSlider::SliderSingleStepAdd:
            return BarAction::LineForward;
        case QAbstractSlider::SliderPageStepSub:
            return BarAction::PageBack;
        case QAbstractSlider::SliderPageStepAdd:
            return BarAction::PageForward;
        case QAbstractSlider::SliderToMinimum:
            return BarAction::ToStart;
        case QAbstractSlider::SliderToMaximum:
            return BarAction::ToEnd;
        case QAbstractSlider::SliderMove:
            return BarAction::Thumb;
        default:
            return std::nullopt;
    }
}

/// Qt counts the page inside a slider's document (length = maximum + page step), so a bar over
/// 0 .. virtualSize with page pageStep has the maximum virtualSize - pageStep: exactly the
/// largest position the setting rules store.
constexpr int barMaximum(int virtualSize, int pageStep) {
    return std::max(0, static_cast<int>(std::min<long long>(
                           static_cast<long long>(virtualSize) - pageStep, 0x7fffffff)));
}

/// The screen-wide pointer shown while the mouse drags the view.
constexpr Qt::CursorShape trackCursor(int scrollBars) {
    switch (scrollBars) {
        case 1:
            return Qt::SizeHorCursor;
        case 2:
            return Qt::SizeVerCursor;
        case 3:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace kalvo::scroll_logic
