/*
 * Wraps a tab bar whose indexes start at 0 and presents it as tabs numbered from 1. The bar holds
 * the real selection; m_selected mirrors it so that a change can be reported with the number
 * before it. User clicks and setSelectedTab both end in the bar's currentChanged handler, which
 * updates the mirror before it emits. Choosing the tab already selected changes nothing in the
 * bar, so that case is emitted separately.
 */
#include "controls/tab_strip.h"

#include <QTabBar>
#include <algorithm>

namespace kalvo {

TabStrip::TabStrip(QWidget* parent) : TabStrip(QStringList(), parent) {}

TabStrip::TabStrip(const QStringList& captions, QWidget* parent) : QWidget(parent) {
    m_bar = new QTabBar(this);
    m_bar->setExpanding(false);
    m_bar->setDrawBase(false);
    m_bar->setElideMode(Qt::ElideNone);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_pages = new QWidget(this);
    applyStyle();

    // The bar sends this before it switches tabs, so a click on another tab fails the test below
    // and is reported once, by currentChanged.
    connect(m_bar, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click on the selected tab changes nothing but is reported like any selection.
        if (index >= 0 && index == m_bar->currentIndex())
            emit selectionChanged(m_selected, m_selected);
    });
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        const int previous = m_selected;
        m_selected = index + 1;
        if (!m_adding)
            emit selectionChanged(previous, m_selected);
    });

    for (const QString& caption : captions)
        addTab(caption);
    layoutParts();
}

int TabStrip::addTab(const QString& caption) {
    // Adding the first tab makes the bar select it and fire currentChanged inside this call; the
    // flag mutes only the signal.
    m_adding = true;
    const int index = m_bar->addTab(caption);
    m_adding = false;
    m_selected = m_bar->currentIndex() + 1;
    layoutParts();
    return index + 1;
}

int TabStrip::tabCount() const {
    return m_bar->count();
}
int TabStrip::selectedTab() const {
    return m_selected;
}

void TabStrip::setSelectedTab(int tab) {
    // std::clamp needs a lower bound no greater than the upper one, so an empty strip must leave
    // first. With three tabs, 0 becomes 1 and 9 becomes 3.
    if (m_bar->count() == 0)
        return;
    const int wanted = std::clamp(tab, 1, m_bar->count());
    if (wanted == m_selected)
        emit selectionChanged(m_selected, m_selected);
    else
        m_bar->setCurrentIndex(wanted - 1);
}

int TabStrip::tabHeaderHeight() const {
    return m_bar->sizeHint().height();
}
QWidget* TabStrip::pageArea() const {
    return m_pages;
}
QTabBar* TabStrip::tabBar() const {
    return m_bar;
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void TabStrip::layoutParts() {
    const int header = tabHeaderHeight();
    m_bar->setGeometry(0, 0, width(), header);
    m_pages->setGeometry(0, header, width(), std::max(0, height() - header));
}

void TabStrip::applyStyle() {
    const QPalette p = palette();
    m_bar->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: %1; color: white; padding: 3px 10px; "
                       "border: 1px solid %1; }"
                       "QTabBar::tab:selected { background: rgb(216, 233, 243); color: %2; "
                       "font-weight: bold; }")
            .arg(p.color(QPalette::Dark).name(), p.color(QPalette::ButtonText).name()));
}

}  // namespace kalvo
