#pragma once

#include <QRect>

#include "controls/twips.h"

namespace kalvo {

/// A design length in twips as pixels of the primary screen.
inline int tw(double twips) {
    return twipsToPixels(twips);
}

/// A design rectangle (left, top, width, height in twips) as pixels.
inline QRect twipsRect(double left, double top, double width, double height) {
    return QRect(tw(left), tw(top), tw(width), tw(height));
}

}  // namespace kalvo
