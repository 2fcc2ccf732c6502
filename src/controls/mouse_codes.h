#pragma once

#include <QtCore/qnamespace.h>

#include <cmath>
#include <limits>

namespace kalvo {

/// Button code of a press or release: 1 left, 2 right, 4 middle, 0 any other.
constexpr int buttonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

/// Button state of a move: the sum of the codes of the buttons held down.
constexpr int heldButtonsCode(Qt::MouseButtons buttons) {
    return (buttons.testFlag(Qt::LeftButton) ? 1 : 0) +
           (buttons.testFlag(Qt::RightButton) ? 2 : 0) +
           (buttons.testFlag(Qt::MiddleButton) ? 4 : 0);
}

/// Shift state: 1 Shift, 2 Ctrl, 4 Alt.
constexpr int modifierCode(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) +
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) +
           (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

/// A pointer coordinate to whole pixels: nearest, halves to the even neighbour, kept in range.
inline long long roundToPixel(double value) {
    if (!std::isfinite(value))
        return 0;
    constexpr double limit = static_cast<double>(std::numeric_limits<int>::max());
    if (value > limit)
        return std::numeric_limits<int>::max();
    if (value < -limit)
        return -std::numeric_limits<int>::max();
    return static_cast<long long>(std::nearbyint(value));
}

}  // namespace kalvo
