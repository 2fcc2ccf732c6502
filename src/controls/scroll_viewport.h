#pragma once

#include <QColor>
#include <QFrame>
#include <QScrollBar>
#include <QWidget>

namespace kalvo {

/// A container that shows a window onto a larger virtual area. Contained controls are children
/// of `container()`, placed at virtual coordinates; scrolling moves that one inner container by
/// the scroll distance, so every contained control ends up where the classic rule puts it
/// (left + last applied position - current position) whatever the number of controls.
///
/// The defaults, clamping rules and events are those of the trace, file and
/// header viewports of the main window. Positions are pixels. Thumb positions use the full int
/// range. Requests for a position go through one rule: ignored when scrollBars does not scroll
/// that way, otherwise stored as min(v, virtual size - pageStep), 0 for v < 0 and never
/// below 0, then the thumb is set, the container moved and horizontalScrolled / verticalScrolled
/// raised. The scroll bars lie over the area at its right and bottom edges. The mouse wheel does
/// nothing unless the viewport is given a wheel step (setWheelStep).
class ScrollViewport : public QFrame {
    Q_OBJECT
  public:
    explicit ScrollViewport(QWidget* parent = nullptr);
    ~ScrollViewport() override;

    /// Parent of every contained control. A control's geometry inside it is its place in the
    /// virtual area; on the surface it shows at that place minus (horizontalPosition,
    /// verticalPosition). The container is transparent, grows to hold its children, and keeps mouse
    /// events on a contained control with that control (they never reach the viewport's own
    /// events).
    QWidget* container() const;

    int scrollBars() const;  ///< 0 none, 1 horizontal, 2 vertical, 3 both
    void setScrollBars(int value);
    int virtualWidth() const;
    /// A new scroll range only: neither the position nor the contained controls move.
    void setVirtualWidth(int value);
    int virtualHeight() const;
    void setVirtualHeight(int value);
    int horizontalPosition() const;
    /// A request through the setting rule (see the class comment).
    void setHorizontalPosition(int value);
    int verticalPosition() const;
    void setVerticalPosition(int value);
    int horizontalLineStep() const;
    void setHorizontalLineStep(int value);
    int verticalLineStep() const;
    void setVerticalLineStep(int value);
    int horizontalPageStep() const;
    /// Clamped to 0 .. the virtualWidth of this moment (later width changes keep it).
    void setHorizontalPageStep(int value);
    int verticalPageStep() const;
    void setVerticalPageStep(int value);
    QColor foreColor() const;
    void setForeColor(const QColor& value);
    QColor backColor() const;
    void setBackColor(const QColor& value);
    int borderStyle() const;
    /// 0 no border, 1 a single line.
    void setBorderStyle(int value);
    bool gradientEnabled() const;
    void setGradientEnabled(bool value);
    int gradientAngle() const;
    /// Degrees: 0 runs foreColor to backColor from left to right, 90 bottom to top, 270 top
    /// to bottom.
    void setGradientAngle(int value);
    bool dragScrolling() const;
    /// A left-button drag on the bare surface scrolls to the pointer's coordinates.
    void setDragScrolling(bool value);

    /// Pixels one notch of the mouse wheel scrolls, anywhere over the viewport and its contained
    /// controls (sideways, or with Shift, horizontally); PageUp / PageDown then scroll by the
    /// view's height while the focus is inside. 0, the default: the wheel does nothing.
    int wheelStep() const;
    void setWheelStep(int pixels);

    /// Re-applies the scroll-bar visibility of scrollBars (nothing else).
    void refreshScrollBars();

    /// The scroll bars (range 0 .. virtual size - pageStep, page pageStep, so the thumb
    /// spans the whole virtual size). Drive them with triggerAction or the mouse.
    QScrollBar* horizontalBar() const;
    QScrollBar* verticalBar() const;
    /// The control's own surface inside the border: mouse positions and the background refer
    /// to it; container() and the scroll bars are its children.
    QWidget* surface() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    /// Mouse events of the bare surface. button: 1 left, 2 right, 4 middle (mouseMoved: the sum
    /// of the buttons held); shift: 1 Shift, 2 Ctrl, 4 Alt; x, y in surface pixels.
    void mousePressed(int button, int shift, double x, double y);
    /// Raised before any drag-scrolling step.
    void mouseMoved(int button, int shift, double x, double y);
    /// Raised after scrollEnded when the release ends a scrolling drag.
    void mouseReleased(int button, int shift, double x, double y);
    void moved();
    void resized();
    /// The stored horizontalPosition after every accepted request.
    void horizontalScrolled(int position);
    void verticalScrolled(int position);
    /// After each drag-scrolling step.
    void dragScrolled(int positionH, int positionV);
    /// A scroll bar was released, or a scrolling drag ended.
    void scrollEnded();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    /// Scrolls for a wheel turn when wheel scrolling is on; false when it is off.
    bool wheelScroll(const QWheelEvent& event);
    struct Private;
    Private* d;

    void requestPosition(Qt::Orientation direction, long long requested);
    void onBarAction(Qt::Orientation direction, int sliderAction);
    void moveContainedControls();
    void applyBarRange(Qt::Orientation direction);
    void applyVisibility();
    void layoutParts();
    void growContainer(const QRect& childGeometry);
    QPointF surfacePosition(const QMouseEvent* event) const;
};

}  // namespace kalvo
