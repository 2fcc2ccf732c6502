// The "Cut and Save" frame and "Save Header", clicked in the real window on the demo folder.

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>

#include "controls/tab_strip.h"
#include "sac/file_layer.h"
#include "synth/synth.h"
#include "tools/header_grid_model.h"
#include "trace/sample_time.h"
#include "ui/cut_panel.h"
#include "ui/folder_list.h"
#include "ui/header_grid.h"
#include "ui/header_save_panel.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"
#include "ui/status_line.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::readAll;
using testing::settle;
using testing::startsWith;
using testing::TempDir;
using testing::UtilsPageTest;

// Groups the tests that type a range or header cells, click the real buttons, then compare the
// panels' results with the files on disk. The window, demo folder and log come from the base
// fixture; the helpers here add typing, answering a question box and tracing a cut file back to
// its source.
class CutHeaderPanelTest : public UtilsPageTest {
  protected:
    // Selecting the old text first makes the keys replace it instead of adding to it. The text
    // goes in as key events, so the editor reacts as it does to a user.
    void type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        settle();
    }

    /// Clicks `button` and gives `answer` to the question it asks; gives the question.
    QString answerAndClick(QAbstractButton* button, QMessageBox::StandardButton answer) {
        QString text;
        // The timer must run before the click: a modal box runs its own event loop and holds
        // mouseClick until it closes, so only a timer firing inside that loop can answer it. It
        // repeats every 10 ms until a box is there. `answer` has to be one of the box's buttons,
        // since button() gives null otherwise. With no question asked, the returned text stays
        // empty.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->button(answer)->click();
            }
        });
        closer.start(10);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        return text;
    }

    /// The path of the demo file a cut file was made from: its name without the 14-digit stamp, in
    /// any case.
    std::string sourceOf(const std::string& cutName) const {
        // The last 14 characters are the stamp; what is left is compared with the demo names
        // raised to capitals, so it has to be in capitals itself to match.
        const std::string base = cutName.substr(0, cutName.size() - 14);
        for (const std::string& file : demoWritten) {
            std::string upper = fs::path(file).filename().string();
            // toupper is undefined for negative values, which a plain char can hold, hence the
            // cast to unsigned char.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper == base)
                return (demo.path() / fs::path(file).filename()).string();
        }
        // No match gives an empty path, and the caller's map lookup with at() then throws and
        // fails the test.
        return {};
    }
};

TEST_F(CutHeaderPanelTest, WithoutARangeTheButtonOnlyShowsTheMessage) {
    ASSERT_EQ(window->windowState().selectionTexts[2], "");
    EXPECT_EQ(clickAndCloseMessage(page().cutButton()), QString(kNoSelectionText));
    EXPECT_TRUE(window->cutPanel()->lastResult().noSelection);
    // The same number of entries as were written means no cut folder was made.
    EXPECT_EQ(entriesOf(demo.path()).size(), demoWritten.size());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CutHeaderPanelTest, CutAndSaveOpensTheCutFolderWithTheCutTraces) {
    // A reference, so the checks after the cut read the newly loaded folder through it. What is
    // needed from the source traces, their count, headers and reference time, is copied before the
    // click, because the cut replaces them.
    const BrowseState& s = window->browseState();
    const int32_t count = s.traceCount();
    // 40 s to 70 s after the reference time: the traces that start later are skipped.
    type(page().selectionBox(0), "40");
    type(page().selectionBox(1), "70");
    ASSERT_EQ(window->windowState().selectionTexts[2], "30");
    const std::string refTime = window->utilsPage()->refTimeLabel(1)->text().toStdString();
    std::map<std::string, SacHeader> sourceHeader;
    for (int i = 0; i < count; ++i)
        sourceHeader[s.traceAt(i).path] = s.traceAt(i).sac;
    click(page().cutButton());

    const CutResult& result = window->cutPanel()->lastResult();
    ASSERT_TRUE(result.ok()) << result.failure;
    ASSERT_FALSE(result.written.empty());
    // Each loaded trace ends up either written or skipped.
    EXPECT_EQ(result.written.size() + result.skipped.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(result.cutFolder, (demo.path() / "cut01").string());
    // The offset is in nanoseconds: 40'000'000'000 is the 40 s typed as the start of the range.
    const TimePoint rangeStart = TimePoint::fromDateTime(readDisplayTime(refTime), 40'000'000'000);
    for (std::size_t k = 0; k < result.written.size(); ++k) {
        const std::string name = fs::path(result.written[k]).filename().string();
        const SacHeader& source = sourceHeader.at(sourceOf(name));
        const SacHeader h = BinaryFile::openRead(result.written[k]).readHeader();
        // The first sample is the source's nearest to 40 s, or its first for a trace that
        // begins later; the name's stamp is its time.
        const TimePoint sourceStart = sampleTime(source, 0, testing::errorLog());
        const TimePoint start = sampleTime(h, 0, testing::errorLog());
        const TimePoint expected = std::max(sourceStart, rangeStart);
        // The nearest sample is at most half a sampling interval from the wanted time; 1e-6 s
        // allows for rounding.
        EXPECT_LE(std::fabs(start.secondsSince(expected)), source.delta / 2 + 1e-6) << name;
        EXPECT_TRUE(name.ends_with(start.wholeSecond().format(kCutFilePattern))) << name;
        // 40.00 s to 70.00 s inclusive, for the traces that began by 40 s.
        if (sourceStart <= rangeStart) {
            // 30 s at an interval of 0.01 s is 3000 steps, and counting both ends gives 3001
            // samples.
            EXPECT_EQ(h.npts, 3001) << name;
        }
    }
    EXPECT_EQ(log.lines().size(), result.skipped.size());
    // One message says what was written where, after the cut folder was opened.
    EXPECT_EQ(window->statusLine()->result().toStdString(),
              "Cut " + std::to_string(result.written.size()) + " traces into " +
                  (demo.path() / "cut01").string() + "; " + std::to_string(result.skipped.size()) +
                  " traces left out: see the error log");

    // The folder change scanned and loaded the cut folder.
    EXPECT_EQ(s.folder, (demo.path() / "cut01").string() + "/");
    EXPECT_EQ(s.traceCount(), static_cast<int>(result.written.size()));
    EXPECT_EQ(s.traces.at(0).path, result.written.front());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A second cut with "View New Trace(s)" unchecked stays in the folder and lists cut01.
    window->leftTabs()->setSelectedTab(4);
    settle();
    // The click toggles the box, so this relies on it being checked until now, as the folder
    // change after the first cut showed.
    click(page().viewCutDataBox());
    type(page().selectionBox(0), "65");
    type(page().selectionBox(1), "70");
    click(page().cutButton());
    ASSERT_TRUE(window->cutPanel()->lastResult().ok());
    EXPECT_EQ(window->cutPanel()->lastResult().cutFolder,
              (demo.path() / "cut01" / "cut01").string());
    // The new files went one level deeper, to cut01/cut01, while the open folder is still cut01.
    EXPECT_EQ(s.folder, (demo.path() / "cut01").string() + "/");
    FolderList& folderList = *window->browsePage()->folderList();
    bool listed = false;
    // Subfolders are listed after the row of the open folder, so the search starts just behind it.
    for (int row = folderList.openRow() + 1; row < folderList.count(); ++row)
        listed |= folderList.folderAt(row).endsWith("cut01/cut01");
    EXPECT_TRUE(listed);
}

TEST_F(CutHeaderPanelTest, OverwriteAndAFailedRunLeaveTheFolderAsItIs) {
    const BrowseState& s = window->browseState();
    const std::string folder = s.folder;
    const std::string first = s.traces.at(0).path;
    // Size and bytes are taken before the cut, since the same path is overwritten later.
    const auto size = fs::file_size(first);
    type(page().selectionBox(0), "130");
    type(page().selectionBox(1), "140");
    click(page().cutOverwriteBox());
    const std::vector<unsigned char> original = readAll(first);

    // Asked once; "No" leaves every file as it is.
    const QString question = answerAndClick(page().cutButton(), QMessageBox::No);
    EXPECT_EQ(question, CutPanel::overwriteQuestion(static_cast<int>(demoWritten.size())));
    EXPECT_EQ(question.toStdString(),
              "Replace " + std::to_string(demoWritten.size()) +
                  " original files with the selected range? This cannot be undone.");
    EXPECT_EQ(readAll(first), original);
    // The last result belongs to the declined run, not to an earlier one, and lists no file.
    EXPECT_TRUE(window->cutPanel()->lastResult().written.empty());

    // Range and checkbox are unchanged after "No", so the same click asks again.
    answerAndClick(page().cutButton(), QMessageBox::Yes);
    ASSERT_TRUE(window->cutPanel()->lastResult().ok()) << window->cutPanel()->lastResult().failure;
    EXPECT_EQ(window->cutPanel()->lastResult().written.front(), first);
    EXPECT_LT(fs::file_size(first), size);
    // A SAC file is a 632-byte header and 4 bytes for each sample. 130 s to 140 s at 0.01 s is
    // 1000 steps, so 1001 samples and 632 + 4004 = 4636 bytes.
    EXPECT_EQ(fs::file_size(first), 632u + 4 * 1001);
    EXPECT_EQ(BinaryFile::openRead(first).readHeader().npts, 1001);
    // The window shows the rewritten traces, in the same folder.
    EXPECT_EQ(s.folder, folder);
    EXPECT_EQ(s.traceCount(), static_cast<int>(demoWritten.size()));
    // The header in memory has the new length too, which shows the traces were loaded again after
    // the rewrite.
    EXPECT_EQ(s.traces.at(0).sac.npts, 1001);

    // A file gone since the load is one line, the others are cut; the folder stays open.
    window->leftTabs()->setSelectedTab(4);
    settle();
    // The range is wide enough to take in all the traces, so the removed file is the only cause of
    // failure left.
    type(page().selectionBox(0), "0");
    type(page().selectionBox(1), "100000");
    // Overwriting must be off for this run. The state is tested first because a blind click would
    // switch it on if the box were already clear.
    if (page().cutOverwriteBox()->isChecked())
        click(page().cutOverwriteBox());
    const std::string gone = s.traces.at(0).path;
    fs::remove(gone);
    // Counted just before the click, so that lines logged earlier in the test do not matter.
    const std::size_t linesBefore = log.lines().size();
    click(page().cutButton());
    // One failed file makes the whole run count as failed, although the others were written; the
    // window then does not move to the cut folder.
    EXPECT_FALSE(window->cutPanel()->lastResult().ok());
    EXPECT_EQ(window->cutPanel()->lastResult().written.size(), demoWritten.size() - 1);
    ASSERT_EQ(log.messages().size(), linesBefore + 1);
    EXPECT_TRUE(startsWith(log.messages().back(), "saveCorpedData ")) << log.messages().back();
    EXPECT_NE(log.messages().back().find(gone), std::string::npos) << log.messages().back();
    EXPECT_EQ(s.folder, folder);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CutHeaderPanelTest, SaveHeaderWritesTheEditedCellsOnly) {
    const std::string path = window->browseState().traceAt(window->browseState().currentIndex).path;
    const std::vector<unsigned char> before = readAll(path);
    window->leftTabs()->setSelectedTab(3);
    settle();
    HeaderGrid& grid = *window->headerGrid();
    type(grid.cellEditor(kStationCell), "NEWS");
    // Blanks alone in a text field mean "undefined", which kuser0 is already, so this edit must
    // change nothing in the file.
    type(grid.cellEditor(sacFieldIndex("kuser0")), "  ");
    click(window->headerPage()->saveHeaderButton());

    ASSERT_TRUE(window->headerSavePanel()->lastResult().ok())
        << window->headerSavePanel()->lastResult().failure;
    const std::vector<unsigned char> after = readAll(path);
    // The header is changed in place: the file neither grows nor shrinks.
    ASSERT_EQ(after.size(), before.size());
    std::vector<unsigned char> expected = before;
    const std::string station = "NEWS    ";
    // kstnm starts at byte 440, after 70 floats and 40 integers of 4 bytes each: 110 * 4 = 440.
    // The name is padded with blanks to the field's 8 bytes, so nothing of a longer old name
    // remains. The comparison below then covers every other byte, samples included.
    std::copy(station.begin(), station.end(), expected.begin() + 440);
    EXPECT_EQ(after, expected) << "kuser0 was undefined already and keeps its bytes";
    EXPECT_EQ(grid.cellEditor(sacFieldIndex("kuser0"))->text(), "NO VALUE");
    EXPECT_FALSE(grid.isShownUndefined(sacFieldIndex("kuser0")));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CutHeaderPanelTest, TypingIntoNoValueReplacesItAndARefusedCellWritesNothing) {
    const std::string path = window->browseState().traceAt(window->browseState().currentIndex).path;
    const std::vector<unsigned char> before = readAll(path);
    window->leftTabs()->setSelectedTab(3);
    settle();
    HeaderGrid& grid = *window->headerGrid();
    const int stel = sacFieldIndex("stel");
    const int kstnm = kStationCell;
    // The test needs a trace whose stel is undefined; otherwise the typing below would prove
    // nothing.
    ASSERT_EQ(grid.cellEditor(stel)->text(), "NO VALUE");
    // Typed behind the shown text (a click puts the cursor at its end): the text is replaced.
    grid.cellEditor(stel)->setFocus();
    // end(false) moves the cursor without selecting, unlike type(), so the replacing is left to
    // the grid. Plain insertion would give "NO VALUE125.5".
    grid.cellEditor(stel)->end(false);
    QTest::keyClicks(grid.cellEditor(stel), "125.5");
    settle();
    EXPECT_EQ(grid.cellEditor(stel)->text(), "125.5");

    // A cell that is no value of its field: nothing is saved, the cell is marked.
    type(grid.cellEditor(sacFieldIndex("stla")), "12abc");
    // A valid edit beside the refused one, to show that saving is all or nothing.
    type(grid.cellEditor(kstnm), "NEWS");
    click(window->headerPage()->saveHeaderButton());
    EXPECT_FALSE(window->headerSavePanel()->lastResult().ok());
    // One refused cell holds back the valid stel and station edits as well.
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(grid.isMarkedRefused(sacFieldIndex("stla")));
    EXPECT_FALSE(grid.isMarkedRefused(stel));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("stla: '12abc' is not a number"), std::string::npos)
        << log.messages()[0];

    type(grid.cellEditor(sacFieldIndex("stla")), "12");
    // Typing a new value removes the mark at once, before the next save.
    EXPECT_FALSE(grid.isMarkedRefused(sacFieldIndex("stla")));
    click(window->headerPage()->saveHeaderButton());
    ASSERT_TRUE(window->headerSavePanel()->lastResult().ok())
        << window->headerSavePanel()->lastResult().failure;
    // Read from disk again: the edits held back by the refused save, stel and station, are still
    // in the grid and go out with the corrected stla. 125.5 and 12 are exact as floats, so plain
    // equality works.
    const SacHeader saved = BinaryFile::openRead(path).readHeader();
    EXPECT_EQ(saved.stel, 125.5f);
    EXPECT_EQ(saved.stla, 12.0f);
    EXPECT_EQ(saved.kstnm, SacText8("NEWS"));
}

}  // namespace
}  // namespace kalvo
