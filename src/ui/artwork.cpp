#include "ui/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace kalvo {

namespace {

const QColor kInk(38, 58, 92);
const QColor kBadgeTop(150, 24, 24);
const QColor kBadgeBottom(96, 0, 0);

// An arrow head at `tip` pointing along the unit vector (dx, dy), in a 16 x 16 design grid.
void arrowHead(QPainter& p, QPointF tip, double dx, double dy) {
    const double length = 4.0;
    const double half = 3.2;
    const QPointF back(tip.x() - dx * length, tip.y() - dy * length);
    const QPointF normal(-dy * half, dx * half);
    p.drawPolygon(QPolygonF({tip, back + normal, back - normal}));
}

// The six tool-strip pictures in a 16 x 16 design grid: a guide line for the axis that is
// scaled and arrows that push away from it (zoom in) or towards it (zoom out).
void drawZoomGlyph(QPainter& p, int index) {
    QPen pen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(kInk);
    const bool vertical = index == 0 || index == 1;
    const bool horizontal = index == 4 || index == 5;
    if (vertical || horizontal) {
        const bool outward = index == 0 || index == 4;
        QPen guide(QColor(150, 160, 175), 1.2);
        p.setPen(guide);
        if (vertical)
            p.drawLine(QPointF(2, 8), QPointF(14, 8));
        else
            p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.setPen(pen);
        for (const double sign : {-1.0, 1.0}) {
            // Shaft from near the guide to near the edge, the head at the far (outward) or
            // near (inward) end.
            const double nearEnd = 8 + sign * (outward ? 1.5 : 2.0);
            const double farEnd = 8 + sign * (outward ? 7.0 : 7.5);
            QPointF a = vertical ? QPointF(8, nearEnd) : QPointF(nearEnd, 8);
            QPointF b = vertical ? QPointF(8, farEnd) : QPointF(farEnd, 8);
            const double dirX = vertical ? 0.0 : (outward ? sign : -sign);
            const double dirY = vertical ? (outward ? sign : -sign) : 0.0;
            const QPointF tip = outward ? b : a;
            const QPointF shaftEnd = tip - QPointF(dirX * 3.0, dirY * 3.0);
            p.drawLine(outward ? a : b, shaftEnd);
            p.setPen(Qt::NoPen);
            arrowHead(p, tip, dirX, dirY);
            p.setPen(pen);
        }
        return;
    }
    // Shift left (2) or right (3): a trace segment and an arrow along it.
    const double dir = index == 2 ? -1.0 : 1.0;
    QPen wave(QColor(150, 160, 175), 1.1);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    QPainterPath trace;
    trace.moveTo(1.5, 12.5);
    for (int i = 0; i <= 26; ++i) {
        const double x = 1.5 + i * 0.5;
        trace.lineTo(x, 12.5 - 1.6 * std::sin(i * 1.1));
    }
    p.drawPath(trace);
    p.setPen(pen);
    p.setBrush(kInk);
    const QPointF tip(8 + dir * 6.5, 6);
    p.drawLine(QPointF(8 - dir * 6.0, 6), tip - QPointF(dir * 3.0, 0));
    p.setPen(Qt::NoPen);
    arrowHead(p, tip, dir, 0);
}

QPixmap zoomPixmap(int index, int side, qreal ratio) {
    QPixmap pixmap(static_cast<int>(std::ceil(side * ratio)),
                   static_cast<int>(std::ceil(side * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    drawZoomGlyph(p, index);
    return pixmap;
}

// A short seismogram: quiet, a burst, a decaying coda; x and y in 0..1.
QPainterPath seismogramPath(const QRectF& area) {
    QPainterPath path;
    const int steps = 60;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        double amplitude = 0.06;
        if (t > 0.3)
            amplitude = 0.45 * std::exp(-(t - 0.3) * 4.0) + 0.06;
        const double y = 0.5 - amplitude * std::sin(i * 2.3) * ((i % 2) ? 1.0 : -0.8);
        const QPointF point(area.left() + t * area.width(), area.top() + y * area.height());
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

}  // namespace

QIcon zoomIcon(int index) {
    QIcon icon;
    for (const int side : {16, 32})
        icon.addPixmap(zoomPixmap(index, side, 1.0));
    return icon;
}

QPixmap logoPixmap(QSize size, qreal ratio) {
    QPixmap pixmap(static_cast<int>(std::ceil(size.width() * ratio)),
                   static_cast<int>(std::ceil(size.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF badge = QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient fill(badge.topLeft(), badge.bottomLeft());
    fill.setColorAt(0, kBadgeTop);
    fill.setColorAt(1, kBadgeBottom);
    p.setPen(QPen(QColor(70, 0, 0), 1));
    p.setBrush(fill);
    const double radius = std::min(size.width(), size.height()) * 0.22;
    p.drawRoundedRect(badge, radius, radius);

    // The trace on the left third, the name on the rest (only when the badge is wide).
    const bool wide = size.width() >= 2 * size.height();
    const QRectF traceArea = wide ? QRectF(badge.left() + radius * 0.8, badge.top() + 2,
                                           size.height() * 1.3, badge.height() - 4)
                                  : badge.adjusted(radius * 0.6, 2, -radius * 0.6, -2);
    p.setPen(QPen(QColor(255, 230, 210), std::max(1.0, size.height() / 16.0), Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(seismogramPath(traceArea));
    if (wide) {
        QFont font;
        font.setBold(true);
        font.setPixelSize(std::max(8, static_cast<int>(size.height() * 0.55)));
        p.setFont(font);
        p.setPen(Qt::white);
        const QRectF textArea(traceArea.right() + 2, badge.top(),
                              badge.right() - traceArea.right() - 4, badge.height());
        p.drawText(textArea, Qt::AlignCenter, QStringLiteral("Kalvo"));
    }
    return pixmap;
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int side : {16, 32, 48, 64, 128})
        icon.addPixmap(logoPixmap(QSize(side, side)));
    return icon;
}

}  // namespace kalvo
