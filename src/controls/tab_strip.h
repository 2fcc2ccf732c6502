#pragma once

#include <QStringList>
#include <QWidget>

class QTabBar;

namespace kalvo {

/// A strip of tabs, numbered from 1, above a page area where the owner places one page per tab
/// (the strip shows and hides nothing itself). The active tab has a bold caption in the button
/// text colour on RGB 216, 233, 243; the others white text on the button-shadow colour.
class TabStrip : public QWidget {
    Q_OBJECT
  public:
    explicit TabStrip(QWidget* parent = nullptr);
    explicit TabStrip(const QStringList& captions, QWidget* parent = nullptr);

    /// Adds a tab at the end; returns its number. The first tab added becomes the selected one
    /// without a notification.
    int addTab(const QString& caption);
    int tabCount() const;

    /// The selected tab, 1 .. tabCount() (0 while there is no tab).
    int selectedTab() const;
    /// Selects tab `tab`, kept within 1 .. tabCount(); reports the previous and the new number
    /// through selectionChanged, also when they are equal.
    void setSelectedTab(int tab);

    /// Height of the tab header in pixels; the page area starts below it.
    int tabHeaderHeight() const;
    /// Where the pages go: the strip's area below the tab header.
    QWidget* pageArea() const;
    QTabBar* tabBar() const;

  signals:
    /// A click on a tab or a setSelectedTab call, with the tab numbers before and after
    /// (equal for a click on the selected tab).
    void selectionChanged(int previous, int current);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutParts();
    void applyStyle();

    QTabBar* m_bar = nullptr;
    QWidget* m_pages = nullptr;
    int m_selected = 0;
    bool m_adding = false;
};

}  // namespace kalvo
