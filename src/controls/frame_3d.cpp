/*
 * Fills the widget with one colour, then draws a bevel and a caption whose geometry depends on the
 * placement: across the top edge, or inside the bevel as the frame's content. bevelRect(),
 * captionRect() and updateMargins() all work from the caption, the placement and the font, so a
 * change to one of these has to renew the margins as well as repaint.
 */
#include "controls/frame_3d.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace kalvo {

namespace {
constexpr int BevelWidth = 2;     // two shaded lines
constexpr int CaptionIndent = 8;  // from the left edge to a group caption
constexpr int LabelIndent = 4;    // from the bevel to a label caption
}  // namespace

Frame3D::Frame3D(QWidget* parent) : Frame3D(QString(), parent) {}

Frame3D::Frame3D(const QString& caption, QWidget* parent)
    : QFrame(parent),
      m_caption(caption),
      m_backColor(palette().color(QPalette::Window)),
      m_captionColor(palette().color(QPalette::WindowText)) {
    // paintEvent() fills the whole rectangle first, as this attribute requires.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateMargins();
}

QString Frame3D::caption() const {
    return m_caption;
}
void Frame3D::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    updateMargins();
    update();
}

QColor Frame3D::backColor() const {
    return m_backColor;
}
void Frame3D::setBackColor(const QColor& colour) {
    m_backColor = colour;
    update();
}

QColor Frame3D::captionColor() const {
    return m_captionColor;
}
void Frame3D::setCaptionColor(const QColor& colour) {
    m_captionColor = colour;
    update();
}

Frame3D::CaptionPlacement Frame3D::captionPlacement() const {
    return m_placement;
}
void Frame3D::setCaptionPlacement(CaptionPlacement placement) {
    m_placement = placement;
    updateMargins();
    update();
}

Frame3D::Bevel Frame3D::bevel() const {
    return m_bevel;
}
// Raised and sunken bevels are equally wide, so the margins stay as they are.
void Frame3D::setBevel(Bevel bevel) {
    m_bevel = bevel;
    update();
}

// A group's bevel starts half a text line down, so that its top edge runs behind the middle of the
// caption: a font height of 16 puts it at y = 8.
QRect Frame3D::bevelRect() const {
    if (m_placement == CaptionPlacement::Top && !m_caption.isEmpty()) {
        const int half = fontMetrics().height() / 2;
        return rect().adjusted(0, half, 0, 0);
    }
    return rect();
}

QRect Frame3D::captionRect() const {
    if (m_caption.isEmpty())
        return {};
    const QFontMetrics metrics = fontMetrics();
    if (m_placement == CaptionPlacement::Top) {
        // The 4 extra pixels leave a gap around the text. A frame 100 pixels wide allows at most
        // 84, and one narrower than 16 gets width 0 rather than a negative one.
        const int w = metrics.horizontalAdvance(m_caption) + 4;
        return {CaptionIndent, 0, std::min(w, std::max(0, width() - 2 * CaptionIndent)),
                metrics.height()};
    }
    return rect().adjusted(BevelWidth + LabelIndent, BevelWidth, -BevelWidth - LabelIndent,
                           -BevelWidth);
}

void Frame3D::updateMargins() {
    // With a font height of 16, a group's children start 18 pixels down and 4 pixels in from the
    // other edges.
    if (m_placement == CaptionPlacement::Top && !m_caption.isEmpty())
        setContentsMargins(BevelWidth + 2, fontMetrics().height() + 2, BevelWidth + 2,
                           BevelWidth + 2);
    else
        setContentsMargins(BevelWidth, BevelWidth, BevelWidth, BevelWidth);
}

void Frame3D::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMargins();
}

void Frame3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);
    const QRect bevel = bevelRect();
    const bool sunken = m_bevel == Bevel::Sunken;
    // Line width 1 without a middle line still gives two shaded lines, an etched groove.
    if (m_placement == CaptionPlacement::Top)
        qDrawShadeRect(&painter, bevel, palette(), sunken, 1, 0);
    else
        qDrawShadePanel(&painter, bevel, palette(), sunken, BevelWidth);
    if (m_caption.isEmpty())
        return;
    const QRect text = captionRect();
    // Wipes the stretch of bevel behind the caption, so it has to come after the bevel and before
    // the text.
    if (m_placement == CaptionPlacement::Top)
        painter.fillRect(text, m_backColor);
    painter.setPen(isEnabled() ? m_captionColor
                               : palette().color(QPalette::Disabled, QPalette::WindowText));
    const int align = m_placement == CaptionPlacement::Top ? Qt::AlignHCenter | Qt::AlignVCenter
                                                           : Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawText(text, align | Qt::TextSingleLine, m_caption);
}

}  // namespace kalvo
