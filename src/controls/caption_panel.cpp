/*
 * Paints a gradient band with a bold caption above a plain or gradient body, and keeps the top
 * contents margin equal to the band's height so that a layout starts beneath it. captionHeight()
 * is the shared measure: updateMargins() and paintEvent() both ask it, so a change of text or font
 * has to go through updateMargins() as well as a repaint. The colour setters just store their
 * value and schedule a repaint.
 */
#include "controls/caption_panel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace kalvo {

namespace {
constexpr int CaptionPadding = 3;  // pixels above and below the caption text
constexpr int CaptionIndent = 6;   // pixels from the left edge to the caption text

// Measuring and drawing share this font, because bold text can differ in height from the widget's
// own font.
QFont captionFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}
}  // namespace

CaptionPanel::CaptionPanel(QWidget* parent) : CaptionPanel(QString(), parent) {}

// The default colours are copied from the palette here, so a later palette change leaves them as
// they are.
CaptionPanel::CaptionPanel(const QString& caption, QWidget* parent)
    : QWidget(parent),
      m_caption(caption),
      m_headerFrom(Qt::white),
      m_headerTo(palette().color(QPalette::Button)),
      m_captionColor(palette().color(QPalette::ButtonText)),
      m_backColor(palette().color(QPalette::Window)) {
    // Qt does not erase the background first, so paintEvent() has to cover band and body itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateMargins();
}

QString CaptionPanel::caption() const {
    return m_caption;
}
void CaptionPanel::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    updateMargins();
    update();
}

QColor CaptionPanel::headerColorFrom() const {
    return m_headerFrom;
}
QColor CaptionPanel::headerColorTo() const {
    return m_headerTo;
}
void CaptionPanel::setHeaderColors(const QColor& from, const QColor& to) {
    m_headerFrom = from;
    m_headerTo = to;
    update();
}

QColor CaptionPanel::captionColor() const {
    return m_captionColor;
}
void CaptionPanel::setCaptionColor(const QColor& colour) {
    m_captionColor = colour;
    update();
}

QColor CaptionPanel::backColor() const {
    return m_backColor;
}
void CaptionPanel::setBackColor(const QColor& colour) {
    m_backColor = colour;
    m_backGradient = false;
    update();
}
// The top colour goes into m_backColor, so backColor() returns `from` afterwards.
void CaptionPanel::setBackGradient(const QColor& from, const QColor& to) {
    m_backColor = from;
    m_backTo = to;
    m_backGradient = true;
    update();
}
bool CaptionPanel::hasBackGradient() const {
    return m_backGradient;
}

QColor CaptionPanel::borderColor() const {
    return m_borderColor;
}
void CaptionPanel::setBorderColor(const QColor& colour) {
    m_borderColor = colour;
    update();
}

int CaptionPanel::captionHeight() const {
    if (m_caption.isEmpty())
        return 0;
    // A bold font 16 pixels high gives a band of 16 + 2 * 3 = 22.
    return QFontMetrics(captionFont(font())).height() + 2 * CaptionPadding;
}

void CaptionPanel::updateMargins() {
    setContentsMargins(0, captionHeight(), 0, 0);
}

void CaptionPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMargins();
}

void CaptionPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int band = captionHeight();
    const QRect body(0, band, width(), height() - band);
    if (m_backGradient) {
        QLinearGradient gradient(body.topLeft(), body.bottomLeft());
        gradient.setColorAt(0.0, m_backColor);
        gradient.setColorAt(1.0, m_backTo);
        painter.fillRect(body, gradient);
    } else {
        painter.fillRect(body, m_backColor);
    }
    if (band > 0) {
        const QRect header(0, 0, width(), band);
        QLinearGradient gradient(header.topLeft(), header.topRight());
        gradient.setColorAt(0.0, m_headerFrom);
        gradient.setColorAt(1.0, m_headerTo);
        painter.fillRect(header, gradient);
        painter.setFont(captionFont(font()));
        painter.setPen(isEnabled() ? m_captionColor
                                   : palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(header.adjusted(CaptionIndent, 0, -CaptionIndent, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
    }
    if (m_borderColor.isValid()) {
        painter.setPen(m_borderColor);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen covers one pixel more than the given width and height, so a panel 100
        // pixels wide passes 99 to keep the right and bottom lines inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace kalvo
