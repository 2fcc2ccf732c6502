/*
 * A push button that stays checked, shrinks its caption to fit and reports mouse releases with
 * button and modifier codes. Emphasis and face colour have no fields of their own: they live in
 * the widget's font and palette, so changing those from outside changes what the getters return.
 */
#include "controls/toggle_button.h"

#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "controls/mouse_codes.h"

namespace kalvo {

ToggleButton::ToggleButton(QWidget* parent) : ToggleButton(QString(), parent) {}

ToggleButton::ToggleButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setCheckable(true);
}

bool ToggleButton::emphasis() const {
    return font().bold();
}

void ToggleButton::setEmphasis(bool on) {
    QFont f = font();
    if (f.bold() == on)
        return;
    f.setBold(on);
    setFont(f);
}

QColor ToggleButton::backColor() const {
    return palette().color(QPalette::Button);
}

void ToggleButton::setBackColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Button, colour);
    setPalette(p);
}

void ToggleButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QFont fitted = font();
    const int room = width() - style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    // Half-point steps, from 9 to 8.5 and so on, stopping at 5 even if the text is still too wide.
    // A font sized in pixels reports a point size of -1 and is never shrunk.
    while (fitted.pointSizeF() > 5.0 && QFontMetrics(fitted).horizontalAdvance(option.text) > room)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    if (fitted != font()) {
        painter.setFont(fitted);
        option.fontMetrics = QFontMetrics(fitted);
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}

void ToggleButton::mouseReleaseEvent(QMouseEvent* event) {
    // The base class toggles the button for a left click first, so listeners see the new state.
    const bool over = rect().contains(event->position().toPoint());
    const int button = buttonCode(event->button());
    const int shift = modifierCode(event->modifiers());
    // The guard turns null if the base call deletes this button; no member may be touched until it
    // has been tested.
    const QPointer<ToggleButton> alive(this);
    QPushButton::mouseReleaseEvent(event);
    // A handler of the click may have removed the button.
    if (alive && over) {
        // The base class ignores releases of buttons other than the left one; accepting keeps them
        // from going on to the parent widget.
        event->accept();
        emit mouseReleased(button, shift);
    }
}

}  // namespace kalvo
