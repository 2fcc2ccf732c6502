// A folder of miniSEED and SAC files in the window.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/error_report.h"
#include "mseed/mseed_reader.h"
#include "tools/header_grid_model.h"
#include "trace/mseed_trace.h"
#include "ui/header_grid.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::readAll;
using testing::settle;
using testing::TempDir;

class MseedWindowTest : public testing::WindowTest {
  protected:
    TempDir dir;
};

// Each segment of a miniSEED file is a row beside the SAC files, its header grid shows the
// header mseed2sac would write with the statistics, and "Save Header" writes nothing to it.
TEST_F(MseedWindowTest, RowsHeaderGridAndSaveHeader) {
    ASSERT_TRUE(testing::copyFixtures(testing::mseedDataDir(), {"gaps.mseed"}, dir.path()));
    ASSERT_TRUE(testing::copyFixtures(testing::realDataDir(),
                                      {"BW.BGLD..EHE.D.2007.365.235959.SAC"}, dir.path()));
    const fs::path mseed = dir.path() / "gaps.mseed";
    const std::vector<unsigned char> before = readAll(mseed);
    ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
    settle();
    const BrowseState& s = window->browseState();
    ASSERT_EQ(s.traceCount(), 5);  // the SAC file, then the four segments
    EXPECT_FALSE(s.traces[0].isMseed());

    ErrorLines errors;
    const MseedFile read = readMseedFile(mseed.string(), true, errors);
    ASSERT_EQ(read.traces.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const TraceRecord& trace = s.traces.at(static_cast<std::size_t>(k + 1));
        SCOPED_TRACE(k);
        EXPECT_EQ(trace.mseedSegment, k);
        EXPECT_EQ(trace.sac, mseedTraceHeader(read.traces[static_cast<std::size_t>(k)], errors));
        EXPECT_EQ(trace.original.size(), read.traces[static_cast<std::size_t>(k)].sampleCount);
    }
    // The SAC file is the first segment as mseed2sac wrote it: the same samples.
    EXPECT_TRUE(
        std::equal(s.traces[0].original.values().begin(), s.traces[0].original.values().end(),
                   s.traces[1].original.values().begin(), s.traces[1].original.values().end()));

    // The current trace is the second segment.
    window->selectTraceRow(2);
    settle();
    window->leftTabs()->setSelectedTab(3);
    settle();
    const HeaderGridContents shown = headerGridContents(s.traces[2].sac);
    EXPECT_EQ(window->headerGrid()->cellEditor(sacFieldIndex("knetwk"))->text().toStdString(),
              shown.cells[static_cast<std::size_t>(sacFieldIndex("knetwk"))].text);
    EXPECT_EQ(window->headerGrid()->cellEditor(sacFieldIndex("depmax"))->text().toStdString(),
              shown.cells[static_cast<std::size_t>(sacFieldIndex("depmax"))].text);
    EXPECT_EQ(s.currentIndex, 2);

    const QString message = clickAndCloseMessage(window->headerPage()->saveHeaderButton());
    EXPECT_TRUE(message.contains("has no SAC header to save")) << message.toStdString();
    EXPECT_EQ(readAll(mseed), before);
}

}  // namespace
}  // namespace kalvo
