/*
 * Scrolls a large container widget behind a smaller surface by moving the container, with two
 * scroll bars lying over it. Bar actions, wheel turns, page keys, drags and the position setters
 * all end in requestPosition(), which clamps and stores the position, sets the thumb, moves the
 * container and then emits the signal. The stored positions are the truth and the bars merely
 * mirror them. An event filter on the container and its direct children keeps the container large
 * enough and catches the wheel. Mouse events that reach the viewport are reported in surface
 * coordinates.
 */
#include "controls/scroll_viewport.h"

#include <QApplication>
#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <numbers>

#include "controls/mouse_codes.h"
#include "controls/scroll_logic.h"

namespace kalvo {

namespace {

using scroll_logic::Axis;

// A scroll bar that reports the end of every mouse interaction with it (the release after a
// line, page or thumb action) and leaves the wheel alone: the viewport has no wheel scrolling.
class ViewportBar : public QScrollBar {
  public:
    ViewportBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
        setFocusPolicy(Qt::NoFocus);
        // Its "Scroll here" entries would set the value behind the setting rules' back.
        setContextMenuPolicy(Qt::NoContextMenu);
        // Clicks the bar ignores (right button) are not clicks on the viewport's surface.
        setAttribute(Qt::WA_NoMousePropagation);
    }

    std::function<void()> scrollEnded;

  protected:
    // Remembers a press that the bar took. A press it ignored must not lead to a scrollEnded on
    // release.
    void mousePressEvent(QMouseEvent* event) override {
        QScrollBar::mousePressEvent(event);
        if (event->isAccepted())
            m_pressed = true;
    }
    // The base class handles the release first, so the final position of a dragged thumb is
    // reported before scrollEnded. With several buttons down, the release of the last one counts.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPointer<ViewportBar> alive(this);
        QScrollBar::mouseReleaseEvent(event);
        // A handler of the thumb release may have removed the viewport.
        if (alive && m_pressed && event->buttons() == Qt::NoButton) {
            m_pressed = false;
            if (scrollEnded)
                scrollEnded();
        }
    }
    // Accepting the event without scrolling keeps the turn from passing on to the parent.
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

  private:
    bool m_pressed = false;
};

// The viewport's own surface: paints the background, holds the container and the bars.
class ViewportSurface : public QWidget {
  public:
    explicit ViewportSurface(QWidget* parent) : QWidget(parent) {
        setMouseTracking(true);
        // Qt does not erase the surface, so paintBackground has to fill the whole area it is
        // given.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    std::function<void(QPainter&, const QRect&)> paintBackground;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (paintBackground)
            paintBackground(painter, rect());
    }
};

// Ends and direction of a linear gradient at `degrees` (0 runs left to right, 90 bottom to
// top, 270 top to bottom) that spans `area` exactly.
std::pair<QPointF, QPointF> gradientLine(const QRectF& area, int degrees) {
    const double radians =
        std::fmod(static_cast<double>(degrees), 360.0) * std::numbers::pi / 180.0;
    const double dx = std::cos(radians);
    const double dy = -std::sin(radians);  // screen y grows downwards
    // Half the length of the area's projection on the gradient direction, which puts both end
    // colours exactly at the corners. For 200 x 100 at 45 degrees it is about 106, so the offset
    // is (75, -75) and the line runs from (25, 125) to (175, -25) around the centre (100, 50).
    const double half = (std::abs(dx) * area.width() + std::abs(dy) * area.height()) / 2.0;
    const QPointF centre = area.center();
    const QPointF offset(dx * half, dy * half);
    return {centre - offset, centre + offset};
}

}  // namespace

// State shared by the viewport's methods and the callbacks it gives to its parts. posH and posV
// can exceed a bar's maximum after the virtual size shrinks, so read the position here and not
// from the bar.
struct ScrollViewport::Private {
    ViewportSurface* surface = nullptr;
    QWidget* container = nullptr;
    ViewportBar* hBar = nullptr;
    ViewportBar* vBar = nullptr;

    int scrollBars = 0;
    Axis h;
    Axis v;
    int posH = 0;
    int posV = 0;
    // Pixels per wheel notch; 0 leaves both the wheel and the page keys unused.
    int wheelStep = 0;
    QPoint wheelRest;  // eighths of a degree not yet scrolled
    QColor foreColor;
    QColor backColor;
    int borderStyle = 1;
    bool gradientEnabled = false;
    int gradientAngle = 270;
    bool dragScrolling = false;

    // Positions last applied to the contained controls.
    int appliedH = 0;
    int appliedV = 0;
    // The screen-wide pointer this viewport set while the mouse drags the view.
    bool trackCursorSet = false;

    Axis& axis(Qt::Orientation o) { return o == Qt::Horizontal ? h : v; }
    int& pos(Qt::Orientation o) { return o == Qt::Horizontal ? posH : posV; }
    ViewportBar* bar(Qt::Orientation o) const { return o == Qt::Horizontal ? hBar : vBar; }
    bool scrolls(Qt::Orientation o) const {
        return o == Qt::Horizontal ? scroll_logic::scrollsHorizontally(scrollBars)
                                   : scroll_logic::scrollsVertically(scrollBars);
    }

    // setValue() does not emit actionTriggered, so this cannot lead back into onBarAction().
    void syncThumb(Qt::Orientation o) { bar(o)->setValue(pos(o)); }

    void paint(QPainter& painter, const QRect& area) const {
        if (!gradientEnabled) {
            painter.fillRect(area, backColor);
            return;
        }
        // At the default angle of 270, foreColor is at the top and backColor at the bottom.
        const auto [start, end] = gradientLine(QRectF(area), gradientAngle);
        QLinearGradient gradient(start, end);
        gradient.setColorAt(0.0, foreColor);
        gradient.setColorAt(1.0, backColor);
        painter.fillRect(area, gradient);
    }
};

ScrollViewport::ScrollViewport(QWidget* parent) : QFrame(parent), d(new Private) {
    const QPalette palette = QApplication::palette();
    d->foreColor = palette.color(QPalette::Button);
    d->backColor = palette.color(QPalette::Dark);

    // Tracking is on for the viewport, the surface and the container alike, so that mouseMoved is
    // also emitted while no button is held.
    setMouseTracking(true);
    d->surface = new ViewportSurface(this);
    d->surface->paintBackground = [this](QPainter& p, const QRect& r) { d->paint(p, r); };

    d->container = new QWidget(d->surface);
    d->container->setObjectName(QStringLiteral("container"));
    d->container->setMouseTracking(true);
    // The filter is in place before a control can be added, so that eventFilter() learns of the
    // additions.
    d->container->installEventFilter(this);

    // Created after the container, so the bars lie over the contained controls.
    d->hBar = new ViewportBar(Qt::Horizontal, d->surface);
    d->vBar = new ViewportBar(Qt::Vertical, d->surface);
    for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        ViewportBar* bar = d->bar(o);
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, o](int action) { onBarAction(o, action); });
        // Requests the final thumb position once more on release, so a position signal is emitted
        // even if the thumb has not moved since the last one.
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, o] {
            requestPosition(o, d->bar(o)->sliderPosition());
            d->syncThumb(o);
        });
        bar->scrollEnded = [this] { emit scrollEnded(); };
        applyBarRange(o);
    }

    setLineWidth(1);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Needs both bars, because it reads their extents and places them.
    layoutParts();
    applyVisibility();
}

ScrollViewport::~ScrollViewport() {
    // The override cursor belongs to the whole application, so a viewport destroyed in the middle
    // of a drag has to take its own one back.
    if (d->trackCursorSet)
        QGuiApplication::restoreOverrideCursor();
    // The surface goes first, with the contained controls, while the filters still find d.
    delete d->surface;
    delete d;
    d = nullptr;
}

QWidget* ScrollViewport::container() const {
    return d->container;
}
QWidget* ScrollViewport::surface() const {
    return d->surface;
}
QScrollBar* ScrollViewport::horizontalBar() const {
    return d->hBar;
}
QScrollBar* ScrollViewport::verticalBar() const {
    return d->vBar;
}

int ScrollViewport::scrollBars() const {
    return d->scrollBars;
}
// A direction that is switched off keeps its position, and the container stays shifted by it.
void ScrollViewport::setScrollBars(int value) {
    d->scrollBars = scroll_logic::clampScrollBars(value);
    layoutParts();
    applyVisibility();
    d->surface->update();
}

int ScrollViewport::virtualWidth() const {
    return d->h.virtualSize;
}
void ScrollViewport::setVirtualWidth(int value) {
    // A new range only: neither the position nor the contained controls move.
    d->h.virtualSize = scroll_logic::clampNonNegative(value);
    applyBarRange(Qt::Horizontal);
    growContainer({});
    applyVisibility();
}

int ScrollViewport::virtualHeight() const {
    return d->v.virtualSize;
}
void ScrollViewport::setVirtualHeight(int value) {
    d->v.virtualSize = scroll_logic::clampNonNegative(value);
    applyBarRange(Qt::Vertical);
    growContainer({});
    applyVisibility();
}

int ScrollViewport::horizontalPosition() const {
    return d->posH;
}
void ScrollViewport::setHorizontalPosition(int value) {
    requestPosition(Qt::Horizontal, value);
}
int ScrollViewport::verticalPosition() const {
    return d->posV;
}
void ScrollViewport::setVerticalPosition(int value) {
    requestPosition(Qt::Vertical, value);
}

int ScrollViewport::horizontalLineStep() const {
    return d->h.lineStep;
}
void ScrollViewport::setHorizontalLineStep(int value) {
    d->h.lineStep = scroll_logic::clampNonNegative(value);
    applyBarRange(Qt::Horizontal);
    applyVisibility();
}
int ScrollViewport::verticalLineStep() const {
    return d->v.lineStep;
}
void ScrollViewport::setVerticalLineStep(int value) {
    d->v.lineStep = scroll_logic::clampNonNegative(value);
    applyBarRange(Qt::Vertical);
    applyVisibility();
}

int ScrollViewport::horizontalPageStep() const {
    return d->h.pageStep;
}
// The limit is the virtual size at this moment, so set that first: with 1000 a request for 1500
// stores 1000, whereas after setVirtualWidth(3000) it stores 1500. A later smaller virtual size
// does not reduce the page step again.
void ScrollViewport::setHorizontalPageStep(int value) {
    d->h.pageStep = scroll_logic::clampPageStep(value, d->h.virtualSize);
    applyBarRange(Qt::Horizontal);
    applyVisibility();
}
int ScrollViewport::verticalPageStep() const {
    return d->v.pageStep;
}
void ScrollViewport::setVerticalPageStep(int value) {
    d->v.pageStep = scroll_logic::clampPageStep(value, d->v.virtualSize);
    applyBarRange(Qt::Vertical);
    applyVisibility();
}

QColor ScrollViewport::foreColor() const {
    return d->foreColor;
}
void ScrollViewport::setForeColor(const QColor& value) {
    d->foreColor = value;
    d->surface->update();
}
QColor ScrollViewport::backColor() const {
    return d->backColor;
}
void ScrollViewport::setBackColor(const QColor& value) {
    d->backColor = value;
    d->surface->update();
}

int ScrollViewport::borderStyle() const {
    return d->borderStyle;
}
void ScrollViewport::setBorderStyle(int value) {
    d->borderStyle = std::clamp(value, 0, 1);
    // The frame style decides the width of the border and with it contentsRect(), so it has to be
    // set before layoutParts() places the surface.
    setFrameStyle(d->borderStyle == 0 ? QFrame::NoFrame : (QFrame::Box | QFrame::Plain));
    setLineWidth(1);
    layoutParts();
    d->surface->update();
}

bool ScrollViewport::gradientEnabled() const {
    return d->gradientEnabled;
}
void ScrollViewport::setGradientEnabled(bool value) {
    d->gradientEnabled = value;
    d->surface->update();
}
int ScrollViewport::gradientAngle() const {
    return d->gradientAngle;
}
void ScrollViewport::setGradientAngle(int value) {
    d->gradientAngle = value;
    d->surface->update();
}

bool ScrollViewport::dragScrolling() const {
    return d->dragScrolling;
}
void ScrollViewport::setDragScrolling(bool value) {
    d->dragScrolling = value;
}

void ScrollViewport::refreshScrollBars() {
    applyVisibility();
}

// The one place that stores a scroll position. A request for a direction without a bar is ignored,
// which includes both directions until setScrollBars() turns one on. The signal comes last, when
// thumb and controls are already in place, and is emitted even if the stored position did not
// change.
void ScrollViewport::requestPosition(Qt::Orientation direction, long long requested) {
    if (!d->scrolls(direction))
        return;
    const Axis& axis = d->axis(direction);
    // With a virtual size of 1000 and a page of 100, a request for 950 stores 900 and one for -5
    // stores 0.
    const int stored = scroll_logic::clampPosition(requested, axis.virtualSize, axis.pageStep);
    d->pos(direction) = stored;
    d->syncThumb(direction);
    moveContainedControls();
    if (direction == Qt::Horizontal)
        emit horizontalScrolled(stored);
    else
        emit verticalScrolled(stored);
}

// actionTriggered arrives when the bar's sliderPosition has moved but its value has not. The step
// is therefore computed from the stored position, and the bar then adopts whatever syncThumb()
// leaves as its slider position. For example, a page forward from 850 with page 100 and virtual
// size 1000 asks for 950, and the bar ends at 900.
void ScrollViewport::onBarAction(Qt::Orientation direction, int sliderAction) {
    const auto action = scroll_logic::barActionFor(sliderAction);
    if (action) {
        const auto requested = scroll_logic::requestedPosition(
            *action, d->pos(direction), d->bar(direction)->sliderPosition(), d->axis(direction));
        if (requested)
            requestPosition(direction, *requested);
    }
    // The bar's own step never stands: its thumb shows exactly the stored position.
    d->syncThumb(direction);
}

void ScrollViewport::moveContainedControls() {
    // One move of the container shifts every contained control by the same distance.
    const QPoint delta(d->appliedH - d->posH, d->appliedV - d->posV);
    // Going from 30 to 50 gives a delta of -20, so the container moves left or up as the position
    // grows. Recording the applied position makes a second call with the same position move
    // nothing.
    d->appliedH = d->posH;
    d->appliedV = d->posV;
    if (!delta.isNull())
        d->container->move(d->container->pos() + delta);
    growContainer({});
}

// Copies one axis into its bar without changing the stored position. If the virtual size shrinks
// to 500 with a page of 100 while the position is 800, the bar shows its maximum of 400 and the
// position stays 800 until the next request.
void ScrollViewport::applyBarRange(Qt::Orientation direction) {
    const Axis& axis = d->axis(direction);
    QScrollBar* bar = d->bar(direction);
    // Changing the range can also change the bar's value, and listeners on the bar should not take
    // that for a scroll.
    const QSignalBlocker blocker(bar);
    bar->setRange(0, scroll_logic::barMaximum(axis.virtualSize, axis.pageStep));
    bar->setPageStep(axis.pageStep);
    bar->setSingleStep(axis.lineStep);
    bar->setValue(d->pos(direction));
}

void ScrollViewport::applyVisibility() {
    d->hBar->setVisible(scroll_logic::scrollsHorizontally(d->scrollBars));
    d->vBar->setVisible(scroll_logic::scrollsVertically(d->scrollBars));
}

// Fits the surface inside the border and puts the bars along its right and bottom edges. Call it
// after changes to the size, the border or the choice of bars.
void ScrollViewport::layoutParts() {
    d->surface->setGeometry(contentsRect());
    const QRect area = d->surface->rect();
    const bool h = scroll_logic::scrollsHorizontally(d->scrollBars);
    const bool v = scroll_logic::scrollsVertically(d->scrollBars);
    const int hExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, d->hBar);
    const int vExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, d->vBar);
    // With both bars on, each stops short of the corner. On a 400 x 300 surface with extents of
    // 16, the vertical bar is 284 high and the horizontal one 384 wide.
    d->vBar->setGeometry(area.width() - vExtent, 0, vExtent,
                         std::max(0, area.height() - (h ? hExtent : 0)));
    d->hBar->setGeometry(0, area.height() - hExtent, std::max(0, area.width() - (v ? vExtent : 0)),
                         hExtent);
    growContainer({});
}

// Grows the container but does not shrink it, since its current size is one of the candidates.
// `childGeometry` is in container coordinates; an invalid rectangle means there is no particular
// child to fit.
void ScrollViewport::growContainer(const QRect& childGeometry) {
    // The container spans the virtual area plus one view at any position the rules allow, and
    // every contained control, so nothing placed inside is clipped by the container itself.
    const QSize view = d->surface->size();
    // A view 300 wide over a virtual width of 1000 needs 1300. The sums are made in long long
    // because the virtual size can be close to the int limit.
    const long long needW = std::max<long long>(
        {static_cast<long long>(view.width()) + std::max(d->h.virtualSize, d->posH),
         childGeometry.isValid() ? static_cast<long long>(childGeometry.right()) + 1 : 0,
         d->container->width()});
    const long long needH = std::max<long long>(
        {static_cast<long long>(view.height()) + std::max(d->v.virtualSize, d->posV),
         childGeometry.isValid() ? static_cast<long long>(childGeometry.bottom()) + 1 : 0,
         d->container->height()});
    // Qt does not allow widgets larger than QWIDGETSIZE_MAX.
    const QSize need(static_cast<int>(std::min<long long>(needW, QWIDGETSIZE_MAX)),
                     static_cast<int>(std::min<long long>(needH, QWIDGETSIZE_MAX)));
    if (need != d->container->size())
        d->container->resize(need);
}

int ScrollViewport::wheelStep() const {
    return d->wheelStep;
}

void ScrollViewport::setWheelStep(int pixels) {
    d->wheelStep = std::max(0, pixels);
    // The bars and the bare surface swallow the wheel; their turns come here instead.
    for (QWidget* part : {static_cast<QWidget*>(d->surface), static_cast<QWidget*>(d->hBar),
                          static_cast<QWidget*>(d->vBar)}) {
        // Removing the filter first lets a step of 0 switch the wheel off again after an earlier
        // positive one.
        part->removeEventFilter(this);
        if (d->wheelStep > 0)
            part->installEventFilter(this);
    }
    // The page keys need keyboard focus, which a click gives while wheel scrolling is on.
    setFocusPolicy(d->wheelStep > 0 ? Qt::ClickFocus : Qt::NoFocus);
}

// Returns whether the turn was used up. That is also the case for a turn too small to scroll yet
// and for one in a direction without a bar, so neither reaches the widget under the pointer.
bool ScrollViewport::wheelScroll(const QWheelEvent& event) {
    if (d->wheelStep <= 0)
        return false;
    constexpr int kNotch = 120;
    const QPoint delta = event.angleDelta();
    // A purely horizontal turn goes sideways, and so does a vertical one with Shift. A diagonal
    // turn without Shift counts by its vertical part.
    const bool sideways =
        (delta.x() != 0 && delta.y() == 0) || event.modifiers().testFlag(Qt::ShiftModifier);
    const int turn = sideways ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
    int& rest = sideways ? d->wheelRest.rx() : d->wheelRest.ry();
    rest += turn;
    // Fine wheels send parts of a notch, which add up per direction: two turns of 60 make one
    // notch. Division truncates towards zero, so -180 gives -1 notch and leaves -60 for the next
    // turn.
    const int notches = rest / kNotch;
    rest -= notches * kNotch;
    if (notches == 0)
        return true;
    // A positive turn scrolls back: one notch with a step of 48 takes position 100 to 52.
    const long long by = static_cast<long long>(notches) * d->wheelStep;
    if (sideways)
        setHorizontalPosition(
            static_cast<int>(std::clamp<long long>(d->posH - by, INT_MIN, INT_MAX)));
    else
        setVerticalPosition(
            static_cast<int>(std::clamp<long long>(d->posV - by, INT_MIN, INT_MAX)));
    return true;
}

// A page here is the visible height of the surface, not verticalPageStep(). The plain page keys
// are accepted even at the end of the range, while other keys and combinations go to the base
// class.
void ScrollViewport::keyPressEvent(QKeyEvent* event) {
    const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (d->wheelStep <= 0 || !page || event->modifiers() != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    // A surface without height still moves by one pixel.
    const int height = std::max(1, d->surface->height());
    setVerticalPosition(event->key() == Qt::Key_PageDown ? d->posV + height
                                                         : std::max(0, d->posV - height));
    event->accept();
}

// Watches the container and its direct children, plus the surface and the bars while wheelStep is
// positive. Apart from wheel turns it lets the events through after taking note of them.
bool ScrollViewport::eventFilter(QObject* watched, QEvent* event) {
    // Comes before the checks of the watched object, so a contained control does not see the wheel
    // while wheel scrolling is on.
    if (event->type() == QEvent::Wheel && wheelScroll(*static_cast<QWheelEvent*>(event))) {
        event->accept();
        return true;
    }
    if (watched == d->container) {
        // ChildAdded can arrive while the control is still being constructed, so the attribute is
        // set again at ChildPolished. Filter and size need no second pass, because later moves and
        // resizes come through the filter.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child && child->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(child);
                // A click on a contained control belongs to that control, not to the surface.
                widget->setAttribute(Qt::WA_NoMousePropagation);
                if (event->type() == QEvent::ChildAdded) {
                    widget->installEventFilter(this);
                    growContainer(widget->geometry());
                }
            }
        } else if (event->type() == QEvent::ChildRemoved) {
            // A control that moves to another parent would otherwise keep scrolling this viewport
            // with its wheel.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child)
                child->removeEventFilter(this);
        }
        return false;
    }
    // The parent check leaves out the surface and the bars, whose geometry is not in container
    // coordinates.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        watched->isWidgetType() && watched->parent() == d->container) {
        growContainer(static_cast<QWidget*>(watched)->geometry());
    }
    return false;
}

void ScrollViewport::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutParts();
    applyVisibility();
    d->surface->update();
    // Emitted after the layout, so handlers already see the new surface and bar geometry.
    emit resized();
}

void ScrollViewport::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    emit moved();
}

// Mouse events reach the viewport in its own coordinates, which include the border: with a
// one-pixel border, (10, 10) becomes (9, 9).
QPointF ScrollViewport::surfacePosition(const QMouseEvent* event) const {
    return event->position() - QPointF(d->surface->pos());
}

void ScrollViewport::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPointF at = surfacePosition(event);
    emit mousePressed(buttonCode(event->button()), modifierCode(event->modifiers()), at.x(),
                      at.y());
}

void ScrollViewport::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is no new mousePressed; its release is a mouseReleased.
    event->accept();
}

void ScrollViewport::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPointF at = surfacePosition(event);
    emit mouseMoved(heldButtonsCode(event->buttons()), modifierCode(event->modifiers()), at.x(),
                    at.y());
    // Dragging needs the left button alone; a second button held with it pauses the scrolling.
    if (!d->dragScrolling || event->buttons() != Qt::LeftButton || d->scrollBars == 0)
        return;

    const Qt::CursorShape shape = scroll_logic::trackCursor(d->scrollBars);
    // Override cursors form a stack, so one is pushed per drag to match the single restore on
    // release. If the scroll bars change during the drag, its shape is replaced without another
    // push.
    if (!d->trackCursorSet) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        d->trackCursorSet = true;
    } else if (const QCursor* current = QGuiApplication::overrideCursor();
               current && current->shape() != shape) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    }
    // The pointer's place on the surface is itself the requested position, not a distance from the
    // press: at x = 120 the view goes to 120. Points left of or above the surface clamp to 0.
    requestPosition(Qt::Horizontal, roundToPixel(at.x()));
    requestPosition(Qt::Vertical, roundToPixel(at.y()));
    moveContainedControls();
    emit dragScrolled(d->posH, d->posV);
}

void ScrollViewport::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const QPointF at = surfacePosition(event);
    // The flag is set by the first move that scrolls, so a plain click emits no scrollEnded. After
    // a drag, scrollEnded comes before mouseReleased.
    if (d->trackCursorSet) {
        d->trackCursorSet = false;
        QGuiApplication::restoreOverrideCursor();
        emit scrollEnded();
    }
    emit mouseReleased(buttonCode(event->button()), modifierCode(event->modifiers()), at.x(),
                       at.y());
}

}  // namespace kalvo
