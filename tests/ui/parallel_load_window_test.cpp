// The window shows the same rows and pictures whether the load read its files on worker threads
// or on its own.

#include <stdlib.h>

#include <QImage>
#include <filesystem>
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

struct WindowOutcome {
    std::vector<std::string> log;
    std::vector<QImage> pictures;  // the whole window, then every row scrolled into view
};

WindowOutcome loadInWindow(const fs::path& folder, int threads) {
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
        for (int k = 0; k < window.session().TraceCount; ++k) {
            viewport->setCurrentPosV(k * window.traceRows()->Pic(0)->height());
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
    ASSERT_GT(one.pictures.size(), 10u);
    for (size_t i = 0; i < one.pictures.size(); ++i)
        EXPECT_TRUE(many.pictures[i] == one.pictures[i]) << "picture " << i;
}

}  // namespace
}  // namespace kalvo
