#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QWidget>

#include <memory>
#include <span>

#include "display/plot_math.h"

namespace kalvo {

struct PixelSegment;
struct TracePlot;
class MinMaxPyramid;

/// A picture surface with a persistent backing image and a user coordinate system: x runs from
/// `left` (left edge) to `right`, y from `top` (top edge) to `bottom` (y points up when top is
/// greater than bottom). Lines and texts are drawn in user units into the backing image; the
/// widget paints the image. Mouse events are reported in user units.
///
/// The backing image exists only while it is needed (the row is on screen or near it): `release
/// Image()` frees it and the owner redraws from the trace state when the row comes back.
///
/// Lines are drawn between whole device pixels with a cosmetic one-pixel pen, square caps and
/// no antialiasing, so both end pixels of every segment are set. The pen position and the text
/// position are one point, as on the surfaces this one stands in for.
class TraceSurface : public QWidget {
    Q_OBJECT
  public:
    explicit TraceSurface(QWidget* parent = nullptr);
    ~TraceSurface() override;

    /// Fills the backing image with the background colour; everything drawn is discarded. The
    /// pen and text position go to (0, 0), and the recorded plot (see
    /// recordedPlot()) is forgotten.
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
    /// Width of the client area in the current scale (pixels in pixel scale).
    double scaleWidth() const;
    /// The current scale against the current client size.
    ScaleMapping mapping() const;

    void line(QPointF from, QPointF to);
    void line(QPointF from, QPointF to, const QColor& colour);
    void lineTo(QPointF to);
    QPointF currentPoint() const;

    void setTextPosition(QPointF at);
    QPointF textPosition() const;
    /// Draws `text` with its top-left corner at the text position, in the current font and
    /// foreground colour, without background; then the position moves to the start of the next
    /// line (x at the scale's left edge, y one text height further).
    void drawText(const QString& text);
    /// Size of a text in user units (the height is negative when y points up).
    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;
    void setFontSize(double points);
    double fontSize() const;
    const QFont& textFont() const { return m_state.font; }
    void setForeColor(const QColor& colour);
    QColor foreColor() const;
    /// Background colour that clear() fills with (starts as the palette's window colour).
    void setBackColor(const QColor& colour);
    /// A short text shown at the middle of the picture's bottom edge over the waveform (what was
    /// done to the samples drawn); empty for none.
    void setNote(const QString& note);
    const QString& note() const { return m_note; }
    QColor backColor() const;

    /// Draws segments given in device pixels, each on its own with both end pixels set.
    void drawPixelSegments(std::span<const PixelSegment> segments, const QColor& colour);

    /// User units <-> device pixels of the current scale.
    QPointF toPixels(QPointF user) const;
    QPointF toUser(QPointF pixels) const;

    const QImage& image() const;
    void releaseImage();
    bool hasImage() const;

    /// While set, drawing calls change only the surface's state (scale, pen and text position,
    /// font, colours, recorded plot) and paint no pixels: no image is made. For a row whose
    /// image would be released right after it is drawn; a later paint draws the recorded plot.
    /// Setting it releases the current image.
    void setPaintingDeferred(bool deferred);
    /// Like setPaintingDeferred(true), but the image is kept (marked outdated) for the redraw
    /// that is to follow soon: a paint, or redrawRecordedPlots(), draws the recorded plot into
    /// it.
    void deferPaintingKeepingImage();
    /// The image does not show the recorded plot yet (see deferPaintingKeepingImage()).
    bool imageOutdated() const { return m_outdated || (m_image.isNull() && m_plot); }
    bool paintingDeferred() const { return m_deferred; }

    /// The crosshair pointer over the surface (on) or the inherited pointer (off).
    void setCrosshair(bool on);

    /// The waveform drawing that made the current image, kept so that a released image can be
    /// drawn again without the caller: a paint without image redraws it (and restores scale,
    /// font, colours and position afterwards). Drawings made on top of it by other code are
    /// not part of it. Null after clear() and before the first waveform.
    std::shared_ptr<const TracePlot> recordedPlot() const { return m_plot; }
    /// Draws the recorded plot of each surface now, as their paints would (with the same
    /// pixels and state afterwards), the waveforms of all of them at the same time on worker
    /// threads. For several rows shown at once.
    static void redrawRecordedPlots(std::span<TraceSurface* const> surfaces);
    /// The image with no painter active on it, for painting on another thread while this
    /// surface is otherwise left alone; null while painting is deferred or there is no image.
    /// `fill` tells whether the image still has to be filled with the background colour first
    /// (fillImage(); only within redrawRecordedPlots(), whose clear() leaves that to the
    /// painter of the waveform); the surface then takes it as done.
    QImage* imageForPainting(bool& fill);
    /// What clear() does to the image: every pixel `colour`.
    static void fillImage(QImage& image, const QColor& colour);
    void setRecordedPlot(std::shared_ptr<const TracePlot> plot);

    /// The min/max pyramid of the samples drawn last, reused while the samples are unchanged.
    std::shared_ptr<const MinMaxPyramid> cachedPyramid() const { return m_pyramid; }
    void setCachedPyramid(std::shared_ptr<const MinMaxPyramid> pyramid);

    /// Everything the surface holds besides its image: scale, pen and text position, font,
    /// colours, the recorded plot and the cached pyramid. A row whose widget goes back to a pool
    /// keeps this, and the widget that shows the row again restores it.
    struct Snapshot;
    Snapshot snapshot() const;
    /// Takes over a snapshot and releases the image: the next paint draws the recorded plot.
    void restore(const Snapshot& snapshot);

  signals:
    /// Mouse button codes 1 left, 2 right, 4 middle (a move reports the sum of the buttons
    /// held); shift codes 1 Shift, 2 Ctrl, 4 Alt; x and y in user units.
    void mousePressed(int button, int shift, double x, double y);
    void mouseMoved(int button, int shift, double x, double y);
    void mouseReleased(int button, int shift, double x, double y);
    void focusReceived();
    /// The surface is painted without an image and has no recorded plot: the owner may draw it.
    void needsRedraw();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  public:
    struct State {
        bool pixelScale = true;
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
        QPointF current;
        QFont font;
        QColor fore;
    };

  private:
    QPainter* imagePainter();
    void endPainting() const;
    void syncImageSize();
    void drawDeviceLine(QPointF from, QPointF to, const QColor& colour);
    void redrawRecorded();
    void imageChanged();

    mutable QPainter m_painter;
    QImage m_image;
    State m_state;
    QColor m_back;
    QString m_note;
    std::shared_ptr<const TracePlot> m_plot;
    std::shared_ptr<const MinMaxPyramid> m_pyramid;
    bool m_deferred = false;
    bool m_redrawing = false;
    bool m_outdated = false;
    bool m_fillLater = false;    // clear() leaves the fill to the painter of the waveform
    bool m_fillPending = false;  // the image has not been filled since that clear()
    void fillPendingNow();
};

struct TraceSurface::Snapshot {
    State state;
    QColor back;
    std::shared_ptr<const TracePlot> plot;
    std::shared_ptr<const MinMaxPyramid> pyramid;
};

/// Draws segments given in device pixels the way every waveform is drawn: each on its own
/// (QPainter::drawLines), cosmetic one-pixel pen with square caps, no antialiasing.
void paintPixelSegments(QPainter& painter, std::span<const PixelSegment> segments,
                        const QColor& colour);

}  // namespace kalvo
