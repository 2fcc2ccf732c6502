/*
 * Keeps pointer text and results apart: a permanent label holds the first and the bar's own
 * message area the second, so neither replaces the other. pointerText only builds a string and
 * touches no widget.
 */
#include "ui/status_line.h"

#include <QLabel>
#include <cmath>

#include "display/utc_axis.h"

namespace kalvo {

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {
    setObjectName("statusLine");
    setSizeGripEnabled(false);
    m_pointer = new QLabel(this);
    m_pointer->setObjectName("pointerInfo");
    m_pointer->setTextFormat(Qt::PlainText);
    addPermanentWidget(m_pointer);
}

void StatusLine::showPointerInfo(const QString& text) {
    if (m_pointer->text() != text)
        m_pointer->setText(text);
}

QString StatusLine::pointerInfo() const {
    return m_pointer->text();
}

void StatusLine::showResult(const QString& text) {
    showMessage(text);
}

QString pointerText(const QString& channel, TimeAxisMode axis, int64_t referenceSeconds,
                    double seconds, double amplitude) {
    // Without a finite time the amplitude is dropped too, whereas a non-finite amplitude leaves
    // out only its own part.
    if (!std::isfinite(seconds))
        return channel;
    const QString time =
        axis == TimeAxisMode::Utc
            ? QString::fromStdString(utcText(referenceSeconds, seconds))
            : QStringLiteral("%1 s after the reference time").arg(seconds, 0, 'f', 3);
    // With an empty channel, 12.3456 seconds and amplitude 0.5 give "12.346 s after the reference
    // time  amplitude 0.5".
    QString text = channel.isEmpty() ? time : channel + QStringLiteral("  ") + time;
    if (std::isfinite(amplitude))
        text += QStringLiteral("  amplitude %1").arg(amplitude, 0, 'g', 6);
    return text;
}

}  // namespace kalvo
