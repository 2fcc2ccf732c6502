// The Convert and Merge frames of the Utils page, clicked in the real window on the demo folder.

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "controls/frame_3d.h"
#include "controls/tab_strip.h"
#include "sac/byte_order.h"
#include "synth/synth.h"
#include "ui/convert_panel.h"
#include "ui/file_rows.h"
#include "ui/folder_list.h"
#include "ui/left_pages.h"
#include "ui/merge_panel.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::settle;
using testing::startsWith;
using testing::TempDir;
using testing::UtilsPageTest;

class ConvertMergePanelTest : public UtilsPageTest {
  protected:
    void SetUp() override {
        UtilsPageTest::SetUp();
        ASSERT_EQ(window->browseState().traceCount(), static_cast<int>(demoFiles.size()));
    }
    // The folders of the demo folder that were not there before.
    std::set<std::string> newEntries() {
        std::set<std::string> now = entriesOf(demo.path());
        for (const std::string& file : demoFiles)
            now.erase(file);
        return now;
    }
    std::string stamp() const { return window->browseState().referenceTime.format("yyyymmddhhmm"); }

    const std::set<std::string> demoFiles = [] {
        TempDir probe;
        synth::writeDemoFolder(probe.path().string());
        return entriesOf(probe.path());
    }();
};

TEST_F(ConvertMergePanelTest, OneColumnTextOfTheCurrentTraceAndTheFolderListShowsItsFolder) {
    // Trace 1 is current after the load: the first file by name.
    ASSERT_EQ(window->browseState().currentIndex, 0);
    const std::string first = *demoFiles.begin();
    ASSERT_EQ(window->browseState().traces.at(0).path, (demo.path() / first).string());
    ASSERT_TRUE(page().convertChoice(1)->isChecked());
    click(page().convertButton());

    const std::string folder = stamp() + "txt";
    EXPECT_EQ(newEntries(), std::set<std::string>{folder});
    EXPECT_EQ(entriesOf(demo.path() / folder), std::set<std::string>{first + ".txt"});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass is paired";
    EXPECT_TRUE(log.lines().empty());

    // The folder list was refreshed: the new folder is listed below the open one.
    FolderList& folderList = *window->browsePage()->folderList();
    bool listed = false;
    for (int row = 0; row < folderList.count(); ++row)
        listed |= folderList.folderAt(row).endsWith(QString::fromStdString(folder));
    EXPECT_TRUE(listed);
    // The loaded traces and the folder are as they were.
    EXPECT_EQ(window->browseState().traceCount(), static_cast<int>(demoFiles.size()));
    EXPECT_EQ(window->browseState().folder, demo.path().string() + "/");
}

TEST_F(ConvertMergePanelTest, PcToUnixAppliedToAllCheckedFiles) {
    // Uncheck the second file's box on the Files page.
    window->leftTabs()->setSelectedTab(2);
    settle();
    click(window->fileRows()->fileCheck(1));
    ASSERT_FALSE(window->browseState().isRowChecked(1));
    window->leftTabs()->setSelectedTab(4);
    settle();
    click(page().convertChoice(0));
    click(page().convertOptionBox(2));
    click(page().convertButton());

    const fs::path ux = demo.path() / (stamp() + "ux");
    std::set<std::string> expected;
    for (const std::string& file : demoFiles)
        expected.insert(file + ".ux");
    expected.erase(fs::path(window->browseState().traces.at(1).path).filename().string() + ".ux");
    EXPECT_EQ(entriesOf(ux), expected);
    for (const std::string& name : entriesOf(ux))
        EXPECT_EQ(classifySacFile((ux / name).string(), testing::errorLog()), kMotorola) << name;
    EXPECT_EQ(window->convertPanel()->lastResult().written.size(), demoFiles.size() - 1);
    EXPECT_EQ(window->convertPanel()->lastResult().skipped.size(), 1u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConvertMergePanelTest, MergeJoinsTheTwoPiecesAndOpensTheMergeFolder) {
    click(page().mergeButton());

    const MergeResult& result = window->mergePanel()->lastResult();
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_EQ(result.written[0].path, (demo.path() / "Merge" / "KLV5.Z.1.SAC").string());
    EXPECT_EQ(entriesOf(demo.path() / "Merge"), std::set<std::string>{"KLV5.Z.1.SAC"});
    // The folder change scanned and loaded the Merge folder.
    const BrowseState& s = window->browseState();
    EXPECT_EQ(s.folder, (demo.path() / "Merge").string() + "/");
    ASSERT_EQ(s.traceCount(), 1);
    EXPECT_EQ(s.traces.at(0).sac.npts, result.written[0].npts);
    EXPECT_EQ(s.traces.at(0).sac.kstnm.str(), "KLV5    ");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(log.lines().empty());

    // Merging the merged folder finds no pair: the folder view stays.
    EXPECT_EQ(window->windowState().selectedTab, 2)
        << "the scan of the new folder brought the Files page to the front";
    window->leftTabs()->setSelectedTab(4);
    settle();
    click(page().mergeButton());
    EXPECT_TRUE(window->mergePanel()->lastResult().written.empty());
    EXPECT_EQ(s.folder, (demo.path() / "Merge").string() + "/");
    EXPECT_FALSE(fs::exists(demo.path() / "Merge" / "Merge"));
}

}  // namespace
}  // namespace kalvo
