#include "ui/file_rows.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <utility>

#include "controls/scroll_viewport.h"
#include "controls/twips.h"
#include "ui/fonts.h"
#include "ui/twips_layout.h"

namespace kalvo {

namespace {

// Row 0 as designed, in twips: left, top, width, height.
constexpr double kCheckLeft = 15, kCheckTop = 30, kCheckWidth = 210, kCheckHeight = 255;
constexpr double kStationLeft = 280, kStationTop = 30, kStationWidth = 1350, kStationHeight = 255;
constexpr double kPathLeft = 1685, kPathTop = 30, kPathWidth = 8000, kPathHeight = 255;
constexpr double kLabelPointSize = 8.25;

QColor colourOf(Rgb value) {
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// A check box that reports a mouse button released over it, after a left click has toggled
// it; keyboard toggling reports nothing.
class FileCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;
    std::function<void()> onReleased;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool over = rect().contains(event->position().toPoint());
        const QPointer<FileCheckBox> alive(this);
        QCheckBox::mouseReleaseEvent(event);
        if (alive && over && onReleased)
            onReleased();
    }
};

// A label that reports a click: a left button pressed and released over it.
class ClickLabel : public QLabel {
  public:
    using QLabel::QLabel;
    std::function<void()> onClicked;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = m_pressed && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (click && onClicked)
            onClicked();
    }

  private:
    bool m_pressed = false;
};

QFont labelFont() {
    return fixedWidthFont(kLabelPointSize);
}

}  // namespace

namespace {

// What the widgets of a file row show: its listed file and its view.
struct Shown : ListedFile, FileRowView {};

}  // namespace

struct FileRows::Private {
    BrowseState& session;
    WindowState& state;
    ScrollViewport& viewport;
    int designVirtualHeight = 0;
    int designVirtualWidth = 0;
    QFont font;

    // The widgets of one row: row 0's are permanent, the others come from the pool and show
    // whichever row they are bound to. Only rows near the visible part have widgets.
    struct Widgets {
        FileCheckBox* check = nullptr;
        ClickLabel* station = nullptr;
        QLabel* path = nullptr;
        int row = -1;  // the row shown, -1 while free
        // What the widgets show, so that showing unchanged rows costs no Qt call.
        Shown shown;
        bool fresh = true;
    };
    std::deque<Widgets> pool;        // a deque: binding a row keeps references to the others
    std::vector<int> widgetsOf{-1};  // per row: index into `pool`, -1 while it has none
    // Row 0's places; row k lies k row heights below (every row copies row 0's size).
    QRect check0, station0, path0;

    Private(BrowseState& s, WindowState& w, ScrollViewport& v)
        : session(s), state(w), viewport(v) {}

    size_t rowCount() const { return widgetsOf.size(); }
    static QRect below(const QRect& zero, size_t k) {
        return zero.translated(0,
                               static_cast<int>(std::min<size_t>(k, INT_MAX / 2)) * zero.height());
    }

    bool nearView(size_t k) const {
        const QWidget* surface = viewport.surface();
        const QRect view(viewport.container()->mapFrom(surface, QPoint(0, 0)), surface->size());
        const QRect near = view.adjusted(0, -view.height(), 0, view.height());
        const QRect g = below(check0, k);
        return g.bottom() >= near.top() && g.top() <= near.bottom();
    }
    std::pair<size_t, size_t> nearRows() const {
        const QWidget* surface = viewport.surface();
        const QRect view(viewport.container()->mapFrom(surface, QPoint(0, 0)), surface->size());
        const QRect near = view.adjusted(0, -view.height(), 0, view.height());
        const int h = std::max(1, check0.height());
        const int64_t first = std::max<int64_t>(0, (int64_t{near.top()} - check0.bottom()) / h);
        const int64_t last = std::max<int64_t>(0, (int64_t{near.bottom()} - check0.top()) / h + 1);
        return {static_cast<size_t>(std::min<int64_t>(first, static_cast<int64_t>(rowCount()))),
                static_cast<size_t>(std::min<int64_t>(last + 1, static_cast<int64_t>(rowCount())))};
    }

    void sync(size_t k) {
        Widgets& w = pool[static_cast<size_t>(widgetsOf[k])];
        Shown target;
        if (k < session.listedFiles.size())
            static_cast<ListedFile&>(target) = session.listedFiles[k];
        if (k < state.fileRows.size())
            static_cast<FileRowView&>(target) = state.fileRows[k];
        const bool all = w.fresh;
        if (all || w.shown.checked != target.checked) {
            const QSignalBlocker blocker(w.check);
            w.check->setChecked(target.checked);
        }
        if (all || w.shown.caption != target.caption)
            w.check->setText(QString::fromStdString(target.caption));
        if (all || w.shown.stationText != target.stationText ||
            w.shown.channelCode != target.channelCode) {
            const QString text = QString::fromStdString(
                target.channelCode.empty() ? target.stationText : target.channelCode);
            w.station->setText(text);
            // The whole code also where the column is too narrow for it.
            w.station->setToolTip(text);
        }
        if (all || w.shown.path != target.path)
            w.path->setText(QString::fromStdString(target.path));
        if (all || w.shown.background != target.background) {
            for (QLabel* label : {static_cast<QLabel*>(w.station), w.path}) {
                QPalette p = label->palette();
                p.setColor(QPalette::Window, colourOf(target.background));
                label->setPalette(p);
            }
        }
        w.shown = target;
        w.fresh = false;
    }

    Widgets makeWidgets(FileRows* owner, size_t e);

    Widgets& bind(size_t k, FileRows* owner) {
        if (widgetsOf[k] >= 0)
            return pool[static_cast<size_t>(widgetsOf[k])];
        // Row 0 has the permanent widgets.
        size_t e = k == 0 ? 0 : 1;
        while (k != 0 && e < pool.size() && pool[e].row >= 0)
            ++e;
        if (e == pool.size())
            pool.push_back(makeWidgets(owner, e));
        Widgets& w = pool[e];
        w.row = static_cast<int>(k);
        widgetsOf[k] = static_cast<int>(e);
        w.check->setObjectName(QStringLiteral("fileCheck_%1").arg(k));
        w.path->setObjectName(QStringLiteral("pathLabel_%1").arg(k));
        w.station->setObjectName(QStringLiteral("stationLabel_%1").arg(k));
        w.check->setGeometry(below(check0, k));
        w.station->setGeometry(below(station0, k));
        w.path->setGeometry(below(path0, k));
        w.fresh = true;
        sync(k);
        return w;
    }

    void unbind(size_t k) {
        if (k == 0 || widgetsOf[k] < 0)
            return;
        Widgets& w = pool[static_cast<size_t>(widgetsOf[k])];
        w.check->hide();
        w.station->hide();
        w.path->hide();
        w.row = -1;
        widgetsOf[k] = -1;
    }

    // A listed row near the visible part of the viewport has widgets and shows them; far
    // away it gives them back, so that thousands of rows cost nothing when the page is shown
    // or repainted. The row whose check box has the focus keeps its widgets.
    void followView(size_t k, FileRows* owner) {
        const bool listed = k < state.fileRows.size() && state.fileRows[k].visible;
        const bool near = nearView(k);
        if (k != 0 && widgetsOf[k] >= 0 && !near &&
            !pool[static_cast<size_t>(widgetsOf[k])].check->hasFocus())
            unbind(k);
        if (widgetsOf[k] < 0) {
            if (!near || !listed)
                return;
            bind(k, owner);
        }
        Widgets& w = pool[static_cast<size_t>(widgetsOf[k])];
        const bool show = w.shown.visible && (near || w.check->hasFocus());
        if (w.check->isHidden() == show) {
            w.check->setVisible(show);
            w.station->setVisible(show);
            w.path->setVisible(show);
        }
    }

    void followViewAll(FileRows* owner) {
        for (size_t e = 0; e < pool.size(); ++e) {
            const int k = pool[e].row;
            if (k >= 0)
                followView(static_cast<size_t>(k), owner);
        }
        const auto [first, end] = nearRows();
        for (size_t k = first; k < end; ++k)
            followView(k, owner);
    }
};

FileRows::Private::Widgets FileRows::Private::makeWidgets(FileRows* owner, size_t e) {
    QWidget* container = viewport.container();
    Widgets w;
    // Created in the order check box, path label, station label.
    w.check = new FileCheckBox(container);
    w.path = new QLabel(container);
    w.station = new ClickLabel(container);
    for (QLabel* label : {static_cast<QLabel*>(w.station), w.path}) {
        label->setFont(font);
        label->setAutoFillBackground(true);
        label->setTextFormat(Qt::PlainText);
    }
    auto rowOf = [this, e]() -> int { return e < pool.size() ? pool[e].row : -1; };
    w.check->onReleased = [owner, rowOf] {
        if (const int k = rowOf(); k >= 0)
            emit owner->fileCheckReleased(k);
    };
    w.station->onClicked = [owner, rowOf] {
        if (const int k = rowOf(); k >= 0)
            emit owner->stationLabelClicked(k);
    };
    // The box's state is the row's state, however it was toggled.
    QObject::connect(w.check, &QCheckBox::toggled, owner, [this, rowOf](bool on) {
        const int k = rowOf();
        if (k >= 0 && static_cast<size_t>(k) < session.listedFiles.size())
            session.listedFiles[static_cast<size_t>(k)].checked = on;
    });
    w.check->hide();
    w.station->hide();
    w.path->hide();
    return w;
}

FileRows::FileRows(BrowseState& session, WindowState& state, ScrollViewport& filesViewport,
                   QObject* parent)
    : QObject(parent), d(new Private(session, state, filesViewport)) {
    d->designVirtualHeight = filesViewport.virtualHeight();
    d->designVirtualWidth = filesViewport.virtualWidth();
    d->font = labelFont();
    d->check0 = twipsRect(kCheckLeft, kCheckTop, kCheckWidth, kCheckHeight);
    d->station0 = twipsRect(kStationLeft, kStationTop, kStationWidth, kStationHeight);
    d->path0 = twipsRect(kPathLeft, kPathTop, kPathWidth, kPathHeight);
    d->pool.push_back(d->makeWidgets(this, 0));
    d->bind(0, this);
    auto follow = [this] { d->followViewAll(this); };
    connect(&filesViewport, &ScrollViewport::verticalScrolled, this, follow);
    connect(&filesViewport, &ScrollViewport::resized, this, follow);
    show();
}

FileRows::~FileRows() {
    delete d;
}

void FileRows::show() {
    const size_t wanted = std::max<size_t>(d->state.fileRows.size(), 1);
    // Highest index first, as the rows were stacked; row 0 is never destroyed.
    while (d->rowCount() > wanted) {
        d->unbind(d->rowCount() - 1);
        d->widgetsOf.pop_back();
    }
    d->widgetsOf.resize(wanted, -1);
    for (size_t k = 0; k < d->rowCount(); ++k) {
        if (d->widgetsOf[k] >= 0)
            d->sync(k);
    }
    d->followViewAll(this);
    // A few widgets stay for the rows on screen; the rest go.
    constexpr size_t kKeptWidgets = 96;
    while (d->pool.size() > kKeptWidgets && d->pool.back().row < 0) {
        Private::Widgets& w = d->pool.back();
        delete w.station;
        delete w.path;
        delete w.check;
        d->pool.pop_back();
    }

    // Every row can be scrolled into view: the virtual area grows with the rows (never below
    // its design size).
    const int64_t rowsBottom =
        int64_t{d->check0.y()} + int64_t{d->check0.height()} * static_cast<int64_t>(d->rowCount());
    const int bottom =
        d->rowCount() > 1 ? static_cast<int>(std::min<int64_t>(rowsBottom, INT_MAX)) : 0;
    const int right = d->path0.x() + d->path0.width();
    const int height = std::max(d->designVirtualHeight, bottom);
    const int width = std::max(d->designVirtualWidth, right);
    if (d->viewport.virtualHeight() != height)
        d->viewport.setVirtualHeight(height);
    if (d->viewport.virtualWidth() != width)
        d->viewport.setVirtualWidth(width);
}

QCheckBox* FileRows::fileCheck(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rowCount()
               ? d->bind(static_cast<size_t>(k), const_cast<FileRows*>(this)).check
               : nullptr;
}

QLabel* FileRows::stationLabel(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rowCount()
               ? d->bind(static_cast<size_t>(k), const_cast<FileRows*>(this)).station
               : nullptr;
}

QLabel* FileRows::pathLabel(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rowCount()
               ? d->bind(static_cast<size_t>(k), const_cast<FileRows*>(this)).path
               : nullptr;
}

int FileRows::rowCount() const {
    return static_cast<int>(d->rowCount());
}

int FileRows::widgetCount() const {
    return static_cast<int>(std::count_if(d->pool.begin(), d->pool.end(),
                                          [](const Private::Widgets& w) { return w.row >= 0; }));
}

}  // namespace kalvo
