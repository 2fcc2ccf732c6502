/*
 * Drives the main window without loading a folder and checks its starting state, menus, tabs, tool
 * frames, About window and layout. Data runs both ways between the session structures and the
 * widgets: a test changes browseState() or windowState() and calls showSessionState() to bring the
 * widgets up to date, while clicks and typed text write straight back into the session. Tab
 * numbers run from 1 to 4 in the window's own calls, but from 0 in the Qt tab bar. After clicks
 * and resizes the tests call settle() before they look at the result.
 */
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "controls/caption_panel.h"
#include "controls/frame_3d.h"
#include "controls/scroll_viewport.h"
#include "controls/tab_strip.h"
#include "controls/twips.h"
#include "log/error_log.h"
#include "ui/about_window.h"
#include "ui/drive_list.h"
#include "ui/header_grid.h"
#include "ui/left_pages.h"
#include "ui/tool_strip.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::settle;
using testing::WindowTest;

// Drops the ampersands that mark keyboard shortcuts, so that menu texts compare as the user sees
// them. The text is passed by value, so the action keeps its own.
QString plain(QString text) {
    return text.remove('&');
}

// Which tab pages are shown, 1 (Browse) .. 4 (Utils).
std::vector<bool> pagesShown(const MainWindow& w) {
    // Element 0 stands for tab 1. isVisibleTo() answers as if the window were shown, so the result
    // does not depend on the window being on screen; it takes a non-const widget, hence the cast.
    std::vector<bool> shown;
    for (int i = 1; i <= 4; ++i)
        shown.push_back(w.tabPage(i)->isVisibleTo(const_cast<MainWindow*>(&w)));
    return shown;
}

// Clicks the real tab bar instead of calling setSelectedTab, so the bar's own signal path is
// tested too. tab counts from 1 and tabRect from 0, hence tab - 1.
void clickTab(MainWindow& w, int tab) {
    QTabBar* bar = w.leftTabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab - 1).center());
    settle();
}

// The state after a folder change that found SAC files: the tools follow toolsEnabled.
void enableTools(MainWindow& w) {
    // The folder has to be set along with the flag: until a first folder is chosen,
    // showSessionState() ignores toolsEnabled and leaves the tools in their starting states.
    // Nothing reaches the widgets before that call.
    w.browseState().folder = "/data/";
    w.windowState().toolsEnabled = true;
    w.showSessionState();
}

// Where nothing acts on the request to maximise (no window manager), the window still covers
// the screen's available area: that is its geometry before it was maximised.
TEST(MainWindowStart, ShowsMaximisedOverTheAvailableScreen) {
    // This test has no fixture to prepare Qt, and a widget cannot be created before the
    // application object exists.
    testing::uiApplication();
    MainWindow window;
    window.showMaximisedOnScreen();
    settle();
    EXPECT_TRUE(window.isMaximized());
    ASSERT_NE(window.screen(), nullptr);
    EXPECT_EQ(window.normalGeometry(), window.screen()->availableGeometry());
}

TEST_F(WindowTest, StartsWithCaptionBrowsePageAndToolsInTheirDesignStates) {
    EXPECT_EQ(window->windowTitle(), "Kalvo");
    EXPECT_EQ(window->leftTabs()->selectedTab(), 1);
    EXPECT_EQ(window->windowState().selectedTab, 1);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{true, false, false, false}));
    EXPECT_FALSE(window->toolStrip()->isVisibleTo(window.get()));
    EXPECT_EQ(window->browseState().traceCount(), 0);

    EXPECT_TRUE(window->browseAction()->isEnabled());
    EXPECT_FALSE(window->convertAction()->isEnabled());
    EXPECT_FALSE(window->cutSaveAction()->isEnabled());
    EXPECT_FALSE(window->editHeaderAction()->isEnabled());
    EXPECT_TRUE(window->exitAction()->isEnabled());
    EXPECT_TRUE(window->helpAction()->isEnabled());
    EXPECT_TRUE(window->aboutAction()->isEnabled());

    UtilsPage* utils = window->utilsPage();
    EXPECT_FALSE(utils->toolFrame(0)->isEnabled());
    EXPECT_TRUE(utils->toolFrame(1)->isEnabled());
    EXPECT_TRUE(utils->toolFrame(2)->isEnabled());
    // Before the first folder change the tools keep those states whatever the flag says.
    window->windowState().toolsEnabled = true;
    window->showSessionState();
    EXPECT_FALSE(utils->toolFrame(0)->isEnabled());
    EXPECT_FALSE(window->cutSaveAction()->isEnabled());

    EXPECT_EQ(window->windowState().selectedRowColor, rgb(210, 234, 242));
    EXPECT_EQ(window->windowState().uncheckedRowColor, rgb(255, 255, 192));
    EXPECT_EQ(window->windowState().checkedRowColor, rgb(244, 244, 244));
}

TEST_F(WindowTest, ComposesTheDesignedControls) {
    EXPECT_EQ(window->toolPanel()->height(), twipsToPixels(480));
    EXPECT_EQ(window->toolStrip()->parentWidget(), window->toolPanel());
    EXPECT_EQ(window->mainSplitter()->widget(0), window->leftTabs());
    EXPECT_EQ(window->mainSplitter()->widget(1), window->traceViewport());
    EXPECT_EQ(window->mainSplitter()->handleWidth(), twipsToPixels(30));
    const QList<int> sizes = window->mainSplitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Compared as a share of the two panes without the handle; whole pixels rarely give exactly a
    // quarter, hence the tolerance of one percent.
    EXPECT_NEAR(double(sizes[0]) / (sizes[0] + sizes[1]), 0.25, 0.01);

    const QStringList tabs{"Browse", "Files", "Header", "Utils"};
    ASSERT_EQ(window->leftTabs()->tabCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window->leftTabs()->tabBar()->tabText(i), tabs[i]);
    const QStringList captions{"Browse and Detect Known Files", "Detected Files",
                               "Header Information", "Utilities"};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(window->tabPage(i)->caption(), captions[i - 1]);

    ScrollViewport* traces = window->traceViewport();
    EXPECT_EQ(traces->backColor(), QColor(128, 128, 128));
    EXPECT_EQ(traces->borderStyle(), 0);
    EXPECT_TRUE(traces->dragScrolling());
    EXPECT_EQ(window->viewportLogo()->parentWidget(), traces->container());
    EXPECT_EQ(window->filesViewport()->scrollBars(), 3);
    EXPECT_EQ(window->headerViewport()->scrollBars(), 2);
    EXPECT_EQ(window->headerViewport()->virtualHeight(), 2500);

    ToolStrip* strip = window->toolStrip();
    EXPECT_EQ(strip->tracesLabel()->text(), "Traces");
    EXPECT_EQ(strip->visibleTracesBox()->text(), "9");
    EXPECT_EQ(strip->visibleTracesBox()->toolTip(), "Number of Visible Plots on Screen");
    EXPECT_EQ(strip->resetButton(0)->text(), "Reset");
    // The designed tips, followed by the key that does the same on a trace.
    EXPECT_EQ(strip->resetButton(0)->toolTip(), "Reset Current Trace (Home)");
    EXPECT_EQ(strip->resetButton(1)->text(), "Reset All");
    EXPECT_EQ(strip->resetButton(1)->toolTip(), "Reset All Traces (Ctrl+Home)");
    const QStringList zoomTips{"Zoom in Vertically",   "Zoom out Vertically",
                               "Shift to left",        "Shift to Right",
                               "Zoom in Horizontally", "Zoom out Horizontally"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(strip->zoomButton(i)->toolTip().startsWith(zoomTips[i] + " ("));
        EXPECT_EQ(strip->zoomButton(i)->size(), QSize(twipsToPixels(285), twipsToPixels(285)));
        EXPECT_FALSE(strip->zoomButton(i)->icon().isNull());
    }
    EXPECT_EQ(strip->zoomAllBox()->text(), "Zoom All");
    EXPECT_TRUE(strip->statusLabel()->font().bold());
    EXPECT_DOUBLE_EQ(strip->statusLabel()->font().pointSizeF(), 9.75);
    EXPECT_EQ(strip->statusLabel()->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(strip->backColor(), QColor(242, 240, 238));
    EXPECT_FALSE(strip->logoImage()->pixmap().isNull());

    UtilsPage* utils = window->utilsPage();
    EXPECT_EQ(utils->toolFrame(0)->caption(), "Convert");
    EXPECT_EQ(utils->toolFrame(1)->caption(), "Cut and Save");
    EXPECT_EQ(utils->toolFrame(2)->caption(), "Merge Overlapping Traces");
    EXPECT_EQ(window->browsePage()->removeGapsBox()->text(), "Remove Gaps");
    EXPECT_EQ(window->headerPage()->saveHeaderButton()->text(), "Save Header");
}

// Every control of a tool frame lies wholly inside the frame, below its caption: none is cut
// off by the frame's edge ("Join all pieces" once was).
TEST_F(WindowTest, ToolFramesHoldTheirControlsWhole) {
    UtilsPage* utils = window->utilsPage();
    for (int i = 0; i < 3; ++i) {
        Frame3D* frame = utils->toolFrame(i);
        SCOPED_TRACE(frame->caption().toStdString());
        // Direct children only: their geometry is in the frame's coordinates and can be compared
        // with its rect. Deeper widgets are placed relative to their own parents.
        const QList<QWidget*> controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Without a control the loop below would pass without checking anything.
        ASSERT_FALSE(controls.isEmpty());
        for (const QWidget* control : controls) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_TRUE(frame->rect().contains(control->geometry()));
            EXPECT_GE(control->geometry().top(), frame->contentsRect().top());
        }
    }
}

TEST_F(WindowTest, MenusHoldTheDesignedItems) {
    const QList<QAction*> bar = window->menuBar()->actions();
    // Asserted, not expected, because the menus are indexed next.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(plain(bar[0]->text()), "File");
    EXPECT_EQ(plain(bar[1]->text()), "Options");
    EXPECT_EQ(plain(bar[2]->text()), "Help");

    QStringList file;
    for (QAction* item : window->fileDropDown()->actions())
        file << (item->isSeparator() ? "-" : plain(item->text()));
    // The described items, the folder opening, the picture export and the picks' file.
    EXPECT_EQ(file, (QStringList{"Browse", "Open Folder...", "Recent Folders", "-", "Convert",
                                 "Cut and Save", "Edit SAC Header", "-", "Export Picture...",
                                 "Save Picks As...", "-", "Exit"}));
    QStringList options;
    for (QAction* item : window->optionsDropDown()->actions())
        options << plain(item->text());
    EXPECT_EQ(options, (QStringList{"Time axis", "Move all traces together",
                                    "Never change files while browsing"}));
    QStringList help;
    for (QAction* item : window->helpDropDown()->actions())
        help << plain(item->text());
    EXPECT_EQ(help, (QStringList{"Help", "Keys and Mouse", "Show Error Log", "About"}));
}

TEST_F(WindowTest, ClickingATabShowsItsPageOnly) {
    QSignalSpy spy(window->leftTabs(), &TabStrip::selectionChanged);
    clickTab(*window, 3);
    EXPECT_EQ(window->leftTabs()->selectedTab(), 3);
    EXPECT_EQ(window->windowState().selectedTab, 3);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, false, true, false}));
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the tab left and the tab entered, here 1 and 3, in that order.
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(spy[0][1].toInt(), 3);

    // The selected tab again: nothing changes.
    clickTab(*window, 3);
    EXPECT_EQ(window->leftTabs()->selectedTab(), 3);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, false, true, false}));

    clickTab(*window, 2);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, true, false, false}));
}

TEST_F(WindowTest, SelectedTabIsClampedAndShownFromTheSession) {
    // Numbers outside 1 to 4 go to the nearest end: 9 becomes 4 and -3 becomes 1.
    window->leftTabs()->setSelectedTab(9);
    EXPECT_EQ(window->leftTabs()->selectedTab(), 4);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, false, false, true}));
    window->leftTabs()->setSelectedTab(-3);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{true, false, false, false}));

    // Writing the session alone changes nothing on screen; the tab follows when showSessionState()
    // runs.
    window->windowState().selectedTab = 2;
    window->showSessionState();
    EXPECT_EQ(window->leftTabs()->selectedTab(), 2);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, true, false, false}));
}

TEST_F(WindowTest, FileMenuItemsSelectTheirTabs) {
    enableTools(*window);
    ASSERT_TRUE(window->cutSaveAction()->isEnabled());
    // Tab 2 is a start that none of the four items leads to. The order matters as well: Cut and
    // Save and Convert both lead to tab 4, so Edit SAC Header moves to tab 3 between them and each
    // trigger has a visible effect.
    window->leftTabs()->setSelectedTab(2);

    window->cutSaveAction()->trigger();
    EXPECT_EQ(window->leftTabs()->selectedTab(), 4);
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, false, false, true}));

    window->editHeaderAction()->trigger();
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, false, true, false}));
    window->convertAction()->trigger();
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{false, false, false, true}));
    window->browseAction()->trigger();
    EXPECT_EQ(pagesShown(*window), (std::vector<bool>{true, false, false, false}));
}

TEST_F(WindowTest, DisabledItemsHelpAndOptionsDoNothing) {
    // Convert would lead to tab 4 if it were enabled, so starting from tab 2 makes a wrongly
    // obeyed trigger show.
    window->leftTabs()->setSelectedTab(2);
    const auto before = pagesShown(*window);
    window->convertAction()->trigger();  // disabled while nothing is loaded
    window->helpAction()->trigger();
    window->optionsDropDown()->menuAction()->trigger();
    settle();
    EXPECT_EQ(pagesShown(*window), before);
    EXPECT_EQ(window->leftTabs()->selectedTab(), 2);
    EXPECT_EQ(window->aboutWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->windowTitle(), "Kalvo");
}

TEST_F(WindowTest, ToolsFollowTheSessionAfterAFolderChange) {
    enableTools(*window);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->utilsPage()->toolFrame(i)->isEnabled());
    EXPECT_TRUE(window->convertAction()->isEnabled());
    EXPECT_TRUE(window->editHeaderAction()->isEnabled());

    // Clearing the flag also disables frames 1 and 2, which start enabled, so the window does not
    // return to its starting states.
    window->windowState().toolsEnabled = false;
    window->showSessionState();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(window->utilsPage()->toolFrame(i)->isEnabled());
    EXPECT_FALSE(window->convertAction()->isEnabled());
    EXPECT_FALSE(window->cutSaveAction()->isEnabled());
    EXPECT_FALSE(window->editHeaderAction()->isEnabled());
}

TEST_F(WindowTest, ShowsTheSessionTextsAndTakesTypedTextBack) {
    BrowseState& s = window->browseState();
    WindowState& w = window->windowState();
    // The first half sets the session and expects the widgets to follow after showSessionState().
    // The second half types into the widgets and expects the session to change without any further
    // call.
    w.caption = "Kalvo [/data/event1/]";
    w.statusText = "Reference time= 2024.04.09 10:00:00";
    s.referenceTime = DateTime::fromParts({2024, 4, 9, 10, 0, 0});
    s.timeAxisEnd = 60.0;  // a load placed traces on the axis
    w.selectionTexts = {"12", "40", "28"};
    w.visibleTracesText = "5";
    s.loadSettings.removeGaps = true;
    w.toolStripVisible = true;
    window->showSessionState();
    EXPECT_EQ(window->windowTitle(), "Kalvo [/data/event1/]");
    EXPECT_EQ(window->toolStrip()->statusLabel()->text(), "Reference time= 2024.04.09 10:00:00");
    EXPECT_EQ(window->utilsPage()->refTimeLabel(1)->text(), "2024.04.09 10:00:00");
    EXPECT_EQ(window->utilsPage()->selectionBox(0)->text(), "12");
    EXPECT_EQ(window->utilsPage()->selectionBox(2)->text(), "28");
    EXPECT_EQ(window->toolStrip()->visibleTracesBox()->text(), "5");
    EXPECT_TRUE(window->browsePage()->removeGapsBox()->isChecked());
    EXPECT_TRUE(window->toolStrip()->isVisibleTo(window.get()));

    QLineEdit* traces = window->toolStrip()->visibleTracesBox();
    // Selecting the text first makes the typed keys replace the 5. keyClicks sends one key after
    // another, so the session passes through 1 before it reaches 12.
    traces->selectAll();
    QTest::keyClicks(traces, "12");
    EXPECT_EQ(w.visibleTracesText, "12");
    QLineEdit* cut = window->utilsPage()->selectionBox(1);
    cut->selectAll();
    // The start is 12, so a typed end of 7.5 gives a length of 7.5 - 12 = -4.5. An end before the
    // start is shown as a negative length and is not clamped.
    QTest::keyClicks(cut, "7.5");
    EXPECT_EQ(w.selectionTexts[1], "7.5");
    // The boxes keep each other consistent: a typed end sets the length, a typed length the end.
    EXPECT_EQ(window->utilsPage()->selectionBox(2)->text(), "-4.5");
    // Now the length is typed: 12 + 30 = 42 becomes the end. The start is read as a number, so
    // 12.000 adds no decimals to the result. The box being typed in keeps its text, as rewriting
    // it would disturb the typing.
    w.selectionTexts = {"12.000", "0", "0"};
    window->showSessionState();
    QLineEdit* length = window->utilsPage()->selectionBox(2);
    length->selectAll();
    QTest::keyClicks(length, "30");
    EXPECT_EQ(window->utilsPage()->selectionBox(1)->text(), "42");
    EXPECT_EQ(length->text(), "30");
    QCheckBox* gap = window->browsePage()->removeGapsBox();
    // Aimed at the left edge, where the check mark is: a check box reacts on its mark and text,
    // and the middle of a wide box can lie beyond both.
    QTest::mouseClick(gap, Qt::LeftButton, {}, QPoint(8, gap->height() / 2));
    EXPECT_FALSE(s.loadSettings.removeGaps);
}

TEST_F(WindowTest, AboutWindowIsAModalFixedToolWindow) {
    // trigger() comes back while the About window is open, so it is shown modally without a nested
    // event loop of its own; with exec() the test would wait here for somebody to close it.
    window->aboutAction()->trigger();
    settle();
    AboutWindow* about = window->aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->isModal());
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), about);
    EXPECT_EQ(about->windowTitle(), "About Kalvo");
    const Qt::WindowFlags flags = about->windowFlags();
    // The low bits hold the window type and the others are hints, so the mask is needed before
    // comparing the type with Qt::Tool.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // tool windows stay out of the task bar
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // The designed 5610 x 1410 twips with one line more, where the error log is.
    const QSize size(twipsToPixels(5610), twipsToPixels(1410 + 330));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(about->minimumSize(), size);
    EXPECT_EQ(about->maximumSize(), size);
    EXPECT_EQ(about->palette().color(QPalette::Window), QColor(239, 239, 237));
    EXPECT_EQ(about->nameLabel()->text(), "   Kalvo");
    EXPECT_TRUE(about->nameLabel()->font().bold());
    EXPECT_DOUBLE_EQ(about->nameLabel()->font().pointSizeF(), 20.25);
    EXPECT_EQ(about->nameLabel()->palette().color(QPalette::WindowText), QColor(64, 0, 0));
    EXPECT_EQ(about->versionLabel()->text(), "Seismic Data Viewer v1.0");
    EXPECT_EQ(about->institutionLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(about->institutionLabel()->wordWrap());
    EXPECT_EQ(about->contactLabel()->palette().color(QPalette::WindowText), QColor(192, 64, 0));
    EXPECT_EQ(about->errorLogLabel()->text().toStdString(),
              "Error log: " + errorLogPath().string());

    // While it is open the main window takes no input; closing it frees the window again.
    about->close();
    settle();
    // about is used again after the close and the event loop, so closing must hide the window and
    // not delete it.
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowTest, WindowResizeLaysOutTheSplitterAndThePanels) {
    window->resize(1000, 700);
    settle();
    const QWidget* client = window->centralWidget();
    EXPECT_EQ(window->toolPanel()->width(), client->width());
    // The splitter gets what the tool panel leaves of the client height, less a gap of 20 twips.
    EXPECT_EQ(window->mainSplitter()->height(),
              client->height() - window->toolPanel()->height() - twipsToPixels(20));
    // What remains for the pages under the row of tabs. Page 1 gives up another 400 twips and page
    // 2 the height of the drive box.
    const int pageHeight = window->leftTabs()->height() - window->leftTabs()->tabHeaderHeight();
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window->tabPage(i)->width(), window->leftTabs()->width());
        EXPECT_EQ(window->tabPage(i)->pos(), QPoint(0, 0));
    }
    EXPECT_EQ(window->tabPage(1)->height(), pageHeight - twipsToPixels(400));
    EXPECT_EQ(window->tabPage(2)->height(),
              pageHeight - window->browsePage()->driveBox()->height());
    EXPECT_EQ(window->toolStrip()->width(), window->toolPanel()->width() - twipsToPixels(25));
    EXPECT_EQ(window->utilsPage()->toolFrame(1)->width(),
              window->leftTabs()->width() - twipsToPixels(35));

    // Moving the splitter lays the pages out for the new width.
    window->mainSplitter()->setSizes({400, 500});
    settle();
    EXPECT_EQ(window->tabPage(3)->width(), window->leftTabs()->width());
}

TEST_F(WindowTest, TinyWindowSkipsImpossibleSizesWithoutFailing) {
    // The minimum has to go first; otherwise resize() would stop at it and the window would not
    // get tiny.
    window->setMinimumSize(0, 0);
    // At 40 pixels high, subtracting the menu, the tool panel and the gaps can leave nothing or
    // less for a pane. The layout has to pass over such sizes without logging and recover at the
    // next resize.
    window->resize(60, 40);
    settle();
    window->resize(1100, 750);
    settle();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(window->tabPage(1)->width(), window->leftTabs()->width());
}

}  // namespace
}  // namespace kalvo
