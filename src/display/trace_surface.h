#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QWidget>

namespace kalvo {

/// A picture surface with a persistent backing image and a user coordinate system: x runs from
/// `left` (left edge) to `right`, y from `top` (top edge) to `bottom` (y points up when top is
/// greater than bottom). Lines and texts are drawn in user units into the backing image; the
/// widget paints the image. Mouse events are reported in user units.
///
/// The backing image exists only while it is needed (the row is on screen or near it): `release
/// Image()` frees it and the owner redraws from the trace state when the row comes back.
class TraceSurface : public QWidget {
    Q_OBJECT
public:
    explicit TraceSurface(QWidget* parent = nullptr);

    /// Fills the backing image with the background colour; everything drawn is discarded.
    void clear();
    /// Maps the client area to user units; until the first call the scale is pixels.
    void setScale(double left, double top, double right, double bottom);
    void setPixelScale();
    double scaleLeft() const;
    double scaleTop() const;
    double scaleRight() const;
    double scaleBottom() const;
    /// Height of the client area in the current scale (pixels in pixel scale).
    double scaleHeight() const;

    void line(QPointF from, QPointF to);
    void line(QPointF from, QPointF to, const QColor& colour);
    void lineTo(QPointF to);
    QPointF currentPoint() const;

    void setTextPosition(QPointF at);
    QPointF textPosition() const;
    void drawText(const QString& text);
    /// Size of a text in user units (the height is negative when y points up).
    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;
    void setFontSize(double points);
    double fontSize() const;
    void setForeColor(const QColor& colour);
    QColor foreColor() const;

    /// User units <-> device pixels of the current scale.
    QPointF toPixels(QPointF user) const;
    QPointF toUser(QPointF pixels) const;

    const QImage& image() const;
    void releaseImage();
    bool hasImage() const;

signals:
    void mousePressed(int button, int shift, double x, double y);
    void mouseMoved(int button, int shift, double x, double y);
    void mouseReleased(int button, int shift, double x, double y);
    void focusReceived();

    // Implementation members are the owner's to choose.
};

}  // namespace kalvo
