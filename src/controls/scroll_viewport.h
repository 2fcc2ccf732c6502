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
/// The property names, defaults, clamping rules and events are those of the trace, file and
/// header viewports of the main window. Positions are pixels. Thumb positions use the full int
/// range. Requests for a position go through one rule: ignored when ScrollBars does not scroll
/// that way, otherwise stored as min(v, virtual size - LargeChange), 0 for v < 0 and never
/// below 0, then the thumb is set, the container moved and ScrollH / ScrollV raised. The scroll
/// bars lie over the area at its right and bottom edges. The mouse wheel does nothing unless
/// the viewport is given a wheel step (setWheelStep).
class ScrollViewport : public QFrame {
    Q_OBJECT
  public:
    explicit ScrollViewport(QWidget* parent = nullptr);
    ~ScrollViewport() override;

    /// Parent of every contained control. A control's geometry inside it is its place in the
    /// virtual area; on the surface it shows at that place minus (CurrentPosH, CurrentPosV).
    /// The container is transparent, grows to hold its children, and keeps mouse events on a
    /// contained control with that control (they never reach the viewport's own events).
    QWidget* container() const;

    int ScrollBars() const;  ///< 0 none, 1 horizontal, 2 vertical, 3 both
    void setScrollBars(int value);
    int ViewPortWidth() const;
    /// A new scroll range only: neither the position nor the contained controls move.
    void setViewPortWidth(int value);
    int ViewPortHeight() const;
    void setViewPortHeight(int value);
    int CurrentPosH() const;
    /// A request through the setting rule (see the class comment).
    void setCurrentPosH(int value);
    int CurrentPosV() const;
    void setCurrentPosV(int value);
    int SmallChangeH() const;
    void setSmallChangeH(int value);
    int SmallChangeV() const;
    void setSmallChangeV(int value);
    int LargeChangeH() const;
    /// Clamped to 0 .. the ViewPortWidth of this moment (later width changes keep it).
    void setLargeChangeH(int value);
    int LargeChangeV() const;
    void setLargeChangeV(int value);
    QColor ForeColor() const;
    void setForeColor(const QColor& value);
    QColor BackColor() const;
    void setBackColor(const QColor& value);
    int BorderStyle() const;
    /// 0 no border, 1 a single line.
    void setBorderStyle(int value);
    bool GradientEnabled() const;
    void setGradientEnabled(bool value);
    int GradientAngle() const;
    /// Degrees: 0 runs ForeColor to BackColor from left to right, 90 bottom to top, 270 top
    /// to bottom.
    void setGradientAngle(int value);
    bool MouseTrack() const;
    /// A left-button drag on the bare surface scrolls to the pointer's coordinates.
    void setMouseTrack(bool value);

    /// Pixels one notch of the mouse wheel scrolls, anywhere over the viewport and its contained
    /// controls (sideways, or with Shift, horizontally); PageUp / PageDown then scroll by the
    /// view's height while the focus is inside. 0, the default: the wheel does nothing.
    int WheelStep() const;
    void setWheelStep(int pixels);

    /// Re-applies the scroll-bar visibility of ScrollBars (nothing else).
    void Refresh();

    /// The scroll bars (range 0 .. virtual size - LargeChange, page LargeChange, so the thumb
    /// spans the whole virtual size). Drive them with triggerAction or the mouse.
    QScrollBar* horizontalBar() const;
    QScrollBar* verticalBar() const;
    /// The control's own surface inside the border: mouse positions and the background refer
    /// to it; container() and the scroll bars are its children.
    QWidget* surface() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    /// Mouse events of the bare surface. button: 1 left, 2 right, 4 middle (MouseMove: the sum
    /// of the buttons held); shift: 1 Shift, 2 Ctrl, 4 Alt; x, y in surface pixels.
    void MouseDown(int button, int shift, double x, double y);
    /// Raised before any mouse tracking step.
    void MouseMove(int button, int shift, double x, double y);
    /// Raised after EndScroll when the release ends a mouse tracking drag.
    void MouseUp(int button, int shift, double x, double y);
    void Move();
    void Resize();
    /// The stored CurrentPosH after every accepted request.
    void ScrollH(int position);
    void ScrollV(int position);
    /// After each mouse-tracking step.
    void MouseScroll(int positionH, int positionV);
    /// A scroll bar was released, or a mouse-tracking drag ended.
    void EndScroll();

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
