/*
 * Converts between twips and pixels at a given DPI or at the primary screen's, falling back to 96
 * when there is no application object, no screen or no usable reading.
 */
#include "controls/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <limits>

namespace kalvo {

namespace {
constexpr double DefaultDpi = 96.0;
}

double screenDpi() {
    if (!QGuiApplication::instance())
        return DefaultDpi;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return DefaultDpi;
    const double dpi = screen->logicalDotsPerInch();
    return dpi > 0 && std::isfinite(dpi) ? dpi : DefaultDpi;
}

int twipsToPixels(double twips, double dpi) {
    // In the default rounding mode 7.5 twips at 96 DPI are 0.5 pixel and give 0, while 22.5 are
    // 1.5 and give 2.
    const double pixels = std::nearbyint(twips * dpi / TwipsPerInch);
    if (!std::isfinite(pixels))
        return 0;
    constexpr double high = std::numeric_limits<int>::max();
    constexpr double low = std::numeric_limits<int>::min();
    // Converting a double outside the int range is undefined, so such lengths stop at the limits
    // before the cast.
    if (pixels >= high)
        return std::numeric_limits<int>::max();
    if (pixels <= low)
        return std::numeric_limits<int>::min();
    return static_cast<int>(pixels);
}

int twipsToPixels(double twips) {
    return twipsToPixels(twips, screenDpi());
}

double pixelsToTwips(double pixels, double dpi) {
    return dpi > 0 ? pixels * TwipsPerInch / dpi : 0.0;
}

double pixelsToTwips(double pixels) {
    return pixelsToTwips(pixels, screenDpi());
}

}  // namespace kalvo
