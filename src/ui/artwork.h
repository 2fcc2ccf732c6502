#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace kalvo {

/// Number of zoom and shift buttons of the tool strip.
inline constexpr int kZoomButtonCount = 6;

/// Icon of zoom button `index` (0 zoom in vertically, 1 zoom out vertically, 2 shift left,
/// 3 shift right, 4 zoom in horizontally, 5 zoom out horizontally).
QIcon zoomIcon(int index);

/// The small Kalvo logo (a trace on a dark red badge with the name), `size` in logical pixels.
QPixmap logoPixmap(QSize size, qreal devicePixelRatio = 1.0);

/// The application icon.
QIcon applicationIcon();

}  // namespace kalvo
