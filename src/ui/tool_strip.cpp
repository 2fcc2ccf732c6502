/*
 * Builds a fixed row of controls and hands out pointers to them. The constructor does nearly all
 * the work: it creates the children with positions in twips, which twipsRect and tw turn into
 * pixels. One index ties a zoom button's tip, icon, object name, action and accessor together, so
 * their orders have to agree. The running left edge of the zoom loop also decides where the check
 * box and the status label start.
 */
#include "ui/tool_strip.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "ui/artwork.h"
#include "ui/trace_shortcuts.h"
#include "ui/twips_layout.h"

namespace kalvo {

namespace {

const QColor kStripBack(242, 240, 238);
const QColor kInfoText(128, 0, 0);

// Design of the strip, in twips: every control is vertically centred on a 420-twip strip.
constexpr double kStripHeight = 420;
constexpr double kZoomSize = 285;
constexpr double kLogoWidth = 1200;
constexpr double kLogoHeight = 360;

// The order is part of the contract: the constructor casts the index of a tip to TraceAction for
// its hint and passes the same index to zoomIcon. Moving an entry here alone would pair a tip with
// another button's picture and keys.
const char* const kZoomTips[kZoomButtonCount] = {"Zoom in Vertically",   "Zoom out Vertically",
                                                 "Shift to left",        "Shift to Right",
                                                 "Zoom in Horizontally", "Zoom out Horizontally"};

// The tip as designed, then the key and wheel move that do the same on a trace.
QString withHint(const char* tip, TraceAction action) {
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(tip),
                                         QString::fromUtf8(shortcutHint(action)));
}

// A plain child widget does not paint its own background unless autofill is on. Both palette roles
// are set because which one fills the background depends on the widget.
void setBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

}  // namespace

// Each control has the strip as its parent, so Qt deletes it with the strip and the members need
// no cleanup.
ToolStrip::ToolStrip(QWidget* parent) : Frame3D(parent) {
    setObjectName("toolStrip");
    setBackColor(kStripBack);

    m_tracesLabel = new QLabel("Traces", this);
    m_tracesLabel->setObjectName("tracesLabel");
    m_tracesLabel->setGeometry(twipsRect(120, 75, 560, 270));
    m_tracesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_visibleTracesBox = new QLineEdit("9", this);
    m_visibleTracesBox->setObjectName("visibleTracesBox");
    m_visibleTracesBox->setToolTip("Number of Visible Plots on Screen");
    m_visibleTracesBox->setAlignment(Qt::AlignCenter);
    m_visibleTracesBox->setGeometry(twipsRect(750, 45, 500, 330));

    // These four arrays run in parallel, and their index is the one resetButton takes.
    const char* const resetCaptions[2] = {"Reset", "Reset All"};
    const char* const resetTips[2] = {"Reset Current Trace", "Reset All Traces"};
    const double resetLeft[2] = {1380, 2250};
    const double resetWidth[2] = {810, 960};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(resetCaptions[i], this);
        button->setObjectName(QStringLiteral("resetButton_%1").arg(i));
        button->setToolTip(
            withHint(resetTips[i], i == 0 ? TraceAction::ResetTrace : TraceAction::ResetAll));
        button->setGeometry(twipsRect(resetLeft[i], 30, resetWidth[i], 360));
        m_resetButtons[static_cast<std::size_t>(i)] = button;
    }

    // The six picture buttons in two groups of two and one of two: vertical, shift, horizontal.
    double left = 3390;
    for (int i = 0; i < kZoomButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("zoomButton_%1").arg(i));
        button->setToolTip(withHint(kZoomTips[i], static_cast<TraceAction>(i)));
        button->setIcon(zoomIcon(i));
        button->setIconSize(QSize(tw(240), tw(240)));
        button->setAutoRaise(false);
        // Centres the button on the strip: (420 - 285) / 2 = 67.5 twips from the top.
        button->setGeometry(twipsRect(left, (kStripHeight - kZoomSize) / 2, kZoomSize, kZoomSize));
        m_zoomButtons[static_cast<std::size_t>(i)] = button;
        // The step is 330 twips, or 450 after an odd index to set the pairs apart: left edges
        // 3390, 3720, 4170, 4500, 4950 and 5280.
        left += kZoomSize + 45 + (i % 2 == 1 ? 120 : 0);
    }

    m_zoomAllBox = new QCheckBox("Zoom All", this);
    m_zoomAllBox->setObjectName("zoomAllBox");
    setBackground(m_zoomAllBox, kStripBack);
    // The loop leaves left at 5730, so this box starts at 5850 and the status label at 7230.
    // Changing the zoom buttons' size or gaps moves both.
    m_zoomAllBox->setGeometry(twipsRect(left + 120, 45, 1200, 330));

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName("statusLabel");
    QFont info = m_statusLabel->font();
    info.setBold(true);
    info.setPointSizeF(9.75);
    m_statusLabel->setFont(info);
    QPalette infoPalette = m_statusLabel->palette();
    infoPalette.setColor(QPalette::WindowText, kInfoText);
    infoPalette.setColor(QPalette::Window, kStripBack);
    m_statusLabel->setPalette(infoPalette);
    m_statusLabel->setAutoFillBackground(true);
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLabel->setGeometry(twipsRect(left + 1500, 45, 3000, 330));

    m_logoImage = new QLabel(this);
    m_logoImage->setObjectName("logoImage");
    m_logoImage->setPixmap(logoPixmap(QSize(tw(kLogoWidth), tw(kLogoHeight)), devicePixelRatioF()));
    m_logoImage->setGeometry(
        twipsRect(6000, (kStripHeight - kLogoHeight) / 2, kLogoWidth, kLogoHeight));
}

QPushButton* ToolStrip::resetButton(int i) const {
    // An index out of range gives null rather than an exception, so a caller with a computed index
    // has to check the result.
    return i >= 0 && i < 2 ? m_resetButtons[static_cast<std::size_t>(i)] : nullptr;
}

QToolButton* ToolStrip::zoomButton(int i) const {
    // The array has six fixed slots, so kZoomButtonCount must not grow past six unless the array
    // grows with it.
    return i >= 0 && i < kZoomButtonCount ? m_zoomButtons[static_cast<std::size_t>(i)] : nullptr;
}

int ToolStrip::designHeight() {
    // Uses the same height that centres the buttons and logo, so a strip of this height keeps them
    // in the middle.
    return tw(kStripHeight);
}

}  // namespace kalvo
