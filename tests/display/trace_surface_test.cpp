/*
 * Drives a TraceSurface widget through scaling, drawing, repainting and mouse input, and reads the
 * results from its image, a grab or its signals. The tests size the surface before setting a
 * scale, because the expected pixels follow from both. setScale takes left, top, right and bottom,
 * so a top greater than the bottom makes y point up and heights negative.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>

#include "display/trace_surface.h"

namespace kalvo {
namespace {

// The top byte is masked off, so only red, green and blue are compared. The match is exact:
// blended edge pixels do not count.
int countColour(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return count;
}

TEST(TraceSurface, UserScaleMapsOntoThePixels) {
    TraceSurface surface;
    surface.resize(200, 100);
    EXPECT_DOUBLE_EQ(surface.scaleHeight(), 100.0);  // pixels until a scale is set
    // 100 units across 200 pixels and -20 units down 100 pixels: x = 50 falls on pixel 100, and y
    // = 0 on (0 - 10) / -20 x 100 = 50.
    surface.setScale(0.0, 10.0, 100.0, -10.0);
    EXPECT_DOUBLE_EQ(surface.scaleHeight(), -20.0);
    EXPECT_EQ(surface.toPixels({50.0, 0.0}), QPointF(100.0, 50.0));
    EXPECT_EQ(surface.toUser({100.0, 50.0}), QPointF(50.0, 0.0));

    // With y pointing up a text's height is a negative number of user units.
    surface.setFontSize(8);
    const double pixels = QFontMetricsF(surface.textFont(), &surface).height();
    EXPECT_DOUBLE_EQ(surface.textHeight("6"), -pixels * 0.2);
    EXPECT_GT(surface.textWidth("000.00E+00"), surface.textWidth("0"));
    surface.setScale(0.0, -10.0, 100.0, 10.0);
    EXPECT_GT(surface.textHeight("6"), 0.0);
}

TEST(TraceSurface, LinesTextAndPenPosition) {
    TraceSurface surface;
    surface.resize(200, 100);
    surface.setBackColor(QColor(0, 255, 0));
    surface.clear();
    surface.setScale(0.0, 10.0, 100.0, -10.0);
    // x 10 and 90 become pixels 20 and 180, and y = 5 becomes row 25. That is 161 red pixels, of
    // which the blue line then overwrites one.
    surface.line({10.0, 5.0}, {90.0, 5.0}, QColor(255, 0, 0));
    EXPECT_EQ(surface.currentPoint(), QPointF(90.0, 5.0));
    surface.setForeColor(QColor(0, 0, 255));
    surface.lineTo({90.0, -5.0});
    const QImage& image = surface.image();
    // Columns 20..180 with both ends set; the blue line from the pen position covers 180.
    EXPECT_EQ(countColour(image, qRgb(255, 0, 0)), 160);
    EXPECT_EQ(image.pixel(180, 25) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(20, 25) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(180, 75) & 0xFFFFFF, 0x0000FFu);

    // A text's top-left corner sits at the text position; nothing is drawn above or left of
    // it, and no background box covers the rest.
    surface.clear();
    surface.setForeColor(QColor(0, 0, 0));
    // User position (50, 0) is pixel (100, 50), the corner that bounds the ink below.
    surface.setTextPosition({50.0, 0.0});
    surface.drawText("888");
    const QImage& text = surface.image();
    int ink = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QRgb p = text.pixel(x, y) & 0xFFFFFF;
            if (p == 0x00FF00u)
                continue;
            ++ink;
            EXPECT_GE(x, 100);
            EXPECT_GE(y, 50);
        }
    }
    EXPECT_GT(ink, 10);
    // Fewer than 400 pixels may differ from the background, so a filled box behind the text would
    // be noticed if it exceeded that.
    EXPECT_GT(countColour(text, qRgb(0, 255, 0)), 200 * 100 - 400);
}

TEST(TraceSurface, ImagePersistsAcrossRepaintsUntilReleased) {
    TraceSurface surface;
    surface.resize(120, 40);
    surface.clear();
    surface.setScale(0.0, 1.0, 1.0, -1.0);
    surface.line({0.1, 0.0}, {0.9, 0.5}, QColor(0, 0, 0));
    const QImage drawn = surface.image().copy();
    // QImage equality also compares formats, hence the conversion of the grabbed picture.
    EXPECT_EQ(surface.grab().toImage().convertToFormat(QImage::Format_RGB32), drawn);
    surface.repaint();
    EXPECT_EQ(surface.grab().toImage().convertToFormat(QImage::Format_RGB32), drawn);
    EXPECT_EQ(surface.image(), drawn);

    int asked = 0;
    QObject::connect(&surface, &TraceSurface::needsRedraw, [&asked] { ++asked; });
    surface.releaseImage();
    EXPECT_FALSE(surface.hasImage());
    EXPECT_DOUBLE_EQ(surface.scaleBottom(), -1.0);  // the scale outlives the image
    // grab() paints synchronously, so the signal has been counted by the next line.
    surface.grab();
    EXPECT_EQ(asked, 1);  // nothing recorded to draw it again: the owner is asked
}

TEST(TraceSurface, MouseEventsArriveInUserUnits) {
    TraceSurface surface;
    surface.resize(200, 100);
    surface.setScale(0.0, 10.0, 100.0, -10.0);
    // Starting at -1 makes a signal that never arrives fail the checks.
    int button = -1, shift = -1;
    double x = 0.0, y = 0.0;
    QObject::connect(&surface, &TraceSurface::mousePressed,
                     [&](int b, int s, double ux, double uy) {
                         button = b;
                         shift = s;
                         x = ux;
                         y = uy;
                     });
    // Row 25 is 10 - 25 x 0.2 = 5 in user units.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100.0, 25.0), QPointF(100.0, 25.0),
                      Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&surface, &press);
    // The signal carries plain numbers: 2 for the right button and 1 for Shift, which is not the
    // value of Qt::ShiftModifier.
    EXPECT_EQ(button, 2);
    EXPECT_EQ(shift, 1);
    EXPECT_DOUBLE_EQ(x, 50.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
}

}  // namespace
}  // namespace kalvo
