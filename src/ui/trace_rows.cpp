#include "ui/trace_rows.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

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

    struct Row {
        ToggleButton* chk = nullptr;
        TraceSurface* pic = nullptr;
        SelectionBandWidget* sel = nullptr;
        TraceRowState shown;
        bool fresh = true;
    };
    std::vector<Row> rows;

    Private(Session& s, ScrollViewport& v) : session(s), viewport(v) {}

    // Shows Session.TraceRows[k] in row k's widgets, touching only what changed.
    void sync(size_t k) {
        if (k >= rows.size() || k >= session.TraceRows.size())
            return;
        Row& row = rows[k];
        const TraceRowState& target = session.TraceRows[k];
        const bool all = row.fresh;
        if (all || row.shown.checked != target.checked) {
            const QSignalBlocker blocker(row.chk);
            row.chk->setChecked(target.checked);
        }
        if (all || row.shown.emphasis != target.emphasis)
            row.chk->setEmphasis(target.emphasis);
        if (all || row.shown.caption != target.caption)
            row.chk->setText(QString::fromStdString(target.caption));
        if (all || row.shown.background != target.background)
            row.chk->setBackColor(colourOf(target.background));
        row.shown = target;
        row.fresh = false;
        followView(row);
    }

    // A row that is to be visible is shown only while it lies near the visible part: far away
    // it is hidden, so that changing it marks nothing for repainting and costs no image.
    void followView(Row& row) {
        const bool show = row.shown.visible && !farAway(row);
        if (row.pic->isHidden() == show) {
            row.chk->setVisible(show);
            row.pic->setVisible(show);
        }
        if (!show && row.pic->hasImage())
            row.pic->releaseImage();
    }

    // The part of the container that the viewport shows, in container coordinates.
    QRect visibleArea() const {
        const QWidget* surface = viewport.surface();
        const QWidget* container = viewport.container();
        return QRect(container->mapFrom(surface, QPoint(0, 0)), surface->size());
    }
    bool onScreen(const Row& row) const {
        return row.pic->isVisible() && row.pic->geometry().intersects(visibleArea());
    }
    bool farAway(const Row& row) const {
        const QRect view = visibleArea();
        const QRect near = view.adjusted(0, -view.height(), 0, view.height());
        const QRect g = row.pic->geometry();
        return g.bottom() < near.top() || g.top() > near.bottom();
    }
};

TraceRows::TraceRows(Session& session, ScrollViewport& traceViewport, QObject* parent)
    : QObject(parent), d(new Private(session, traceViewport)) {
    QWidget* container = traceViewport.container();
    Private::Row row;
    row.chk = new ToggleButton(container);
    row.chk->setObjectName("ChkSTN_0");
    row.chk->setGeometry(twipsRect(0, 0, kChkWidth, kChkHeight));
    row.pic = new TraceSurface(container);
    row.pic->setObjectName("Pic_0");
    row.pic->setGeometry(twipsRect(kChkWidth, 0, kPicWidth, kPicHeight));
    row.sel = new SelectionBandWidget(row.pic);
    row.sel->setObjectName("wavSel_0");
    row.chk->hide();
    row.pic->hide();
    d->rows.push_back(row);
    connect(&traceViewport, &ScrollViewport::ScrollV, this, [this] { releaseFarImages(); });
    connect(&traceViewport, &ScrollViewport::Resize, this, [this] { releaseFarImages(); });
    // Row 0's widgets are wired like every other row's.
    wireRow(0);
}

void TraceRows::wireRow(int k) {
    const Private::Row& row = d->rows[static_cast<size_t>(k)];
    ToggleButton* chk = row.chk;
    connect(chk, &ToggleButton::mouseReleased, this, [this, k, chk] {
        if (static_cast<size_t>(k) < d->session.TraceRows.size())
            d->session.TraceRows[static_cast<size_t>(k)].checked = chk->isChecked();
        emit chkStnReleased(k);
    });
    connect(chk, &QAbstractButton::toggled, this, [this, k](bool on) {
        if (static_cast<size_t>(k) < d->session.TraceRows.size())
            d->session.TraceRows[static_cast<size_t>(k)].checked = on;
    });
    TraceSurface* pic = row.pic;
    connect(pic, &TraceSurface::focusReceived, this, [this, k] {
        if (!d->loading && k < d->session.TraceCount)
            emit picFocused(k);
    });
    connect(pic, &TraceSurface::mousePressed, this,
            [this, k](int button, int, double x, double) { emit picPressed(k, button, x); });
    connect(pic, &TraceSurface::mouseMoved, this,
            [this, k](int button, int, double x, double) { emit picMoved(k, button, x); });
    connect(pic, &TraceSurface::mouseReleased, this,
            [this, k](int button, int, double, double) { emit picReleased(k, button); });
    pic->setProperty(kRowProperty, k);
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
        if (action)
            emit picWheelAction(row.toInt(), static_cast<int>(*action));
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        action = keyAction(key->key(), key->modifiers());
        if (!action)
            return false;
        emit picKeyAction(row.toInt(), static_cast<int>(*action));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

TraceRows::~TraceRows() {
    delete d;
}

int TraceRows::rowCount() const {
    return static_cast<int>(d->rows.size());
}

TraceSurface* TraceRows::Pic(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rows.size() ? d->rows[static_cast<size_t>(k)].pic
                                                             : nullptr;
}

ToggleButton* TraceRows::ChkSTN(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rows.size() ? d->rows[static_cast<size_t>(k)].chk
                                                             : nullptr;
}

QWidget* TraceRows::wavSel(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rows.size() ? d->rows[static_cast<size_t>(k)].sel
                                                             : nullptr;
}

void TraceRows::removeRows() {
    Private::Row& first = d->rows.front();
    first.pic->hide();
    first.chk->hide();
    first.shown.visible = false;
    // Highest index first; row 0 stays.
    while (d->rows.size() > 1) {
        Private::Row& row = d->rows.back();
        delete row.chk;
        delete row.pic;  // wavSel(k) goes with its picture
        d->rows.pop_back();
    }
}

void TraceRows::show() {
    const size_t n = std::min(d->session.TraceRows.size(), d->rows.size());
    for (size_t k = 0; k < n; ++k)
        d->sync(k);
}

void TraceRows::resizeFirstRow() {
    Private::Row& first = d->rows.front();
    const int width = d->viewport.width() - tw(kResizeMargin) - first.chk->width();
    // A window too small for the row keeps the row's width.
    if (width < 0)
        return;
    first.pic->setGeometry(first.chk->width(), first.pic->y(), width, first.pic->height());
}

void TraceRows::layoutFirstRow(int16_t visibleRows, bool atLoading) {
    d->loading = atLoading;
    Private::Row& first = d->rows.front();
    first.pic->clear();
    first.pic->setPixelScale();
    const int V = std::max<int>(visibleRows, 1);
    const int height = std::max(1, roundedPixels(d->viewport.height() * kRowsShare / V));
    const double share = atLoading ? kLoadWidthShare : kResetWidthShare;
    const int width = std::max(1, roundedPixels(d->viewport.width() * share) - first.chk->width());
    first.pic->setGeometry(first.chk->width(), first.pic->y(), width, height);
    first.chk->setGeometry(first.chk->x(), first.chk->y(), first.chk->width(), height);
    const int64_t virtualHeight =
        static_cast<int64_t>(std::max<int16_t>(d->session.TraceCount, 0)) *
        static_cast<int64_t>(first.pic->scaleHeight());
    d->viewport.setViewPortHeight(
        static_cast<int>(std::min<int64_t>(virtualHeight, std::numeric_limits<int>::max())));
}

void TraceRows::createRow(int16_t k) {
    if (k < 1)
        throw std::out_of_range("trace row " + std::to_string(k) + " is permanent");
    // A row that exists already (rows left from an earlier load) is made again.
    while (d->rows.size() > static_cast<size_t>(k)) {
        Private::Row& row = d->rows.back();
        delete row.chk;
        delete row.pic;
        d->rows.pop_back();
    }
    if (d->rows.size() != static_cast<size_t>(k))
        throw std::out_of_range("trace row " + std::to_string(k) + " cannot follow row " +
                                std::to_string(d->rows.size() - 1));
    QWidget* container = d->viewport.container();
    const Private::Row& first = d->rows.front();
    const Private::Row& above = d->rows.back();
    Private::Row row;
    row.chk = new ToggleButton(container);
    row.chk->setObjectName(QStringLiteral("ChkSTN_%1").arg(k));
    row.chk->setGeometry(first.chk->x(), above.chk->y() + above.chk->height(), first.chk->width(),
                         first.chk->height());
    row.pic = new TraceSurface(container);
    row.pic->setObjectName(QStringLiteral("Pic_%1").arg(k));
    row.pic->setGeometry(first.chk->width(), above.pic->y() + above.pic->height(),
                         first.pic->width(), first.pic->height());
    row.sel = new SelectionBandWidget(row.pic);
    row.sel->setObjectName(QStringLiteral("wavSel_%1").arg(k));
    d->rows.push_back(row);
    wireRow(k);
    d->sync(static_cast<size_t>(k));

    // The row above was drawn just now; far outside the view its image only costs memory.
    d->followView(d->rows[static_cast<size_t>(k - 1)]);
}

void TraceRows::drawLoadedTrace(int16_t i) {
    Session& s = d->session;
    drawRow(s.CurrentTrace, static_cast<int16_t>(i - 1), 1, s.TraceHeader(i).npts,
            s.TracePyramid(i), false);
}

void TraceRows::drawTrace(int16_t traceNo, int16_t k, int32_t iBegin, int32_t iEnd,
                          std::shared_ptr<const MinMaxPyramid> pyramid) {
    // A redraw of a row that is not on screen waits for the row's next paint: "Zoom All" over
    // many rows costs the rows the user sees.
    drawRow(traceNo, k, iBegin, iEnd, std::move(pyramid), true);
}

void TraceRows::drawRow(int16_t traceNo, int16_t k, int32_t iBegin, int32_t iEnd,
                        std::shared_ptr<const MinMaxPyramid> pyramid, bool deferOffScreen) {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size())
        throw std::out_of_range("trace row " + std::to_string(k) + " does not exist");
    Session& s = d->session;
    Private::Row& row = d->rows[static_cast<size_t>(k)];
    if (s.WorkSamples.empty()) {
        // Nothing could be read from this file: its row stays blank.
        row.pic->clear();
    } else {
        // A row that the sync below hides releases its image at once: it is drawn with the
        // same steps (framing, log lines, recorded plot, surface state) but without painting,
        // and painted from its recorded plot when it comes near the view.
        const TraceRowState& target = s.TraceRows.at(static_cast<size_t>(k));
        const bool released =
            !target.visible || d->farAway(row) || (deferOffScreen && !d->onScreen(row));
        struct Deferral {
            TraceSurface* pic;
            ~Deferral() { pic->setPaintingDeferred(false); }
        } deferral{row.pic};
        row.pic->setPaintingDeferred(released);
        PlotWaveFormDataArray(iBegin, iEnd, *row.pic, s.TraceStartSec(traceNo), traceNo, s,
                              std::move(pyramid));
    }
    d->sync(static_cast<size_t>(k));
    if (d->onScreen(row)) {
        row.pic->repaint();
        row.chk->repaint();
    }
}

void TraceRows::setPictureVerticalScale(int k, double top, double height) {
    TraceSurface* pic = Pic(k);
    if (!pic)
        throw std::out_of_range("trace row " + std::to_string(k) + " does not exist");
    pic->setScale(pic->scaleLeft(), top, pic->scaleRight(), top + height);
}

void TraceRows::showSelection(int k) {
    if (k < 0 || static_cast<size_t>(k) >= d->rows.size() ||
        static_cast<size_t>(k) >= d->session.TraceRows.size())
        throw std::out_of_range("trace row " + std::to_string(k) + " does not exist");
    const Private::Row& row = d->rows[static_cast<size_t>(k)];
    const SelectionBand& band = d->session.TraceRows[static_cast<size_t>(k)].selection;
    if (!band.visible) {
        row.sel->hide();
        return;
    }
    // In pixels of the picture's horizontal scale, kept inside the widget's range.
    const double a = row.pic->toPixels(QPointF(band.left, 0)).x();
    const double b = row.pic->toPixels(QPointF(band.left + band.width, 0)).x();
    const auto pixel = [](double v) {
        return static_cast<int>(std::clamp(std::floor(v), -1.0e6, 1.0e6));
    };
    const int left = pixel(std::min(a, b));
    const int right = std::max(pixel(std::max(a, b)), left + 1);
    row.sel->setGeometry(left, 0, right - left, row.pic->height());
    row.sel->show();
    row.sel->raise();
    if (row.pic->isVisible())
        row.sel->repaint();
}

bool TraceRows::finishLoad() {
    d->loading = false;
    for (Private::Row& row : d->rows)
        row.pic->setCrosshair(true);
    Private::Row& first = d->rows.front();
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
    for (Private::Row& row : d->rows)
        d->followView(row);
}

int TraceRows::imageCount() const {
    return static_cast<int>(
        std::count_if(d->rows.begin(), d->rows.end(),
                      [](const Private::Row& row) { return row.pic->hasImage(); }));
}

}  // namespace kalvo
