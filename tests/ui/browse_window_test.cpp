// The window together with the folder scan and the load: what a folder choice shows.

#include <QLabel>
#include <QLineEdit>
#include <filesystem>

#include "controls/caption_panel.h"
#include "controls/frame_3d.h"
#include "controls/tab_strip.h"
#include "synth/synth.h"
#include "ui/header_grid.h"
#include "ui/left_pages.h"
#include "ui/tool_strip.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::settle;
using testing::TempDir;
using testing::WindowTest;

namespace fs = std::filesystem;

// Gives each test a window and an empty temporary folder, which the test fills before opening it.
class BrowseWindowTest : public WindowTest {
  protected:
    // Writes a synthetic 20 s recording. Only file name, station and component differ between
    // calls, so the tests can tell the traces apart by these alone.
    void writeRecording(const std::string& name, const std::string& station,
                        const std::string& component) {
        synth::SynthTrace trace;
        trace.station = station;
        trace.component = component;
        trace.duration = 20.0;
        trace.pArrival = 5.0;
        trace.sArrival = 8.0;
        synth::writeTrace((dir.path() / name).string(), trace);
    }
    // Has no trailing slash; the window adds one, so the titles below are compared with folder()
    // plus "/".
    QString folder() const { return QString::fromStdString(dir.path().string()); }
    // Returns the text exactly as the grid shows it, including the blanks that pad SAC texts to
    // eight characters.
    QString cell(const char* name) const {
        return window->headerGrid()->cellEditor(sacFieldIndex(name))->text();
    }

    TempDir dir;
};

TEST_F(BrowseWindowTest, AFolderWithRecordingsIsListedLoadedAndShown) {
    writeRecording("a.sac", "ABC", "BHZ");
    writeRecording("b.sac", "DEFG", "HHN");
    ASSERT_TRUE(window->openFolder(folder()));
    settle();

    // This is a reference to the live state, so the check after selectTraceRow sees the new index
    // without fetching the state again.
    const BrowseState& s = window->browseState();
    EXPECT_EQ(window->windowTitle(), "Kalvo [" + folder() + "/]");
    EXPECT_EQ(s.traceCount(), 2);
    EXPECT_EQ(s.currentIndex, 0);
    EXPECT_EQ(window->leftTabs()->selectedTab(), 2);
    // isVisibleTo asks whether the page would show if the window did, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(window->tabPage(2)->isVisibleTo(window.get()));
    EXPECT_FALSE(window->tabPage(1)->isVisibleTo(window.get()));
    EXPECT_TRUE(window->toolStrip()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->convertAction()->isEnabled());
    EXPECT_TRUE(window->cutSaveAction()->isEnabled());
    EXPECT_TRUE(window->editHeaderAction()->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->utilsPage()->toolFrame(i)->isEnabled());
    EXPECT_TRUE(window->toolStrip()->statusLabel()->text().startsWith("Reference time= "));

    // Trace 1 is current and its header is in the grid.
    EXPECT_EQ(cell("kstnm"), "ABC     ");
    // The caption is the station and the component, each padded to eight characters, with nothing
    // between them.
    EXPECT_EQ(window->tabPage(3)->caption(), "ABC     BHZ     ");
    // The header holds a float, 0.00999999977 when widened; the cell must show the short decimal
    // instead.
    EXPECT_EQ(cell("delta"), "0.01");
    window->selectTraceRow(1);
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(cell("kstnm"), "DEFG    ");
    EXPECT_EQ(window->tabPage(3)->caption(), "DEFG    HHN     ");

    // The action only has to bring the header page forward, which hides the Files page.
    window->editHeaderAction()->trigger();
    EXPECT_TRUE(window->tabPage(3)->isVisibleTo(window.get()));
    EXPECT_FALSE(window->tabPage(2)->isVisibleTo(window.get()));
}

TEST_F(BrowseWindowTest, AFolderWithoutRecordingsDisablesTheTools) {
    // A folder with a recording is opened first so that the tools are enabled; otherwise the
    // checks below could pass on a window that had never loaded anything.
    writeRecording("a.sac", "ABC", "BHZ");
    ASSERT_TRUE(window->openFolder(folder()));
    settle();
    fs::create_directory(dir.path() / "empty");
    ASSERT_TRUE(window->moveFolderList(folder() + "/empty"));
    settle();

    const BrowseState& s = window->browseState();
    EXPECT_EQ(window->windowTitle(), "Kalvo [" + folder() + "/empty/]");
    EXPECT_EQ(s.traceCount(), 0);
    EXPECT_FALSE(window->toolStrip()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->convertAction()->isEnabled());
    EXPECT_FALSE(window->cutSaveAction()->isEnabled());
    EXPECT_FALSE(window->editHeaderAction()->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(window->utilsPage()->toolFrame(i)->isEnabled());
    // Texts left here would describe a trace of the folder just closed. The number of visible
    // traces is a setting rather than trace data, so it keeps its 9.
    EXPECT_TRUE(window->utilsPage()->refTimeLabel(1)->text().isEmpty());
    EXPECT_TRUE(window->utilsPage()->selectionBox(0)->text().isEmpty());
    EXPECT_EQ(window->toolStrip()->visibleTracesBox()->text(), "9");
}

}  // namespace
}  // namespace kalvo
