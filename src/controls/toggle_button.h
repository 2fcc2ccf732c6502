#pragma once

#include <QColor>
#include <QPushButton>

namespace kalvo {

/// A check box drawn as a push button (the graphical style): checkable, with a separate Boolean
/// emphasis shown as a bold caption. The emphasis never disables the button, so an unchecked
/// toggle stays clickable.
class ToggleButton : public QPushButton {
    Q_OBJECT
  public:
    explicit ToggleButton(QWidget* parent = nullptr);
    explicit ToggleButton(const QString& caption, QWidget* parent = nullptr);

    /// The Boolean display attribute: a bold caption while true.
    bool emphasis() const;
    void setEmphasis(bool on);

    QColor backColor() const;
    /// Face colour of the button.
    void setBackColor(const QColor& colour);

  signals:
    /// A mouse button (1 left, 2 right, 4 middle) was released over the button; for a left
    /// click this comes after the click has toggled it. Keyboard toggling does not raise it.
    void mouseReleased(int button, int shift);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// A caption wider than the button is drawn in a smaller font (down to 5 pt) so that the
    /// whole of it shows.
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kalvo
