/*
 * Keeps a widget's picture in an off-screen image, draws lines, texts and pixel segments into it,
 * and copies it to the screen on paint events. Drawing calls get their painter from
 * imagePainter(), which creates or resizes the image and leaves one painter open across calls;
 * endPainting() closes it before the image is read or replaced. While painting is deferred, line
 * and text calls still move the current point but touch no pixels. paintEvent() ends the deferral
 * and rebuilds a missing or outdated image from the recorded plot, or emits needsRedraw() when
 * there is none. Scale, foreground, font and current point sit in one state value, so a redraw can
 * save and restore them together.
 */
#include "display/trace_surface.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLine>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPen>
#include <QResizeEvent>

#include <algorithm>
#include <vector>

#include "controls/mouse_codes.h"
#include "display/waveform_plot.h"
#include "display/waveform_reduction.h"
#include "signal/minmax_pyramid.h"

namespace kalvo {

namespace {

QPen linePen(const QColor& colour) {
    QPen pen(colour, 0);  // width 0: cosmetic, one device pixel
    // A square cap covers the end point, so the last pixel is drawn and a zero-length segment
    // still leaves a dot.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

}  // namespace

// The segments are already in device pixels, so no scale is applied here. The painter keeps the
// changed pen and hint afterwards.
void paintPixelSegments(QPainter& painter, std::span<const PixelSegment> segments,
                        const QColor& colour) {
    std::vector<QLine> lines;
    lines.reserve(segments.size());
    for (const PixelSegment& s : segments)
        lines.emplace_back(s.x1, s.y1, s.x2, s.y2);
    painter.setPen(linePen(colour));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

TraceSurface::TraceSurface(QWidget* parent) : QWidget(parent) {
    m_back = palette().color(QPalette::Window);
    m_state.fore = palette().color(QPalette::WindowText);
    // The desktop's default sans-serif font stands in for the rows' Arial.
    m_state.font = font();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background before a paint, so paintEvent() has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TraceSurface::~TraceSurface() {
    // A painter must not outlive the image it is active on, so it is ended before the members are
    // destroyed.
    endPainting();
}

void TraceSurface::endPainting() const {
    if (m_painter.isActive())
        m_painter.end();
}

void TraceSurface::syncImageSize() {
    if (m_image.isNull() || m_image.size() == size())
        return;
    endPainting();
    // The picture keeps what was drawn at its top-left corner; new area is background.
    QImage grown(size(), QImage::Format_RGB32);
    // A null image means an empty size or a failed allocation. The old picture is dropped, and a
    // later paint or drawing call starts afresh.
    if (grown.isNull()) {
        m_image = QImage();
        return;
    }
    grown.setDotsPerMeterX(m_image.dotsPerMeterX());
    grown.setDotsPerMeterY(m_image.dotsPerMeterY());
    grown.fill(m_back);
    {
        // The inner scope ends this painter before the image it paints on is moved away.
        QPainter p(&grown);
        p.drawImage(0, 0, m_image);
    }
    m_image = std::move(grown);
}

// Returns null while deferred, for a widget without area, or when the image cannot be allocated;
// callers then skip the pixels only. The returned painter stays active and keeps its settings
// between calls, so each caller sets the pen and font it needs.
QPainter* TraceSurface::imagePainter() {
    if (m_deferred)
        return nullptr;
    if (m_image.isNull()) {
        if (width() <= 0 || height() <= 0)
            return nullptr;
        m_image = QImage(size(), QImage::Format_RGB32);
        if (m_image.isNull())
            return nullptr;
        // Texts are measured against the widget; the image must resolve fonts alike.
        m_image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        // Dots per inch become dots per metre: 96 / 0.0254 = 3779.5, rounded to 3780.
        m_image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        m_image.fill(m_back);
    } else {
        syncImageSize();
        if (m_image.isNull())
            return nullptr;
    }
    if (!m_painter.isActive()) {
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    }
    return &m_painter;
}

// The current point and the recorded plot are reset even when there is no painter, so a deferred
// surface is logically empty too.
void TraceSurface::clear() {
    QPainter* p = imagePainter();
    if (p != nullptr && m_fillLater) {
        // Filled by whoever paints the image next (see redrawRecordedPlots()).
        endPainting();
        m_fillPending = true;
    } else if (p != nullptr) {
        // Source mode replaces the pixels instead of blending, whatever the colour's alpha; the
        // normal mode is restored because the painter stays open for later calls.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(m_image.rect(), m_back);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    m_state.current = QPointF(0.0, 0.0);
    m_plot.reset();
    imageChanged();
}

// Affects later drawing and coordinate conversion only; pixels already in the image stay where
// they are.
void TraceSurface::setScale(double left, double top, double right, double bottom) {
    m_state.pixelScale = false;
    m_state.left = left;
    m_state.top = top;
    m_state.right = right;
    m_state.bottom = bottom;
}

void TraceSurface::setPixelScale() {
    m_state.pixelScale = true;
}

double TraceSurface::scaleLeft() const {
    return m_state.pixelScale ? 0.0 : m_state.left;
}
double TraceSurface::scaleTop() const {
    return m_state.pixelScale ? 0.0 : m_state.top;
}
double TraceSurface::scaleRight() const {
    return m_state.pixelScale ? static_cast<double>(width()) : m_state.right;
}
double TraceSurface::scaleBottom() const {
    return m_state.pixelScale ? static_cast<double>(height()) : m_state.bottom;
}
// The result is signed: with top 105 and bottom -5, as for an upward amplitude axis, it is -110.
double TraceSurface::scaleHeight() const {
    return scaleBottom() - scaleTop();
}
double TraceSurface::scaleWidth() const {
    return scaleRight() - scaleLeft();
}

// Built anew on each call because it depends on the widget's present size.
ScaleMapping TraceSurface::mapping() const {
    if (m_state.pixelScale)
        return ScaleMapping::pixels(width(), height());
    return ScaleMapping(m_state.left, m_state.top, m_state.right, m_state.bottom, width(),
                        height());
}

QPointF TraceSurface::toPixels(QPointF user) const {
    const ScaleMapping m = mapping();
    return {m.xToPixel(user.x()), m.yToPixel(user.y())};
}

QPointF TraceSurface::toUser(QPointF pixels) const {
    const ScaleMapping m = mapping();
    return {m.pixelToX(pixels.x()), m.pixelToY(pixels.y())};
}

void TraceSurface::drawDeviceLine(QPointF from, QPointF to, const QColor& colour) {
    QPainter* p = imagePainter();
    if (p == nullptr)
        return;
    const ScaleMapping m = mapping();
    // End points are rounded to whole pixels first: on a scale of 0 to 100 over 200 pixels, x =
    // 12.3 maps to 24.6 and lands in column 25.
    const QLine l(m.column(from.x()), m.row(from.y()), m.column(to.x()), m.row(to.y()));
    p->setPen(linePen(colour));
    p->drawLines(&l, 1);
    imageChanged();
}

void TraceSurface::line(QPointF from, QPointF to) {
    line(from, to, m_state.fore);
}

void TraceSurface::line(QPointF from, QPointF to, const QColor& colour) {
    drawDeviceLine(from, to, colour);
    // The point moves even if nothing was painted, so a chain of lineTo() calls continues from the
    // right place.
    m_state.current = to;
}

void TraceSurface::lineTo(QPointF to) {
    line(m_state.current, to, m_state.fore);
}

QPointF TraceSurface::currentPoint() const {
    return m_state.current;
}

void TraceSurface::setTextPosition(QPointF at) {
    m_state.current = at;
}

QPointF TraceSurface::textPosition() const {
    return m_state.current;
}

void TraceSurface::drawText(const QString& text) {
    QPainter* p = imagePainter();
    if (p != nullptr) {
        const ScaleMapping m = mapping();
        const int x = m.column(m_state.current.x());
        const int y = m.row(m_state.current.y());
        p->setFont(m_state.font);
        p->setPen(m_state.fore);
        // The oversized rectangle only anchors the top-left corner; the text is neither wrapped
        // nor cut at its edges.
        p->drawText(QRect(x, y, 1 << 16, 1 << 16),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
        imageChanged();
    }
    // Like a printed line, the position returns to the left edge and goes down one line.
    // textHeight() is signed, so on an upward axis at one unit per pixel a 14-pixel line moves y
    // from 105 to 91.
    m_state.current = QPointF(scaleLeft(), m_state.current.y() + textHeight(text));
}

namespace {

// Every row measures the same few label texts in the same font: each is measured once.
struct MeasuredFont {
    QFont font;
    int dpi = 0;
    qreal lineHeight = -1.0;
    QHash<QString, qreal> advances;
};

// The cache is shared by all surfaces and has no lock, so calls must stay on one thread. The
// returned reference is valid only until the next call, which may clear or reallocate the vector.
MeasuredFont& measuredFont(const QFont& font, int dpi) {
    static std::vector<MeasuredFont> measured;
    auto entry = std::find_if(measured.begin(), measured.end(), [&](const MeasuredFont& m) {
        return m.dpi == dpi && m.font == font;
    });
    if (entry != measured.end())
        return *entry;
    constexpr std::size_t kFonts = 16;
    // A seventeenth font empties the whole cache; this bounds its size at the cost of measuring
    // again.
    if (measured.size() >= kFonts)
        measured.clear();
    measured.push_back(MeasuredFont{font, dpi, -1.0, {}});
    return measured.back();
}

}  // namespace

// Widths are cached in pixels and converted to user units on return, so a change of scale leaves
// the cache valid. The sign follows the direction of the x axis.
double TraceSurface::textWidth(const QString& text) const {
    MeasuredFont& m = measuredFont(m_state.font, logicalDpiX());
    auto found = m.advances.constFind(text);
    if (found == m.advances.constEnd()) {
        constexpr qsizetype kTexts = 4096;
        if (m.advances.size() >= kTexts)
            m.advances.clear();
        const QFontMetricsF metrics(m_state.font, const_cast<TraceSurface*>(this));
        found = m.advances.insert(text, metrics.horizontalAdvance(text));
    }
    return *found * mapping().xUnitsPerPixel();
}

double TraceSurface::textHeight(const QString& text) const {
    Q_UNUSED(text);  // one line of text: the font's line height
    MeasuredFont& m = measuredFont(m_state.font, logicalDpiY());
    // A negative height marks an entry whose line height has not been measured yet.
    if (m.lineHeight < 0.0)
        m.lineHeight = QFontMetricsF(m_state.font, const_cast<TraceSurface*>(this)).height();
    return m.lineHeight * mapping().yUnitsPerPixel();
}

void TraceSurface::setFontSize(double points) {
    // Qt accepts only positive point sizes; anything else leaves the font unchanged.
    if (points > 0.0)
        m_state.font.setPointSizeF(points);
}

double TraceSurface::fontSize() const {
    return m_state.font.pointSizeF();
}

void TraceSurface::setForeColor(const QColor& colour) {
    m_state.fore = colour;
}

QColor TraceSurface::foreColor() const {
    return m_state.fore;
}

// Nothing is repainted here; the image takes the new colour when it is next created, cleared or
// enlarged.
void TraceSurface::setBackColor(const QColor& colour) {
    m_back = colour;
}

QColor TraceSurface::backColor() const {
    return m_back;
}

void TraceSurface::drawPixelSegments(std::span<const PixelSegment> segments, const QColor& colour) {
    QPainter* p = imagePainter();
    if (p == nullptr || segments.empty())
        return;
    paintPixelSegments(*p, segments, colour);
    imageChanged();
}

const QImage& TraceSurface::image() const {
    // Ending the painter makes the pixels final before anybody copies the image.
    endPainting();
    return m_image;
}

void TraceSurface::releaseImage() {
    endPainting();
    m_image = QImage();
    // Without an image nothing is left to be out of date; the next paint takes the missing-image
    // path.
    m_outdated = false;
}

bool TraceSurface::hasImage() const {
    return !m_image.isNull();
}

// Turning deferral on discards the picture; turning it off only lifts the block and draws nothing
// by itself.
void TraceSurface::setPaintingDeferred(bool deferred) {
    m_deferred = deferred;
    if (deferred)
        releaseImage();
}

// The old picture stays available until the next paint, which sees the outdated mark and redraws.
// Without an image the mark stays off.
void TraceSurface::deferPaintingKeepingImage() {
    endPainting();
    m_deferred = true;
    m_outdated = !m_image.isNull();
}

void TraceSurface::setCrosshair(bool on) {
    if (on)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

// The plot and pyramid are shared, not copied, and the pixels are left out because the plot can
// recreate them.
TraceSurface::Snapshot TraceSurface::snapshot() const {
    return Snapshot{m_state, m_back, m_plot, m_pyramid};
}

void TraceSurface::restore(const Snapshot& snapshot) {
    releaseImage();
    m_deferred = false;
    m_state = snapshot.state;
    m_back = snapshot.back;
    m_plot = snapshot.plot;
    m_pyramid = snapshot.pyramid;
    imageChanged();
}

void TraceSurface::setRecordedPlot(std::shared_ptr<const TracePlot> plot) {
    m_plot = std::move(plot);
}

void TraceSurface::setCachedPyramid(std::shared_ptr<const MinMaxPyramid> pyramid) {
    m_pyramid = std::move(pyramid);
}

// Calling update() from within a paint would schedule another paint, and so on without end.
void TraceSurface::imageChanged() {
    // While a paint draws the recorded plot, what it draws is shown by that very paint.
    if (!m_redrawing)
        update();
}

// Hands the image to an outside painter, so the surface's own painter is ended first: an image
// takes one active painter at a time. The pending fill is reported once and then forgotten, even
// when null is returned, so the caller must do it before drawing.
QImage* TraceSurface::imageForPainting(bool& fill) {
    endPainting();
    fill = m_fillPending;
    m_fillPending = false;
    if (m_deferred || m_image.isNull())
        return nullptr;
    return &m_image;
}

void TraceSurface::fillImage(QImage& image, const QColor& colour) {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image.rect(), colour);
}

void TraceSurface::fillPendingNow() {
    bool fill = false;
    QImage* image = imageForPainting(fill);
    if (fill && image != nullptr)
        fillImage(*image, m_back);
}

void TraceSurface::redrawRecordedPlots(std::span<TraceSurface* const> surfaces) {
    std::vector<State> saved;
    saved.reserve(surfaces.size());
    for (TraceSurface* surface : surfaces) {
        // Drawing may change scale, font, colour and current point; the caller's values are put
        // back at the end.
        saved.push_back(surface->m_state);
        surface->m_deferred = false;
        surface->m_outdated = false;
        surface->m_redrawing = true;
        // From here clear() only notes that a fill is due, leaving it to whoever takes the image
        // through imageForPainting().
        surface->m_fillLater = true;
    }
    redrawTracePlots(surfaces);
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        TraceSurface* surface = surfaces[i];
        surface->m_fillLater = false;
        surface->fillPendingNow();  // when nothing else painted it
        surface->m_redrawing = false;
        surface->m_state = saved[i];
        // Updates were suppressed during the redraw, so one is requested now.
        surface->update();
    }
}

void TraceSurface::redrawRecorded() {
    // This copy keeps the plot alive should clear() reset m_plot during the drawing.
    const std::shared_ptr<const TracePlot> plot = m_plot;
    const State saved = m_state;
    m_redrawing = true;
    redrawTracePlot(plot, *this);
    m_redrawing = false;
    m_state = saved;
}

void TraceSurface::paintEvent(QPaintEvent* event) {
    // A paint always shows the picture: what was deferred is drawn now.
    m_deferred = false;
    // An outdated image without a recorded plot is dropped, so the next check asks the owner to
    // redraw through needsRedraw().
    if (m_outdated) {
        m_outdated = false;
        if (m_plot)
            redrawRecorded();
        else
            m_image = QImage();
    }
    if (m_image.isNull()) {
        if (m_plot)
            redrawRecorded();
        else
            emit needsRedraw();
    }
    // Drawing above may have left the image painter open; it must finish before the image is
    // copied or resized.
    endPainting();
    syncImageSize();
    QPainter p(this);
    const QRect area = event->rect();
    if (!m_image.isNull()) {
        // Only the exposed part is copied, from the same position in the image; whatever lies
        // beyond the image gets the background colour.
        p.drawImage(area.topLeft(), m_image, area);
        const QRegion rest = QRegion(area) - QRegion(m_image.rect());
        for (const QRect& r : rest)
            p.fillRect(r, m_back);
    } else {
        p.fillRect(area, m_back);
    }
    // The note is painted on the widget, not into the image, so image() never contains it and
    // changing it needs no redraw of the plot.
    if (!m_note.isEmpty()) {
        const QFontMetricsF metrics(font());
        // The margin adds 8 pixels to the width and 2 to the height: a 52 x 13 text on a 200 x 100
        // widget gives a 60 x 15 box at (70, 84).
        const QSizeF size = metrics.size(Qt::TextSingleLine, m_note) + QSizeF(8, 2);
        // At the bottom, in the middle: the corners hold the amplitude labels and the date.
        const QRectF box((width() - size.width()) / 2, height() - size.height() - 1, size.width(),
                         size.height());
        p.fillRect(box, QColor(255, 255, 255, 210));
        p.setPen(QColor(0, 0, 128));
        p.drawText(box, Qt::AlignCenter, m_note);
    }
}

void TraceSurface::setNote(const QString& note) {
    if (note == m_note)
        return;
    m_note = note;
    update();
}

void TraceSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncImageSize();
}

void TraceSurface::mousePressEvent(QMouseEvent* event) {
    // Listeners receive the position in user units of the current scale, not in pixels.
    const QPointF at = toUser(event->position());
    emit mousePressed(buttonCode(event->button()), modifierCode(event->modifiers()), at.x(),
                      at.y());
}

void TraceSurface::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toUser(event->position());
    // A move event has no button of its own, so the set of held buttons is reported instead.
    emit mouseMoved(heldButtonsCode(event->buttons()), modifierCode(event->modifiers()), at.x(),
                    at.y());
}

void TraceSurface::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = toUser(event->position());
    emit mouseReleased(buttonCode(event->button()), modifierCode(event->modifiers()), at.x(),
                       at.y());
}

void TraceSurface::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit focusReceived();
}

}  // namespace kalvo
