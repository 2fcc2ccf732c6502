// The window shows the same rows and pictures whether the load read its files on worker threads
// or on its own.

#include <stdlib.h>

#include <QEvent>
#include <QImage>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browse/browse_fixtures.h"
#include "browse/read_pool.h"
#include "controls/scroll_viewport.h"
#include "display/trace_surface.h"
#include "ui/trace_rows.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::settle;

// Opens a folder in a real MainWindow with the number of reading threads set through an
// environment variable, and checks what the user would see. One test runs loadInWindow with one
// thread and with eight, then compares the two WindowOutcome values entry by entry. The other lets
// FirstPaints watch paint events during the load and checks how far the load had come when each
// visible row first showed a plot. The variable belongs to the whole process, so each run sets it
// before its window exists and unsets it at the end.
struct WindowOutcome {
    std::vector<std::string> log;
    std::vector<QImage> pictures;  // the whole window, then every row scrolled into view
};

WindowOutcome loadInWindow(const fs::path& folder, int threads) {
    // Both runs rebuild the folder at the same path, so a path in a log message cannot make them
    // differ.
    fs::remove_all(folder);
    fs::create_directories(folder);
    testing::writeMixedFolder(folder);
    setenv(kReadThreadsVariable, std::to_string(threads).c_str(), 1);
    WindowOutcome outcome;
    {
        testing::LogCapture log;
        MainWindow window;
        window.resize(1280, 800);
        window.show();
        settle();
        window.openFolder(QString::fromStdString(folder.string()));
        settle();
        outcome.log = log.messages();
        outcome.pictures.push_back(window.grab().toImage());
        ScrollViewport* viewport = window.traceViewport();
        for (int k = 0; k < window.browseState().traceCount(); ++k) {
            // Row k starts at k row heights, taking row 0's height for all rows: at 100 pixels,
            // row 3 is at 300.
            viewport->setVerticalPosition(k * window.traceRows()->tracePicture(0)->height());
            settle();
            outcome.pictures.push_back(viewport->grab().toImage());
        }
    }
    unsetenv(kReadThreadsVariable);
    return outcome;
}

TEST(ParallelLoadWindow, RowsAndPicturesDoNotDependOnTheReadingThreads) {
    testing::uiApplication();
    testing::TempDir root;
    const fs::path folder = root.path() / "traces";
    const WindowOutcome one = loadInWindow(folder, 1);
    const WindowOutcome many = loadInWindow(folder, 8);
    EXPECT_EQ(many.log, one.log);
    ASSERT_EQ(many.pictures.size(), one.pictures.size());
    // More than ten pictures means the window and at least ten rows, so two empty loads cannot
    // pass as equal.
    ASSERT_GT(one.pictures.size(), 10u);
    for (size_t i = 0; i < one.pictures.size(); ++i)
        EXPECT_TRUE(many.pictures[i] == one.pictures[i]) << "picture " << i;
}

/// The trace being loaded when each picture was first painted showing a plot.
class FirstPaints : public QObject {
  public:
    explicit FirstPaints(const BrowseState& session) : m_browse(session) {
        qApp->installEventFilter(this);
    }
    ~FirstPaints() override { qApp->removeEventFilter(this); }
    std::map<QString, int> traceAtPaint;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* pic = qobject_cast<const TraceSurface*>(watched);
        // An application filter runs before the picture handles the event, so the plot was
        // recorded before this paint. try_emplace keeps the index of the first such paint.
        if (event->type() == QEvent::Paint && pic && pic->recordedPlot())
            traceAtPaint.try_emplace(pic->objectName(), m_browse.currentIndex);
        return false;
    }

  private:
    // Held by reference to read the live index, so the window must outlive this object.
    const BrowseState& m_browse;
};

TEST(ParallelLoadWindow, RowsOnScreenArePaintedAsSoonAsTheyAreDrawn) {
    testing::uiApplication();
    testing::TempDir root;
    for (int i = 0; i < 40; ++i)
        testing::TinySac().length(3000).write(
            (root.path() / ("t" + std::to_string(100 + i) + ".sac")).string());
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        setenv(kReadThreadsVariable, std::to_string(threads).c_str(), 1);
        MainWindow window;
        window.resize(1280, 800);
        window.show();
        settle();
        FirstPaints paints(window.browseState());
        window.openFolder(QString::fromStdString(root.path().string()));
        settle();
        const int rowHeight = window.traceRows()->tracePicture(0)->height();
        // Rounds up to count a partly visible row: a surface of 450 and rows of 100 give 5 - 1 =
        // 4.
        const int lastOnScreen =
            (window.traceViewport()->surface()->height() + rowHeight - 1) / rowHeight - 1;
        ASSERT_GT(lastOnScreen, 2);
        // With no row below the screen, the bound on the index would hold even for paints after
        // the last file.
        ASSERT_LT(lastOnScreen + 1, window.browseState().traceCount());
        // Painted while the load went on, not after its last file.
        for (int k = 0; k <= lastOnScreen; ++k) {
            const auto at = paints.traceAtPaint.find(QStringLiteral("tracePicture_%1").arg(k));
            ASSERT_NE(at, paints.traceAtPaint.end()) << "row " << k;
            EXPECT_LE(at->second, lastOnScreen) << "row " << k;
        }
        unsetenv(kReadThreadsVariable);
    }
}

}  // namespace
}  // namespace kalvo
