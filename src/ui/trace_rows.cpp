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
constexpr double kToggleWidth = 1245, kToggleHeight = 945;
constexpr double kPictureWidth = 4530, kPictureHeight = 930;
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

// selectionBand(k): the selection band inside a trace picture. Filled (224, 224, 224) with a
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
    BrowseState& session;
    WindowState& state;
    ScrollViewport& viewport;
    bool loading = false;
    // Between beginDrawingRows() and endDrawingRows(): the rows drawn on screen, to paint.
    bool drawingRows = false;
    std::vector<size_t> rowsToPaint;
    // During a load, their pictures, held back from any paint (one of the status line, say)
    // until they are painted together.
    std::vector<QPointer<TraceSurface>> heldPictures;

    // The widgets of one row: row 0's are permanent, the others come from the pool and show
    // whichever row they are bound to.
    struct Widgets {
        ToggleButton* toggle = nullptr;
        TraceSurface* picture = nullptr;
        SelectionBandWidget* band = nullptr;
        int row = -1;  // the row shown, -1 while free
        TraceRowState shown;
        std::string shownNote;
        bool fresh = true;
        bool complete = false;   // names, captions, states and band shown (see bind)
        bool crosshair = false;  // the picture's pointer
    };
    // What a row is besides the window state's trace rows[k]: its place and the state of its
    // picture, held here while no widget shows it.
    struct Row {
        QRect toggle;
        QRect picture;
        TraceSurface::Snapshot surface;
        bool crosshair = false;
        int widgets = -1;  // index into `pool`, -1 while no widget shows the row
    };
    std::vector<Row> rows;
    std::deque<Widgets> pool;  // a deque: binding a row keeps references to the others
    // A fresh picture's state: what a row that was never drawn shows.
    TraceSurface::Snapshot blank;
    KeyHook keyHook;

    Private(BrowseState& s, WindowState& w, ScrollViewport& v)
        : session(s), state(w), viewport(v) {}

    // Row 0's widgets are its model: the layout sizes them directly.
    QRect pictureRect(size_t k) const {
        return k == 0 ? pool[0].picture->geometry() : rows[k].picture;
    }

    // Shows the window state's trace rows[k] in the widgets of row k, touching only what changed.
    void sync(size_t k) {
        if (k >= rows.size() || rows[k].widgets < 0 || k >= state.traceRows.size())
            return;
        Widgets& w = pool[static_cast<size_t>(rows[k].widgets)];
        if (!w.complete)
            return;  // shown in full when the row is shown
        const TraceRowState& target = state.traceRows[k];
        const bool all = w.fresh;
        if (all || w.shown.checked != target.checked) {
            const QSignalBlocker blocker(w.toggle);
            w.toggle->setChecked(target.checked);
        }
        if (all || w.shown.emphasis != target.emphasis)
            w.toggle->setEmphasis(target.emphasis);
        if (all || w.shown.caption != target.caption)
            w.toggle->setText(QString::fromStdString(target.caption));
        if (all || w.shown.background != target.background)
            w.toggle->setBackColor(colourOf(target.background));
        const std::string& note =
            k < session.traces.size() ? session.traces[k].processingNote : std::string();
        if (all || w.shownNote != note)
            w.picture->setNote(QString::fromStdString(note));
        w.shownNote = note;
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
        const QRect g = pictureRect(k);
        return g.bottom() < near.top() || g.top() > near.bottom();
    }
    bool onScreen(size_t k) const {
        if (rows[k].widgets < 0)
            return false;
        const TraceSurface* picture = pool[static_cast<size_t>(rows[k].widgets)].picture;
        return picture->isVisible() && picture->geometry().intersects(visibleArea());
    }
    bool rowVisible(size_t k) const {
        return k < state.traceRows.size() && state.traceRows[k].visible;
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
            w.picture->setProperty(kRowProperty, static_cast<int>(k));
            w.toggle->setGeometry(row.toggle);
            w.picture->setGeometry(row.picture);
            w.picture->restore(row.surface);
            if (w.crosshair != row.crosshair) {
                w.picture->setCrosshair(row.crosshair);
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
            w.toggle->setObjectName(QStringLiteral("traceToggle_%1").arg(k));
            w.picture->setObjectName(QStringLiteral("tracePicture_%1").arg(k));
            w.band->setObjectName(QStringLiteral("selectionBand_%1").arg(k));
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
        row.surface = w.picture->snapshot();
        w.picture->releaseImage();
        w.toggle->hide();
        w.picture->hide();
        w.band->hide();
        w.picture->setProperty(kRowProperty, QVariant());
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
            if (rows[k].widgets >= 0 &&
                !pool[static_cast<size_t>(rows[k].widgets)].picture->hasFocus())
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
        const bool show = visible && (near || w.picture->hasFocus());
        if (show && !w.complete)
            completeBind(k);
        if (w.picture->isHidden() == show) {
            w.toggle->setVisible(show);
            w.picture->setVisible(show);
        }
        if (!show && w.picture->hasImage())
            w.picture->releaseImage();
    }

    // The rows whose pictures lie in the near area (rows are stacked top to bottom).
    std::pair<size_t, size_t> nearRows() const {
        const QRect near = nearArea();
        auto below = [&](size_t k) { return pictureRect(k).bottom() < near.top(); };
        size_t lo = 1, hi = rows.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (below(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        size_t end = lo;
        while (end < rows.size() && pictureRect(end).top() <= near.bottom())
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
    w.toggle = new ToggleButton(container);
    w.picture = new TraceSurface(container);
    w.band = new SelectionBandWidget(w.picture);
    w.toggle->hide();
    w.picture->hide();
    self->wireWidgets(e, w.toggle, w.picture);
    return w;
}

void TraceRows::Private::placeSelection(size_t k) {
    if (rows[k].widgets < 0)
        return;
    const Widgets& w = pool[static_cast<size_t>(rows[k].widgets)];
    if (k >= state.traceRows.size() || !state.traceRows[k].selection.visible) {
        w.band->hide();
        return;
    }
    const SelectionBand& band = state.traceRows[k].selection;
    // In pixels of the picture's horizontal scale, kept inside the widget's range.
    const double a = w.picture->toPixels(QPointF(band.left, 0)).x();
    const double b = w.picture->toPixels(QPointF(band.left + band.width, 0)).x();
    const auto pixel = [](double v) {
        return static_cast<int>(std::clamp(std::floor(v), -1.0e6, 1.0e6));
    };
    const int left = pixel(std::min(a, b));
    const int right = std::max(pixel(std::max(a, b)), left + 1);
    w.band->setGeometry(left, 0, right - left, w.picture->height());
    w.band->show();
    w.band->raise();
    if (w.picture->isVisible())
        w.band->repaint();
}

TraceRows::TraceRows(BrowseState& session, WindowState& state, ScrollViewport& traceViewport,
                     QObject* parent)
    : QObject(parent), d(new Private(session, state, traceViewport)) {
    QWidget* container = traceViewport.container();
    Private::Widgets w;
    w.toggle = new ToggleButton(container);
    w.toggle->setObjectName("traceToggle_0");
    w.toggle->setGeometry(twipsRect(0, 0, kToggleWidth, kToggleHeight));
    w.picture = new TraceSurface(container);
    w.picture->setObjectName("tracePicture_0");
    w.picture->setGeometry(twipsRect(kToggleWidth, 0, kPictureWidth, kPictureHeight));
    w.picture->setProperty(kRowProperty, 0);
    w.band = new SelectionBandWidget(w.picture);
    w.band->setObjectName("selectionBand_0");
    w.toggle->hide();
    w.picture->hide();
    w.row = 0;
    w.complete = true;
    d->blank = w.picture->snapshot();
    d->pool.push_back(w);
    Private::Row row;
    row.widgets = 0;
    d->rows.push_back(row);
    connect(&traceViewport, &ScrollViewport::verticalScrolled, this,
            [this] { releaseFarImages(); });
    connect(&traceViewport, &ScrollViewport::resized, this, [this] { releaseFarImages(); });
    // Row 0's widgets are wired like every other row's.
    wireWidgets(0, w.toggle, w.picture);
}

void TraceRows::wireWidgets(size_t e, ToggleButton* toggle, TraceSurface* picture) {
    // The row these widgets show when they report something.
    auto rowOf = [this, e]() -> int { return e < d->pool.size() ? d->pool[e].row : -1; };
    connect(toggle, &ToggleButton::mouseReleased, this, [this, rowOf, toggle] {
        const int k = rowOf();
        if (k < 0)
            return;
        if (static_cast<size_t>(k) < d->state.traceRows.size())
            d->state.traceRows[static_cast<size_t>(k)].checked = toggle->isChecked();
        emit traceToggleReleased(k);
    });
    connect(toggle, &QAbstractButton::toggled, this, [this, rowOf](bool on) {
        const int k = rowOf();
        if (k >= 0 && static_cast<size_t>(k) < d->state.traceRows.size())
            d->state.traceRows[static_cast<size_t>(k)].checked = on;
    });
    connect(picture, &TraceSurface::focusReceived, this, [this, rowOf] {
        const int k = rowOf();
        if (k >= 0 && !d->loading && k < d->session.traceCount())
            emit pictureFocused(k);
    });
    connect(picture, &TraceSurface::mousePressed, this,
            [this, rowOf](int button, int, double x, double) {
                if (const int k = rowOf(); k >= 0)
                    emit pictureMousePressed(k, button, x);
            });
    connect(picture, &TraceSurface::mouseMoved, this,
            [this, rowOf](int button, int, double x, double y) {
                if (const int k = rowOf(); k >= 0) {
                    emit pictureMouseMoved(k, button, x);
                    emit pointerMoved(k, x, y);
                }
            });
    connect(picture, &TraceSurface::mouseReleased, this,
            [this, rowOf](int button, int, double, double) {
                if (const int k = rowOf(); k >= 0)
                    emit pictureMouseReleased(k, button);
            });
    picture->installEventFilter(this);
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
            auto* picture = static_cast<TraceSurface*>(watched);
            emit pictureWheelAction(row.toInt(), static_cast<int>(*action),
                                    picture->toUser(wheel->position()).x());
        }
        return true;
    }
    if (event->type() == QEvent::Leave)
        emit pointerLeftPicture(row.toInt());
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        action = keyAction(key->key(), key->modifiers());
        if (!action)
            return d->keyHook && d->keyHook(*key);
        emit pictureKeyAction(row.toInt(), static_cast<int>(*action));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TraceRows::setKeyHook(KeyHook hook) {
    d->keyHook = std::move(hook);
}

void TraceRows::redrawMarkers(int k) {
    TraceSurface* picture = tracePicture(k);
    if (picture == nullptr || static_cast<size_t>(k) >= d->session.traces.size())
        return;
    const std::shared_ptr<const TracePlot> recorded = picture->recordedPlot();
    if (!recorded)
        return;
    auto plot = std::make_shared<TracePlot>(*recorded);
    const TraceRecord& trace = d->session.traces[static_cast<size_t>(k)];
    plot->markers = markerMarks(trace.sac, trace.markers, traceTimeOf(d->session.referenceTime));
    redrawTracePlot(plot, *picture);
    picture->update();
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
    return d->bind(static_cast<size_t>(k), const_cast<TraceRows*>(this)).picture;
}

ToggleButton* TraceRows::traceToggle(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size())
        return nullptr;
    return d->bind(static_cast<size_t>(k), const_cast<TraceRows*>(this)).toggle;
}

QWidget* TraceRows::selectionBand(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size())
        return nullptr;
    return d->bind(static_cast<size_t>(k), const_cast<TraceRows*>(this)).band;
}

int TraceRows::widgetCount() const {
    return static_cast<int>(std::count_if(d->pool.begin(), d->pool.end(),
                                          [](const Private::Widgets& w) { return w.row >= 0; }));
}

void TraceRows::removeRows() {
    Private::Widgets& first = d->pool.front();
    first.picture->hide();
    first.toggle->hide();
    first.shown.visible = false;
    // Highest index first; row 0 stays.
    d->dropRowsFrom(1);
    // A few widgets stay for the next load's rows on screen; the rest go.
    constexpr size_t kKeptWidgets = 64;
    while (d->pool.size() > kKeptWidgets + 1) {
        Private::Widgets& w = d->pool.back();
        delete w.toggle;
        delete w.picture;  // selectionBand goes with its picture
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
    const int width = d->viewport.width() - tw(kResizeMargin) - first.toggle->width();
    // A window too small for the row keeps the row's width.
    if (width < 0)
        return;
    first.picture->setGeometry(first.toggle->width(), first.picture->y(), width,
                               first.picture->height());
}

void TraceRows::layoutFirstRow(int32_t visibleRows, bool atLoading) {
    d->loading = atLoading;
    Private::Widgets& first = d->pool.front();
    first.picture->clear();
    first.picture->setPixelScale();
    const int V = std::max<int>(visibleRows, 1);
    const int height = std::max(1, roundedPixels(d->viewport.height() * kRowsShare / V));
    const double share = atLoading ? kLoadWidthShare : kResetWidthShare;
    const int width =
        std::max(1, roundedPixels(d->viewport.width() * share) - first.toggle->width());
    first.picture->setGeometry(first.toggle->width(), first.picture->y(), width, height);
    first.toggle->setGeometry(first.toggle->x(), first.toggle->y(), first.toggle->width(), height);
    const int64_t virtualHeight = static_cast<int64_t>(d->session.traceCount()) *
                                  static_cast<int64_t>(first.picture->scaleHeight());
    d->viewport.setVirtualHeight(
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
    const QRect aboveToggle = above == 0 ? first.toggle->geometry() : d->rows[above].toggle;
    const QRect abovePicture = d->pictureRect(above);
    Private::Row row;
    row.toggle = QRect(first.toggle->x(), aboveToggle.y() + aboveToggle.height(),
                       first.toggle->width(), first.toggle->height());
    row.picture = QRect(first.toggle->width(), abovePicture.y() + abovePicture.height(),
                        first.picture->width(), first.picture->height());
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
        d->pictureRect(row).bottom() >= d->visibleArea().bottom())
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
    const size_t row = static_cast<size_t>(k);
    TraceSurface* picture = d->bind(row, this, false).picture;
    bool painted = true;
    if (drawing.samples.empty()) {
        // Nothing could be read from this file: its row stays blank.
        picture->clear();
    } else {
        // A row far from the view (or, for a redraw, off screen) is drawn with the same steps
        // (framing, log lines, recorded plot, surface state) but without painting, and painted
        // from its recorded plot when it is shown.
        const TraceRowState& target = d->state.traceRows.at(row);
        const bool released =
            !target.visible || d->farAway(row) || (deferOffScreen && !d->onScreen(row));
        struct Deferral {
            TraceSurface* picture;
            ~Deferral() { picture->setPaintingDeferred(false); }
        } deferral{picture};
        if (!released && d->drawingRows && (deferOffScreen || d->onScreen(row))) {
            // Painted with the other rows at the end, into the image it has.
            painted = false;
            d->rowsToPaint.push_back(row);
            picture->deferPaintingKeepingImage();
            if (d->loading && picture->updatesEnabled()) {
                picture->setUpdatesEnabled(false);
                d->heldPictures.emplace_back(picture);
            }
        } else {
            picture->setPaintingDeferred(released);
        }
        plotTrace(drawing, *picture);
    }
    d->sync(row);
    d->followView(row, this);
    if (painted && d->onScreen(row)) {
        const Private::Widgets& w = d->pool[static_cast<size_t>(d->rows[row].widgets)];
        w.picture->repaint();
        w.toggle->repaint();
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
    for (const QPointer<TraceSurface>& picture : d->heldPictures) {
        if (picture)
            picture->setUpdatesEnabled(true);
    }
    d->heldPictures.clear();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<TraceSurface*> pictures;
    std::vector<size_t> shown;
    for (size_t row : rows) {
        if (row >= d->rows.size() || !d->onScreen(row))
            continue;  // painted from its recorded plot when it is shown
        TraceSurface* picture = d->pool[static_cast<size_t>(d->rows[row].widgets)].picture;
        if (!picture->imageOutdated() || !picture->recordedPlot())
            continue;
        pictures.push_back(picture);
        shown.push_back(row);
    }
    TraceSurface::redrawRecordedPlots(pictures);
    for (size_t row : shown) {
        const Private::Widgets& w = d->pool[static_cast<size_t>(d->rows[row].widgets)];
        if (d->loading) {
            // Shown now, in list order, with the toggles the load gave them.
            w.picture->repaint();
            w.toggle->repaint();
        } else {
            // Shown together by the next paint.
            w.picture->update();
        }
    }
}

void TraceRows::setPictureVerticalScale(int k, double top, double height) {
    TraceSurface* picture = tracePicture(k);
    if (!picture)
        throw std::out_of_range("trace row " + std::to_string(k) + " does not exist");
    picture->setScale(picture->scaleLeft(), top, picture->scaleRight(), top + height);
}

void TraceRows::showSelection(int k) {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size() ||
        static_cast<size_t>(k) >= d->state.traceRows.size())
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
            w.picture->setCrosshair(true);
            w.crosshair = true;
        }
    }
    Private::Widgets& first = d->pool.front();
    first.picture->show();
    bool focused = false;
    const QMetaObject::Connection probe =
        connect(this, &TraceRows::pictureFocused, this, [&focused](int k) { focused |= k == 0; });
    first.picture->setFocus(Qt::OtherFocusReason);
    disconnect(probe);
    d->viewport.setScrollBars(3);
    return focused;
}

void TraceRows::releaseFarImages() {
    d->followViewAll(this);
}

int TraceRows::imageCount() const {
    return static_cast<int>(std::count_if(
        d->pool.begin(), d->pool.end(),
        [](const Private::Widgets& w) { return w.row >= 0 && w.picture->hasImage(); }));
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
        TraceSurface* picture = d->pool[static_cast<size_t>(row.widgets)].picture;
        TraceSurface::Snapshot snapshot = picture->snapshot();
        if (!withMode(snapshot.plot))
            continue;
        // The picture is drawn again from the changed plot when it is painted next.
        picture->restore(snapshot);
        picture->update();
    }
}

}  // namespace kalvo
