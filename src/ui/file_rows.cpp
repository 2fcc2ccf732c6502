#include "ui/file_rows.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <functional>

#include "controls/scroll_viewport.h"
#include "controls/twips.h"
#include "ui/fonts.h"
#include "ui/twips_layout.h"

namespace kalvo {

namespace {

// Row 0 as designed, in twips: left, top, width, height.
constexpr double kChkLeft = 15, kChkTop = 30, kChkWidth = 210, kChkHeight = 255;
constexpr double kStnLeft = 280, kStnTop = 30, kStnWidth = 1350, kStnHeight = 255;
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

struct FileRows::Private {
    Session& session;
    ScrollViewport& viewport;
    int designViewPortHeight = 0;
    int designViewPortWidth = 0;
    QFont font;

    struct Row {
        FileCheckBox* chk = nullptr;
        ClickLabel* stn = nullptr;
        QLabel* path = nullptr;
        // What the widgets show, so that showing a thousand unchanged rows costs no Qt call.
        FileRowState shown;
        bool fresh = true;
    };
    std::vector<Row> rows;

    Private(Session& s, ScrollViewport& v) : session(s), viewport(v) {}

    // A listed row is shown only while it lies near the visible part of the viewport: hidden
    // far away, thousands of rows cost nothing when the page is shown or repainted.
    void followView(Row& row) {
        const QWidget* surface = viewport.surface();
        const QRect view(viewport.container()->mapFrom(surface, QPoint(0, 0)), surface->size());
        const QRect near = view.adjusted(0, -view.height(), 0, view.height());
        const QRect g = row.chk->geometry();
        const bool show = row.shown.visible && g.bottom() >= near.top() && g.top() <= near.bottom();
        if (row.chk->isHidden() == show) {
            row.chk->setVisible(show);
            row.stn->setVisible(show);
            row.path->setVisible(show);
        }
    }
};

FileRows::FileRows(Session& session, ScrollViewport& filesViewport, QObject* parent)
    : QObject(parent), d(new Private(session, filesViewport)) {
    d->designViewPortHeight = filesViewport.ViewPortHeight();
    d->designViewPortWidth = filesViewport.ViewPortWidth();
    d->font = labelFont();
    auto follow = [this] {
        for (Private::Row& row : d->rows)
            d->followView(row);
    };
    connect(&filesViewport, &ScrollViewport::ScrollV, this, follow);
    connect(&filesViewport, &ScrollViewport::Resize, this, follow);
    show();
}

FileRows::~FileRows() {
    delete d;
}

void FileRows::show() {
    const std::vector<FileRowState>& state = d->session.FileRows;
    QWidget* container = d->viewport.container();
    const size_t wanted = std::max<size_t>(state.size(), 1);
    // Highest index first, as the rows were stacked; row 0 is never destroyed.
    while (d->rows.size() > wanted) {
        Private::Row& row = d->rows.back();
        delete row.stn;
        delete row.path;
        delete row.chk;
        d->rows.pop_back();
    }
    while (d->rows.size() < wanted) {
        const int k = static_cast<int>(d->rows.size());
        Private::Row row;
        // Created in the order ChkFiles, LblPath, LblSTN.
        row.chk = new FileCheckBox(container);
        row.path = new QLabel(container);
        row.stn = new ClickLabel(container);
        row.chk->setObjectName(QStringLiteral("ChkFiles_%1").arg(k));
        row.path->setObjectName(QStringLiteral("LblPath_%1").arg(k));
        row.stn->setObjectName(QStringLiteral("LblSTN_%1").arg(k));
        if (k == 0) {
            row.chk->setGeometry(twipsRect(kChkLeft, kChkTop, kChkWidth, kChkHeight));
            row.stn->setGeometry(twipsRect(kStnLeft, kStnTop, kStnWidth, kStnHeight));
            row.path->setGeometry(twipsRect(kPathLeft, kPathTop, kPathWidth, kPathHeight));
        } else {
            // Directly below row k - 1, with row 0's left, width and height.
            const Private::Row& above = d->rows.back();
            const Private::Row& first = d->rows.front();
            auto below = [](const QWidget* upper, const QWidget* zero) {
                return QRect(zero->x(), upper->y() + upper->height(), zero->width(),
                             zero->height());
            };
            row.chk->setGeometry(below(above.chk, first.chk));
            row.path->setGeometry(below(above.path, first.path));
            row.stn->setGeometry(below(above.stn, first.stn));
        }
        for (QLabel* label : {static_cast<QLabel*>(row.stn), row.path}) {
            label->setFont(d->font);
            label->setAutoFillBackground(true);
            label->setTextFormat(Qt::PlainText);
        }
        row.chk->onReleased = [this, k] { emit chkFilesReleased(k); };
        row.stn->onClicked = [this, k] { emit lblStnClicked(k); };
        // The box's state is the row's state, however it was toggled.
        connect(row.chk, &QCheckBox::toggled, this, [this, k](bool on) {
            if (static_cast<size_t>(k) < d->session.FileRows.size())
                d->session.FileRows[static_cast<size_t>(k)].checked = on;
        });
        row.chk->hide();
        row.stn->hide();
        row.path->hide();
        d->rows.push_back(row);
    }

    for (size_t k = 0; k < d->rows.size(); ++k) {
        Private::Row& row = d->rows[k];
        const FileRowState target = k < state.size() ? state[k] : FileRowState{};
        const bool all = row.fresh;
        if (all || row.shown.checked != target.checked) {
            const QSignalBlocker blocker(row.chk);
            row.chk->setChecked(target.checked);
        }
        if (all || row.shown.caption != target.caption)
            row.chk->setText(QString::fromStdString(target.caption));
        if (all || row.shown.stationText != target.stationText)
            row.stn->setText(QString::fromStdString(target.stationText));
        if (all || row.shown.path != target.path)
            row.path->setText(QString::fromStdString(target.path));
        if (all || row.shown.background != target.background) {
            for (QLabel* label : {static_cast<QLabel*>(row.stn), row.path}) {
                QPalette p = label->palette();
                p.setColor(QPalette::Window, colourOf(target.background));
                label->setPalette(p);
            }
        }
        row.shown = target;
        row.fresh = false;
        d->followView(row);
    }

    // Every row can be scrolled into view: the virtual area grows with the rows (never below
    // its design size).
    const Private::Row& last = d->rows.back();
    const Private::Row& first = d->rows.front();
    const int bottom = d->rows.size() > 1 ? last.chk->y() + last.chk->height() : 0;
    const int right = first.path->x() + first.path->width();
    const int height = std::max(d->designViewPortHeight, bottom);
    const int width = std::max(d->designViewPortWidth, right);
    if (d->viewport.ViewPortHeight() != height)
        d->viewport.setViewPortHeight(height);
    if (d->viewport.ViewPortWidth() != width)
        d->viewport.setViewPortWidth(width);
}

QCheckBox* FileRows::ChkFiles(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rows.size() ? d->rows[static_cast<size_t>(k)].chk
                                                             : nullptr;
}

QLabel* FileRows::LblSTN(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rows.size() ? d->rows[static_cast<size_t>(k)].stn
                                                             : nullptr;
}

QLabel* FileRows::LblPath(int k) const {
    return k >= 0 && static_cast<size_t>(k) < d->rows.size() ? d->rows[static_cast<size_t>(k)].path
                                                             : nullptr;
}

int FileRows::rowCount() const {
    return static_cast<int>(d->rows.size());
}

}  // namespace kalvo
