/*
 * Builds one fixed-pitch font from a point size, which may be fractional.
 */
#include "ui/fonts.h"

namespace kalvo {

QFont fixedWidthFont(qreal pointSize) {
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace kalvo
