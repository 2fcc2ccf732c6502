#include "ui/trace_rows.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "controls/scroll_viewport.h"
#include "controls/toggle_button.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "signal/calendar.h"
#include "ui/trace_shortcuts.h"
#include "ui/twips_layout.h"

namespace kalvo {

namespace {

// Row 0 as designed, in twips.
constexpr double kChkWidth = 1245, kChkHeight = 945;
constexpr double kPicWidth = 4530, kPicHeight = 930;
// Row 0 is this much narrower than the viewport after a window resize.
constexpr double kResizeMargin = 100;

constexpr double kRowsShare = 0.985;

// The row number a trace picture carries for the event filter.
constexpr const char* kRowProperty = "kalvoTraceRow";
constexpr double kLoadWidthShare = 0.97;
constexpr double kResetWidthShare = 0.985;

QColor colourOf(Rgb value) {
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

int roundedPixels(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp<int64_t>(roundHalfEven(value), 0, QWIDGETSIZE_MAX));
}

// wavSel(k): the selection band inside a trace picture. Filled (224, 224, 224) with a
// (128, 128, 128) border, both combined with what lies beneath by a bitwise AND, so the
// waveform shows through.
class SelectionBandWidget : public QWidget {
  public:
    explicit SelectionBandWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.fillRect(rect(), QColor(224, 224, 224));
        p.setPen(QPen(QColor(128, 128, 128), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

struct TraceRows::Private {
    Session& session;
    ScrollViewport& viewport;
    bool loading = false;
    // Between beginDrawingRows() and endDrawingRows(): the rows drawn on screen, to paint.
    bool drawingRows = false;
    std::vector<size_t> rowsToPaint;
    // During a load, their pictures, held back from any paint (one of the status line, say)
    // until they are painted together.
    std::vector<QPointer<TraceSurface>> heldPics;

    // The widgets of one row: row 0's are permanent, the others come from the pool and show
    // whichever row they are bound to.
    struct Widgets {
        ToggleButton* chk = nullptr;
        TraceSurface* pic = nullptr;
        SelectionBandWidget* sel = nullptr;
        int row = -1;  // the row shown, -1 while free
        TraceRowState shown;
        bool fresh = true;
        bool complete = false;   // names, captions, states and band shown (see bind)
        bool crosshair = false;  // the picture's pointer
    };
    // What a row is besides Session.TraceRows[k]: its place and the state of its picture,
    // held here while no widget shows it.
    struct Row {
        QRect chk;
        QRect pic;
        TraceSurface::Snapshot surface;
        bool crosshair = false;
        int widgets = -1;  // index into `pool`, -1 while no widget shows the row
    };
    std::vector<Row> rows;
    std::deque<Widgets> pool;  // a deque: binding a row keeps references to the others
    // A fresh picture's state: what a row that was never drawn shows.
    TraceSurface::Snapshot blank;
    KeyHook keyHook;

    Private(Session& s, ScrollViewport& v) : session(s), viewport(v) {}

    // Row 0's widgets are its model: the layout sizes them directly.
    QRect picRect(size_t k) const { return k == 0 ? pool[0].pic->geometry() : rows[k].pic; }

    // Shows Session.TraceRows[k] in the widgets of row k, touching only what changed.
    void sync(size_t k) {
        if (k >= rows.size() || rows[k].widgets < 0 || k >= session.TraceRows.size())
            return;
        Widgets& w = pool[static_cast<size_t>(rows[k].widgets)];
        if (!w.complete)
            return;  // shown in full when the row is shown
        const TraceRowState& target = session.TraceRows[k];
        const bool all = w.fresh;
        if (all || w.shown.checked != target.checked) {
            const QSignalBlocker blocker(w.chk);
            w.chk->setChecked(target.checked);
        }
        if (all || w.shown.emphasis != target.emphasis)
            w.chk->setEmphasis(target.emphasis);
        if (all || w.shown.caption != target.caption)
            w.chk->setText(QString::fromStdString(target.caption));
        if (all || w.shown.background != target.background)
            w.chk->setBackColor(colourOf(target.background));
        if (all || w.shown.note != target.note)
            w.pic->setNote(QString::fromStdString(target.note));
        w.shown = target;
        w.fresh = false;
    }

    // The part of the container that the viewport shows, in container coordinates.
    QRect visibleArea() const {
        const QWidget* surface = viewport.surface();
        const QWidget* container = viewport.container();
        return QRect(container->mapFrom(surface, QPoint(0, 0)), surface->size());
    }
    QRect nearArea() const {
        const QRect view = visibleArea();
        return view.adjusted(0, -view.height(), 0, view.height());
    }
    bool farAway(size_t k) const {
        const QRect near = nearArea();
        const QRect g = picRect(k);
        return g.bottom() < near.top() || g.top() > near.bottom();
    }
    bool onScreen(size_t k) const {
        if (rows[k].widgets < 0)
            return false;
        const TraceSurface* pic = pool[static_cast<size_t>(rows[k].widgets)].pic;
        return pic->isVisible() && pic->geometry().intersects(visibleArea());
    }
    bool rowVisible(size_t k) const {
        return k < session.TraceRows.size() && session.TraceRows[k].visible;
    }

    // Gives row k widgets (from the pool, or new ones): the picture in its place with the
    // row's state; `complete` also shows the rest of the row's state (captions, check state,
    // colours, selection band), which a row drawn far from the view does not need.
    Widgets& bind(size_t k, QObject* owner, bool complete = true) {
        Row& row = rows[k];
        if (row.widgets < 0) {
            size_t e = 1;
            while (e < pool.size() && pool[e].row >= 0)
                ++e;
            if (e == pool.size())
                pool.push_back(makeWidgets(owner, e));
            Widgets& w = pool[e];
            w.row = static_cast<int>(k);
            row.widgets = static_cast<int>(e);
            w.pic->setProperty(kRowProperty, static_cast<int>(k));
            w.chk->setGeometry(row.chk);
            w.pic->setGeometry(row.pic);
            w.pic->restore(row.surface);
            if (w.crosshair != row.crosshair) {
                w.pic->setCrosshair(row.crosshair);
                w.crosshair = row.crosshair;
            }
            w.fresh = true;
            w.complete = false;
        }
        Widgets& w = pool[static_cast<size_t>(row.widgets)];
        if (complete && !w.complete)
            completeBind(k);
        return w;
    }

    void completeBind(size_t k) {
        Widgets& w = pool[static_cast<size_t>(rows[k].widgets)];
        if (k != 0) {
            w.chk->setObjectName(QStringLiteral("ChkSTN_%1").arg(k));
            w.pic->setObjectName(QStringLiteral("Pic_%1").arg(k));
            w.sel->setObjectName(QStringLiteral("wavSel_%1").arg(k));
        }
        w.complete = true;
        sync(k);
        placeSelection(k);
    }

    // Row k's widgets go back to the pool; what they showed stays with the row.
    void unbind(size_t k) {
        Row& row = rows[k];
        if (k == 0 || row.widgets < 0)
            return;
        Widgets& w = pool[static_cast<size_t>(row.widgets)];
        row.surface = w.pic->snapshot();
        w.pic->releaseImage();
        w.chk->hide();
        w.pic->hide();
        w.sel->hide();
        w.pic->setProperty(kRowProperty, QVariant());
        w.row = -1;
        row.widgets = -1;
    }

    Widgets makeWidgets(QObject* owner, size_t e);
    void placeSelection(size_t k);

    // A row near the visible part has widgets and shows them while it is visible; far away
    // it gives its widgets back, so that thousands of rows cost no widgets and no images.
    // The row whose picture has the focus keeps its widgets wherever it is.
    void followView(size_t k, QObject* owner) {
        if (k >= rows.size())
            return;
        const bool near = !farAway(k);
        if (k != 0 && !near) {
            if (rows[k].widgets >= 0 && !pool[static_cast<size_t>(rows[k].widgets)].pic->hasFocus())
                unbind(k);
            if (rows[k].widgets < 0)
                return;
        }
        if (k != 0 && rows[k].widgets < 0) {
            if (!rowVisible(k))
                return;
            bind(k, owner, false);
        }
        Widgets& w = pool[static_cast<size_t>(rows[k].widgets)];
        const bool visible = w.complete ? w.shown.visible : rowVisible(k);
        const bool show = visible && (near || w.pic->hasFocus());
        if (show && !w.complete)
            completeBind(k);
        if (w.pic->isHidden() == show) {
            w.chk->setVisible(show);
            w.pic->setVisible(show);
        }
        if (!show && w.pic->hasImage())
            w.pic->releaseImage();
    }

    // The rows whose pictures lie in the near area (rows are stacked top to bottom).
    std::pair<size_t, size_t> nearRows() const {
        const QRect near = nearArea();
        auto below = [&](size_t k) { return picRect(k).bottom() < near.top(); };
        size_t lo = 1, hi = rows.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (below(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        size_t end = lo;
        while (end < rows.size() && picRect(end).top() <= near.bottom())
            ++end;
        return {lo, end};
    }

    void followViewAll(QObject* owner) {
        followView(0, owner);
        for (size_t e = 1; e < pool.size(); ++e) {
            const int k = pool[e].row;
            if (k > 0)
                followView(static_cast<size_t>(k), owner);
        }
        const auto [first, end] = nearRows();
        for (size_t k = first; k < end; ++k)
            followView(k, owner);
    }

    // A row that no longer exists: its widgets go back to the pool.
    void dropRowsFrom(size_t first) {
        while (rows.size() > std::max<size_t>(first, 1)) {
            unbind(rows.size() - 1);
            rows.pop_back();
        }
    }
};

TraceRows::Private::Widgets TraceRows::Private::makeWidgets(QObject* owner, size_t e) {
    TraceRows* self = static_cast<TraceRows*>(owner);
    QWidget* container = viewport.container();
    Widgets w;
    w.chk = new ToggleButton(container);
    w.pic = new TraceSurface(container);
    w.sel = new SelectionBandWidget(w.pic);
    w.chk->hide();
    w.pic->hide();
    self->wireWidgets(e, w.chk, w.pic);
    return w;
}

void TraceRows::Private::placeSelection(size_t k) {
    if (rows[k].widgets < 0)
        return;
    const Widgets& w = pool[static_cast<size_t>(rows[k].widgets)];
    if (k >= session.TraceRows.size() || !session.TraceRows[k].selection.visible) {
        w.sel->hide();
        return;
    }
    const SelectionBand& band = session.TraceRows[k].selection;
    // In pixels of the picture's horizontal scale, kept inside the widget's range.
    const double a = w.pic->toPixels(QPointF(band.left, 0)).x();
    const double b = w.pic->toPixels(QPointF(band.left + band.width, 0)).x();
    const auto pixel = [](double v) {
        return static_cast<int>(std::clamp(std::floor(v), -1.0e6, 1.0e6));
    };
    const int left = pixel(std::min(a, b));
    const int right = std::max(pixel(std::max(a, b)), left + 1);
    w.sel->setGeometry(left, 0, right - left, w.pic->height());
    w.sel->show();
    w.sel->raise();
    if (w.pic->isVisible())
        w.sel->repaint();
}

TraceRows::TraceRows(Session& session, ScrollViewport& traceViewport, QObject* parent)
    : QObject(parent), d(new Private(session, traceViewport)) {
    QWidget* container = traceViewport.container();
    Private::Widgets w;
    w.chk = new ToggleButton(container);
    w.chk->setObjectName("ChkSTN_0");
    w.chk->setGeometry(twipsRect(0, 0, kChkWidth, kChkHeight));
    w.pic = new TraceSurface(container);
    w.pic->setObjectName("Pic_0");
    w.pic->setGeometry(twipsRect(kChkWidth, 0, kPicWidth, kPicHeight));
    w.pic->setProperty(kRowProperty, 0);
    w.sel = new SelectionBandWidget(w.pic);
    w.sel->setObjectName("wavSel_0");
    w.chk->hide();
    w.pic->hide();
    w.row = 0;
    w.complete = true;
    d->blank = w.pic->snapshot();
    d->pool.push_back(w);
    Private::Row row;
    row.widgets = 0;
    d->rows.push_back(row);
    connect(&traceViewport, &ScrollViewport::ScrollV, this, [this] { releaseFarImages(); });
    connect(&traceViewport, &ScrollViewport::Resize, this, [this] { releaseFarImages(); });
    // Row 0's widgets are wired like every other row's.
    wireWidgets(0, w.chk, w.pic);
}

void TraceRows::wireWidgets(size_t e, ToggleButton* chk, TraceSurface* pic) {
    // The row these widgets show when they report something.
    auto rowOf = [this, e]() -> int { return e < d->pool.size() ? d->pool[e].row : -1; };
    connect(chk, &ToggleButton::mouseReleased, this, [this, rowOf, chk] {
        const int k = rowOf();
        if (k < 0)
            return;
        if (static_cast<size_t>(k) < d->session.TraceRows.size())
            d->session.TraceRows[static_cast<size_t>(k)].checked = chk->isChecked();
        emit chkStnReleased(k);
    });
    connect(chk, &QAbstractButton::toggled, this, [this, rowOf](bool on) {
        const int k = rowOf();
        if (k >= 0 && static_cast<size_t>(k) < d->session.TraceRows.size())
            d->session.TraceRows[static_cast<size_t>(k)].checked = on;
    });
    connect(pic, &TraceSurface::focusReceived, this, [this, rowOf] {
        const int k = rowOf();
        if (k >= 0 && !d->loading && k < d->session.TraceCount)
            emit picFocused(k);
    });
    connect(pic, &TraceSurface::mousePressed, this,
            [this, rowOf](int button, int, double x, double) {
                if (const int k = rowOf(); k >= 0)
                    emit picPressed(k, button, x);
            });
    connect(pic, &TraceSurface::mouseMoved, this,
            [this, rowOf](int button, int, double x, double y) {
                if (const int k = rowOf(); k >= 0) {
                    emit picMoved(k, button, x);
                    emit pointerMoved(k, x, y);
                }
            });
    connect(pic, &TraceSurface::mouseReleased, this,
            [this, rowOf](int button, int, double, double) {
                if (const int k = rowOf(); k >= 0)
                    emit picReleased(k, button);
            });
    pic->installEventFilter(this);
}

bool TraceRows::eventFilter(QObject* watched, QEvent* event) {
    const QVariant row = watched->property(kRowProperty);
    if (!row.isValid())
        return QObject::eventFilter(watched, event);
    std::optional<TraceAction> action;
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        action = wheelAction(wheel->angleDelta(), wheel->modifiers());
        // The wheel never scrolls the trace rows; a turn without an action is dropped too.
        event->accept();
        if (action) {
            auto* pic = static_cast<TraceSurface*>(watched);
            emit picWheelAction(row.toInt(), static_cast<int>(*action),
                                pic->toUser(wheel->position()).x());
        }
        return true;
    }
    if (event->type() == QEvent::Leave)
        emit picLeft(row.toInt());
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        action = keyAction(key->key(), key->modifiers());
        if (!action)
            return d->keyHook && d->keyHook(*key);
        emit picKeyAction(row.toInt(), static_cast<int>(*action));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TraceRows::setKeyHook(KeyHook hook) {
    d->keyHook = std::move(hook);
}

void TraceRows::redrawMarkers(int k) {
    TraceSurface* pic = tracePicture(k);
    if (pic == nullptr || static_cast<size_t>(k) >= d->session.traces.size())
        return;
    const std::shared_ptr<const TracePlot> recorded = pic->recordedPlot();
    if (!recorded)
        return;
    auto plot = std::make_shared<TracePlot>(*recorded);
    const TraceRecord& trace = d->session.traces[static_cast<size_t>(k)];
    plot->markers = markerMarks(trace.sac, trace.markers, traceTimeOf(d->session.referenceTime));
    redrawTracePlot(plot, *pic);
    pic->update();
}

TraceRows::~TraceRows() {
    delete d;
}

int TraceRows::rowCount() const {
    return static_cast<int>(d->rows.size());
}

TraceSurface* TraceRows::tracePicture(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size())
        return nullptr;
    return d->bind(static_cast<size_t>(k), const_cast<TraceRows*>(this)).pic;
}

ToggleButton* TraceRows::traceToggle(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size())
        return nullptr;
    return d->bind(static_cast<size_t>(k), const_cast<TraceRows*>(this)).chk;
}

QWidget* TraceRows::wavSel(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size())
        return nullptr;
    return d->bind(static_cast<size_t>(k), const_cast<TraceRows*>(this)).sel;
}

int TraceRows::widgetCount() const {
    return static_cast<int>(std::count_if(d->pool.begin(), d->pool.end(),
                                          [](const Private::Widgets& w) { return w.row >= 0; }));
}

void TraceRows::removeRows() {
    Private::Widgets& first = d->pool.front();
    first.pic->hide();
    first.chk->hide();
    first.shown.visible = false;
    // Highest index first; row 0 stays.
    d->dropRowsFrom(1);
    // A few widgets stay for the next load's rows on screen; the rest go.
    constexpr size_t kKeptWidgets = 64;
    while (d->pool.size() > kKeptWidgets + 1) {
        Private::Widgets& w = d->pool.back();
        delete w.chk;
        delete w.pic;  // wavSel goes with its picture
        d->pool.pop_back();
    }
}

void TraceRows::show() {
    for (size_t k = 0; k < d->rows.size(); ++k) {
        if (d->rows[k].widgets >= 0)
            d->sync(k);
    }
    d->followViewAll(this);
}

void TraceRows::resizeFirstRow() {
    Private::Widgets& first = d->pool.front();
    const int width = d->viewport.width() - tw(kResizeMargin) - first.chk->width();
    // A window too small for the row keeps the row's width.
    if (width < 0)
        return;
    first.pic->setGeometry(first.chk->width(), first.pic->y(), width, first.pic->height());
}

void TraceRows::layoutFirstRow(int32_t visibleRows, bool atLoading) {
    d->loading = atLoading;
    Private::Widgets& first = d->pool.front();
    first.pic->clear();
    first.pic->setPixelScale();
    const int V = std::max<int>(visibleRows, 1);
    const int height = std::max(1, roundedPixels(d->viewport.height() * kRowsShare / V));
    const double share = atLoading ? kLoadWidthShare : kResetWidthShare;
    const int width = std::max(1, roundedPixels(d->viewport.width() * share) - first.chk->width());
    first.pic->setGeometry(first.chk->width(), first.pic->y(), width, height);
    first.chk->setGeometry(first.chk->x(), first.chk->y(), first.chk->width(), height);
    const int64_t virtualHeight =
        static_cast<int64_t>(std::max<int32_t>(d->session.TraceCount, 0)) *
        static_cast<int64_t>(first.pic->scaleHeight());
    d->viewport.setViewPortHeight(
        static_cast<int>(std::min<int64_t>(virtualHeight, std::numeric_limits<int>::max())));
    // A wheel notch over the station buttons scrolls the rows by one row.
    d->viewport.setWheelStep(height);
}

void TraceRows::createRow(int32_t k) {
    if (k < 1)
        throw std::out_of_range("trace row " + std::to_string(k) + " is permanent");
    // A row that exists already (rows left from an earlier load) is made again.
    d->dropRowsFrom(static_cast<size_t>(k));
    if (d->rows.size() != static_cast<size_t>(k))
        throw std::out_of_range("trace row " + std::to_string(k) + " cannot follow row " +
                                std::to_string(d->rows.size() - 1));
    const Private::Widgets& first = d->pool.front();
    const size_t above = static_cast<size_t>(k - 1);
    const QRect aboveChk = above == 0 ? first.chk->geometry() : d->rows[above].chk;
    const QRect abovePic = d->picRect(above);
    Private::Row row;
    row.chk = QRect(first.chk->x(), aboveChk.y() + aboveChk.height(), first.chk->width(),
                    first.chk->height());
    row.pic = QRect(first.chk->width(), abovePic.y() + abovePic.height(), first.pic->width(),
                    first.pic->height());
    row.surface = d->blank;
    d->rows.push_back(row);
    d->followView(static_cast<size_t>(k), this);

    // The row above was drawn just now; far outside the view it gives its widgets back.
    d->followView(above, this);
}

void TraceRows::drawLoadedTrace(const TraceDrawing& drawing) {
    const size_t row = static_cast<size_t>(drawing.row);
    drawRow(drawing, false);
    // The rows below this one are off screen: the rows waiting for their pictures are painted
    // now rather than at the end of the load.
    if (d->drawingRows && !d->rowsToPaint.empty() && row < d->rows.size() &&
        d->picRect(row).bottom() >= d->visibleArea().bottom())
        paintQueuedRows();
}

void TraceRows::drawTrace(const TraceDrawing& drawing) {
    // A redraw of a row that is not on screen waits for the row's next paint: "Zoom All" over
    // many rows costs the rows the user sees.
    drawRow(drawing, true);
}

void TraceRows::drawRow(const TraceDrawing& drawing, bool deferOffScreen) {
    const int32_t k = drawing.row;
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size())
        throw std::out_of_range("trace row " + std::to_string(k) + " does not exist");
    Session& s = d->session;
    const size_t row = static_cast<size_t>(k);
    TraceSurface* pic = d->bind(row, this, false).pic;
    bool painted = true;
    if (drawing.samples.empty()) {
        // Nothing could be read from this file: its row stays blank.
        pic->clear();
    } else {
        // A row far from the view (or, for a redraw, off screen) is drawn with the same steps
        // (framing, log lines, recorded plot, surface state) but without painting, and painted
        // from its recorded plot when it is shown.
        const TraceRowState& target = s.TraceRows.at(row);
        const bool released =
            !target.visible || d->farAway(row) || (deferOffScreen && !d->onScreen(row));
        struct Deferral {
            TraceSurface* pic;
            ~Deferral() { pic->setPaintingDeferred(false); }
        } deferral{pic};
        if (!released && d->drawingRows && (deferOffScreen || d->onScreen(row))) {
            // Painted with the other rows at the end, into the image it has.
            painted = false;
            d->rowsToPaint.push_back(row);
            pic->deferPaintingKeepingImage();
            if (d->loading && pic->updatesEnabled()) {
                pic->setUpdatesEnabled(false);
                d->heldPics.emplace_back(pic);
            }
        } else {
            pic->setPaintingDeferred(released);
        }
        plotTrace(drawing, *pic);
    }
    d->sync(row);
    d->followView(row, this);
    if (painted && d->onScreen(row)) {
        const Private::Widgets& w = d->pool[static_cast<size_t>(d->rows[row].widgets)];
        w.pic->repaint();
        w.chk->repaint();
    }
}

void TraceRows::beginDrawingRows() {
    d->drawingRows = true;
    d->rowsToPaint.clear();
}

void TraceRows::endDrawingRows() {
    d->drawingRows = false;
    paintQueuedRows();
}

void TraceRows::paintQueuedRows() {
    std::vector<size_t> rows = std::move(d->rowsToPaint);
    d->rowsToPaint.clear();
    for (const QPointer<TraceSurface>& pic : d->heldPics) {
        if (pic)
            pic->setUpdatesEnabled(true);
    }
    d->heldPics.clear();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<TraceSurface*> pics;
    std::vector<size_t> shown;
    for (size_t row : rows) {
        if (row >= d->rows.size() || !d->onScreen(row))
            continue;  // painted from its recorded plot when it is shown
        TraceSurface* pic = d->pool[static_cast<size_t>(d->rows[row].widgets)].pic;
        if (!pic->imageOutdated() || !pic->recordedPlot())
            continue;
        pics.push_back(pic);
        shown.push_back(row);
    }
    TraceSurface::redrawRecordedPlots(pics);
    for (size_t row : shown) {
        const Private::Widgets& w = d->pool[static_cast<size_t>(d->rows[row].widgets)];
        if (d->loading) {
            // Shown now, in list order, with the toggles the load gave them.
            w.pic->repaint();
            w.chk->repaint();
        } else {
            // Shown together by the next paint.
            w.pic->update();
        }
    }
}

void TraceRows::setPictureVerticalScale(int k, double top, double height) {
    TraceSurface* pic = tracePicture(k);
    if (!pic)
        throw std::out_of_range("trace row " + std::to_string(k) + " does not exist");
    pic->setScale(pic->scaleLeft(), top, pic->scaleRight(), top + height);
}

void TraceRows::showSelection(int k) {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size() ||
        static_cast<size_t>(k) >= d->session.TraceRows.size())
        throw std::out_of_range("trace row " + std::to_string(k) + " does not exist");
    if (d->rows[static_cast<size_t>(k)].widgets < 0 && d->farAway(static_cast<size_t>(k)))
        return;  // shown when the row comes near
    d->bind(static_cast<size_t>(k), this);
    d->placeSelection(static_cast<size_t>(k));
}

bool TraceRows::finishLoad() {
    d->loading = false;
    for (Private::Row& row : d->rows)
        row.crosshair = true;
    for (Private::Widgets& w : d->pool) {
        if (w.row >= 0 && !w.crosshair) {
            w.pic->setCrosshair(true);
            w.crosshair = true;
        }
    }
    Private::Widgets& first = d->pool.front();
    first.pic->show();
    bool focused = false;
    const QMetaObject::Connection probe =
        connect(this, &TraceRows::picFocused, this, [&focused](int k) { focused |= k == 0; });
    first.pic->setFocus(Qt::OtherFocusReason);
    disconnect(probe);
    d->viewport.setScrollBars(3);
    return focused;
}

void TraceRows::releaseFarImages() {
    d->followViewAll(this);
}

int TraceRows::imageCount() const {
    return static_cast<int>(
        std::count_if(d->pool.begin(), d->pool.end(),
                      [](const Private::Widgets& w) { return w.row >= 0 && w.pic->hasImage(); }));
}

}  // namespace kalvo

namespace kalvo {

void TraceRows::showTimeAxis(TimeAxisMode mode) {
    const auto withMode = [mode](std::shared_ptr<const TracePlot>& plot) {
        if (!plot || plot->timeAxis == mode)
            return false;
        auto changed = std::make_shared<TracePlot>(*plot);
        changed->timeAxis = mode;
        plot = std::move(changed);
        return true;
    };
    for (Private::Row& row : d->rows) {
        if (row.widgets < 0) {
            withMode(row.surface.plot);
            continue;
        }
        TraceSurface* pic = d->pool[static_cast<size_t>(row.widgets)].pic;
        TraceSurface::Snapshot snapshot = pic->snapshot();
        if (!withMode(snapshot.plot))
            continue;
        // The picture is drawn again from the changed plot when it is painted next.
        pic->restore(snapshot);
        pic->update();
    }
}

}  // namespace kalvo
