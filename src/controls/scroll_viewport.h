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
/// range.
class ScrollViewport : public QFrame {
    Q_OBJECT
  public:
    explicit ScrollViewport(QWidget* parent = nullptr);
    ~ScrollViewport() override;

    /// Where contained controls are created (virtual-area coordinates minus the scroll position).
    QWidget* container() const;

    int ScrollBars() const;  ///< 0 none, 1 horizontal, 2 vertical, 3 both
    void setScrollBars(int value);
    int ViewPortWidth() const;
    void setViewPortWidth(int value);
    int ViewPortHeight() const;
    void setViewPortHeight(int value);
    int CurrentPosH() const;
    void setCurrentPosH(int value);
    int CurrentPosV() const;
    void setCurrentPosV(int value);
    int SmallChangeH() const;
    void setSmallChangeH(int value);
    int SmallChangeV() const;
    void setSmallChangeV(int value);
    int LargeChangeH() const;
    void setLargeChangeH(int value);
    int LargeChangeV() const;
    void setLargeChangeV(int value);
    QColor ForeColor() const;
    void setForeColor(const QColor& value);
    QColor BackColor() const;
    void setBackColor(const QColor& value);
    int BorderStyle() const;
    void setBorderStyle(int value);
    bool GradientEnabled() const;
    void setGradientEnabled(bool value);
    int GradientAngle() const;
    void setGradientAngle(int value);
    bool MouseTrack() const;
    void setMouseTrack(bool value);

    /// Re-applies the scroll-bar visibility of ScrollBars (nothing else).
    void Refresh();

    QScrollBar* horizontalBar() const;
    QScrollBar* verticalBar() const;
    /// The control's own surface inside the border: mouse positions and the background refer
    /// to it; container() and the scroll bars are its children.
    QWidget* surface() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void Move();
    void Resize();
    void ScrollH(int position);
    void ScrollV(int position);
    void MouseScroll(int positionH, int positionV);
    void EndScroll();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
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
