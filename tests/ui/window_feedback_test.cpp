// What the window says and how it opens folders: the status bar under the pointer and after a
// load, the Help windows, File > Open Folder..., the path field, Recent Folders and a drop.

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <QWheelEvent>

#include "browse/browse_fixtures.h"
#include "controls/scroll_viewport.h"
#include "controls/toggle_button.h"
#include "display/trace_surface.h"
#include "display/utc_axis.h"
#include "log/error_log.h"
#include "ui/file_rows.h"
#include "ui/folder_opening.h"
#include "ui/help_windows.h"
#include "ui/left_pages.h"
#include "ui/options_menu.h"
#include "ui/status_line.h"
#include "ui/text_window.h"
#include "ui/trace_rows.h"
#include "ui/view_settings.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::settle;
using testing::TempDir;
using testing::TinySac;
using testing::WindowTest;

class WindowFeedbackTest : public WindowTest {
  protected:
    /// A folder with two 100 s traces of one station; `broken` adds a SAC file whose header
    /// declares more samples than it holds.
    std::string writeFolder(const TempDir& where, bool broken = false) {
        for (const char* component : {"HHZ", "HHN"}) {
            TinySac trace;
            trace.station("STA", component).length(10000);
            trace.write(where.file(std::string("STA.") + component + ".SAC"));
        }
        if (broken) {
            TinySac cut;
            cut.length(50).write(where.file("short.SAC"), false, 5000);
        }
        return where.path().string();
    }
    QString folderOf(const TempDir& where) const { return QString::fromStdString(where.path()); }
    bool opened(const TempDir& where) const {
        return window->browseState().folder == where.path().string() + "/";
    }

    TempDir first;
    TempDir second;
};

TEST_F(WindowFeedbackTest, TheStatusBarFollowsThePointerInTheChosenAxis) {
    writeFolder(first);
    ASSERT_TRUE(window->openFolder(folderOf(first)));
    settle();
    EXPECT_EQ(window->statusLine()->result(),
              QStringLiteral("Opened %1: 2 traces").arg(folderOf(first)));

    TraceSurface* pic = window->traceRows()->tracePicture(0);
    // The picture's middle: half-way along its axis, at the amplitude of the frame's middle.
    const QPoint middle(pic->width() / 2, pic->height() / 2);
    const QPointF user = pic->toUser(QPointF(middle));
    QTest::mouseMove(pic, middle);
    settle();
    const QString seconds = window->statusLine()->pointerInfo();
    EXPECT_TRUE(
        seconds.contains(QStringLiteral("%1 s after the reference time").arg(user.x(), 0, 'f', 3)))
        << seconds.toStdString();
    EXPECT_TRUE(seconds.contains(QStringLiteral("amplitude %1").arg(user.y(), 0, 'g', 6)))
        << seconds.toStdString();

    // In UTC: the reference minute 12:05 of 2020-04-09 plus the pointer's seconds, after the
    // row's channel.
    window->optionsMenu()->timeUtc()->trigger();
    QTest::mouseMove(pic, middle + QPoint(1, 0));
    QTest::mouseMove(pic, middle);
    settle();
    const QString utc = window->statusLine()->pointerInfo();
    const int64_t reference = DateTime::fromParts({2020, 4, 9, 12, 5, 0}).secondsSinceEpoch();
    EXPECT_TRUE(utc.contains(QString::fromStdString(utcText(reference, user.x()))))
        << utc.toStdString();
    EXPECT_TRUE(utc.contains(QStringLiteral("  2020-04-09 12:0"))) << utc.toStdString();
}

TEST_F(WindowFeedbackTest, ALoadWithProblemsPointsToTheErrorLogWhichHelpShows) {
    writeFolder(first, true);
    ASSERT_TRUE(window->openFolder(folderOf(first)));
    settle();
    const QString message = window->statusLine()->result();
    EXPECT_TRUE(message.contains(QStringLiteral("see the error log (Help > Show Error Log)")))
        << message.toStdString();
    ASSERT_FALSE(log.lines().empty());
    EXPECT_TRUE(message.startsWith(QString::number(log.lines().size()) + " problem"))
        << message.toStdString();

    window->showErrorLogAction()->trigger();
    settle();
    TextWindow* shown = window->helpWindows()->logWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->windowTitle().contains(QString::fromStdString(errorLogPath().string())));
    EXPECT_TRUE(shown->plainText().contains(QString::fromStdString(log.lines().front())));
    // Not modal: the main window takes input all the while.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowFeedbackTest, HelpShowsTheReadmeAndEveryKey) {
    window->helpAction()->trigger();
    settle();
    ASSERT_NE(window->helpWindows()->helpWindow(), nullptr);
    const QString readme = window->helpWindows()->helpWindow()->plainText();
    EXPECT_TRUE(readme.contains(QStringLiteral("desktop viewer and file utility")));
    EXPECT_TRUE(readme.contains(QStringLiteral("scripts/run")));

    window->keysAndMouseAction()->trigger();
    settle();
    ASSERT_NE(window->helpWindows()->keysWindow(), nullptr);
    const QString keys = window->helpWindows()->keysWindow()->plainText();
    for (const char* key : {"Ctrl+O", "Ctrl+Home", "PageUp / PageDown", "right button",
                            "Shift + wheel", "drop a folder"})
        EXPECT_TRUE(keys.contains(QString::fromUtf8(key))) << key;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowFeedbackTest, FoldersOpenFromTheDialogThePathFieldRecentFoldersAndADrop) {
    writeFolder(first);
    writeFolder(second);

    // Ctrl+O opens the folder dialog; choosing a folder opens it.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    settle();
    QFileDialog* dialog = window->folderOpening()->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    emit dialog->fileSelected(folderOf(first));
    dialog->close();
    settle();
    EXPECT_TRUE(opened(first));
    EXPECT_EQ(window->browseState().traceCount(), 2);

    // The path field: Enter opens what was typed; a folder that does not exist is said so.
    QLineEdit* field = window->browsePage()->pathField();
    window->leftTabs()->setSelectedTab(1);
    settle();
    ASSERT_TRUE(field->isVisible());
    field->setText(folderOf(second) + "/nothing-here");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_TRUE(opened(first));
    EXPECT_TRUE(window->statusLine()->result().contains("no such folder"));
    field->setText(folderOf(second));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_TRUE(opened(second));

    // Both are recent folders, the latest first, kept for the next run; choosing one opens it.
    const QStringList recent = ViewSettings::recentFolders();
    ASSERT_GE(recent.size(), 2);
    EXPECT_EQ(recent.mid(0, 2), (QStringList{folderOf(second), folderOf(first)}));
    QMenu* menu = window->folderOpening()->recentMenu();
    ASSERT_EQ(menu->actions().size(), recent.size());
    menu->actions().at(1)->trigger();
    settle();
    EXPECT_TRUE(opened(first));

    // A file dropped on the window opens its folder.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(second.file("STA.HHZ.SAC")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    settle();
    EXPECT_TRUE(opened(second));
    // Text that names no local file is not taken.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

/// One notch of the wheel back (towards the user) over `widget`.
void wheelBack(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    settle();
}

TEST_F(WindowFeedbackTest, TheWheelAndPageKeysScrollTheListsAndTheStationColumn) {
    for (int i = 0; i < 60; ++i) {
        TinySac trace;
        trace.station("S" + std::to_string(100 + i), "HHZ").length(200);
        trace.write(first.file("f" + std::to_string(100 + i) + ".sac"));
    }
    ASSERT_TRUE(window->openFolder(folderOf(first)));
    settle();
    ASSERT_EQ(window->browseState().traceCount(), 60);

    // The Files page: three rows a notch, over a station label or a path.
    ScrollViewport* files = window->filesViewport();
    EXPECT_EQ(files->verticalPosition(), 0);
    wheelBack(window->fileRows()->stationLabel(2));
    const int notch = files->verticalPosition();
    EXPECT_EQ(notch, 3 * window->fileRows()->stationLabel(0)->height());
    wheelBack(window->fileRows()->pathLabel(5));
    EXPECT_EQ(files->verticalPosition(), 2 * notch);
    // PageDown / PageUp with the focus in the list: a page, the view's height.
    files->setFocus();
    QTest::keyClick(files, Qt::Key_PageDown);
    EXPECT_EQ(files->verticalPosition(), 2 * notch + files->surface()->height());
    QTest::keyClick(files, Qt::Key_PageUp);
    QTest::keyClick(files, Qt::Key_PageUp);
    EXPECT_EQ(files->verticalPosition(), 0);
    // The scroll bar's arrow moves by a row.
    files->verticalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(files->verticalPosition(), window->fileRows()->stationLabel(0)->height());

    // The header grid, over one of its cells.
    window->leftTabs()->setSelectedTab(3);
    settle();
    ScrollViewport* header = window->headerViewport();
    const QList<QLineEdit*> cells = header->container()->findChildren<QLineEdit*>();
    ASSERT_FALSE(cells.isEmpty());
    wheelBack(cells.front());
    EXPECT_GT(header->verticalPosition(), 0);

    // The station buttons of the trace column: a row a notch (over a picture the wheel zooms).
    ScrollViewport* traces = window->traceViewport();
    const int before = traces->verticalPosition();
    wheelBack(window->traceRows()->traceToggle(0));
    EXPECT_EQ(traces->verticalPosition(), before + window->traceRows()->tracePicture(0)->height());
}

TEST_F(WindowFeedbackTest, RecentFoldersKeepTheLastTen) {
    for (int i = 0; i < 12; ++i)
        ViewSettings::addRecentFolder(QStringLiteral("/data/event%1").arg(i));
    ViewSettings::addRecentFolder(QStringLiteral("/data/event5"));
    const QStringList recent = ViewSettings::recentFolders();
    ASSERT_EQ(recent.size(), ViewSettings::kRecentFolders);
    EXPECT_EQ(recent.front(), QStringLiteral("/data/event5"));
    EXPECT_EQ(recent.at(1), QStringLiteral("/data/event11"));
    EXPECT_EQ(recent.count(QStringLiteral("/data/event5")), 1);
    EXPECT_FALSE(recent.contains(QStringLiteral("/data/event1")));
}

}  // namespace
}  // namespace kalvo
