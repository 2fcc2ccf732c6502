// Folder scenarios through the real window: what the scan and the load show in the rows.

#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "browse/browse_fixtures.h"
#include "controls/frame_3d.h"
#include "controls/scroll_viewport.h"
#include "controls/tab_strip.h"
#include "controls/toggle_button.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "sac/byte_order.h"
#include "ui/file_rows.h"
#include "ui/header_grid.h"
#include "ui/left_pages.h"
#include "ui/tool_strip.h"
#include "ui/trace_rows.h"
#include "ui/twips_layout.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::entriesOf;
using testing::startsWith;

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::settle;
using testing::TempDir;
using testing::TinySac;
using testing::WindowTest;

// Unpacks an Rgb with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x0A141E
// becomes QColor(10, 20, 30). Bits above 23 are dropped.
QColor colourOf(Rgb value) {
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// Records the texts a label shows whenever it is painted.
class PaintedTexts : public QObject {
  public:
    // The filter sees the label's events before the label does. Build it before the action under
    // test, since texts painted earlier are not recovered. Qt removes the filter when this object
    // is destroyed.
    explicit PaintedTexts(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    std::vector<QString> texts;
    // Starts true and is only ever ANDed, so one waiting text painted without the wait cursor
    // leaves it false for good. It also stays true when no waiting text was painted, so a test has
    // to check texts as well.
    bool busyWhilePainting = true;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint && m_label->isVisible() &&
            !m_label->text().isEmpty()) {
            // Repaints of an unchanged text count once: A, A, B, A is stored as A, B, A. The
            // cursor is looked at on the first paint of each such run.
            if (texts.empty() || texts.back() != m_label->text()) {
                texts.push_back(m_label->text());
                const QCursor* cursor = QGuiApplication::overrideCursor();
                if (m_label->text().startsWith("Please wait"))
                    busyWhilePainting &= cursor && cursor->shape() == Qt::WaitCursor;
            }
        }
        // Returning false lets the label go on to paint itself; true would swallow the event and
        // the label would stay blank.
        return false;
    }

  private:
    QLabel* m_label;
};

// Each test writes its files into dir and then calls open(), which runs the scan and the load in
// the inherited window; the checks read the session state, the row widgets and the log. GoogleTest
// builds a new fixture per test, so no rows carry over.
class FolderLoadWindowTest : public WindowTest {
  protected:
    // ASSERT_TRUE returns from this helper alone, not from the calling test. A caller that is
    // going to index rows needs its own ASSERT on the count.
    void open(const fs::path& folder) {
        ASSERT_TRUE(window->openFolder(QString::fromStdString(folder.string())));
        settle();
        // Override cursors form a stack, so null here means that as many were restored as were set
        // during the folder change.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass is paired";
    }
    BrowseState& browseState() { return window->browseState(); }
    FileRows& files() { return *window->fileRows(); }
    TraceRows& traces() { return *window->traceRows(); }
    std::string path(const std::string& name) const { return dir.file(name); }

    TempDir dir;
};

// Two files are loaded first so that there are rows to take away. The two folders are then opened
// in the same window, so the second starts from the emptied state the first left.
TEST_F(FolderLoadWindowTest, FoldersWithoutSacFilesListNothing) {
    TinySac().write(path("a.sac"));
    TinySac().write(path("b.sac"));
    open(dir.path());
    ASSERT_EQ(files().rowCount(), 2);
    for (const bool withFiles : {false, true}) {
        SCOPED_TRACE(withFiles ? "only other files" : "empty folder");
        TempDir folder;
        if (withFiles) {
            testing::writeAll(folder.path() / "notes.txt", std::vector<unsigned char>(900, 'a'));
            testing::writeAll(folder.path() / "tiny.sac", {1, 2, 3});
        }
        // A load that finds files moves to tab 2, so the Browse tab is chosen again first; the
        // later check then shows that a folder without SAC files leaves the tab alone.
        window->leftTabs()->setSelectedTab(1);
        open(folder.path());
        EXPECT_EQ(window->windowTitle(),
                  QString::fromStdString("Kalvo [" + folder.path().string() + "/]"));
        EXPECT_EQ(browseState().traceCount(), 0);
        EXPECT_EQ(window->leftTabs()->selectedTab(), 1);
        EXPECT_FALSE(window->utilsPage()->toolFrame(1)->isEnabled());
        EXPECT_FALSE(window->cutSaveAction()->isEnabled());
        EXPECT_FALSE(window->toolStrip()->isVisible());
        // Row 0 is kept as a hidden row when there is nothing to list, so the row count does not
        // tell an empty folder from a folder with one file; traceCount() does, 0 against 1.
        EXPECT_EQ(files().rowCount(), 1);
        EXPECT_EQ(traces().rowCount(), 1);
        EXPECT_FALSE(files().fileCheck(0)->isVisibleTo(window.get()));
        EXPECT_FALSE(traces().tracePicture(0)->isVisibleTo(window.get()));
    }
    // The file named as a SAC file is said to be left out; the text file is not SAC at all.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("tiny.sac\" left out"), std::string::npos)
        << log.messages()[0];
}

TEST_F(FolderLoadWindowTest, OneSacFileUsesRowZeroAndSelectsTraceOne) {
    TinySac().station("ABCDEFG", "BHZ").length(200).write(path("one.sac"));
    open(dir.path());
    ASSERT_EQ(browseState().traceCount(), 1);
    EXPECT_EQ(files().rowCount(), 1);
    EXPECT_EQ(traces().rowCount(), 1);
    // The whole station, not its first four characters as the list's text of old.
    EXPECT_EQ(browseState().listedFiles[0].stationText, "ABCD BHZ");
    EXPECT_EQ(files().stationLabel(0)->text(), ".ABCDEFG..BHZ");
    EXPECT_EQ(files().pathLabel(0)->text(), QString::fromStdString(path("one.sac")));
    EXPECT_TRUE(files().fileCheck(0)->isChecked());
    EXPECT_TRUE(files().fileCheck(0)->isVisible());
    ToggleButton* toggle = traces().traceToggle(0);
    EXPECT_EQ(toggle->text(), ".ABCDEFG..BHZ");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(toggle->emphasis());
    EXPECT_TRUE(traces().tracePicture(0)->isVisible());
    EXPECT_NE(traces().tracePicture(0)->recordedPlot(), nullptr);
    EXPECT_EQ(traces().tracePicture(0)->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(browseState().currentIndex, 0);
    // The file is both checked and current; the colour of the current row wins.
    EXPECT_EQ(files().stationLabel(0)->palette().color(QPalette::Window),
              colourOf(kSelectedRowColor));
    // Cell 110 shows kstnm as stored, padded to eight characters: seven letters and one blank. The
    // 110 numeric header words come before it, numbered 0 to 109.
    EXPECT_EQ(window->headerGrid()->cellEditor(110)->text(), "ABCDEFG ");
    EXPECT_EQ(window->leftTabs()->selectedTab(), 2);
    EXPECT_TRUE(window->utilsPage()->toolFrame(0)->isEnabled());
    EXPECT_EQ(window->traceViewport()->scrollBars(), 3);
    EXPECT_TRUE(log.lines().empty());
}

// The earliest start, 12:05:37, is cut to the whole minute for the reference time, and each
// startSec counts from there: 12:05:37 gives 37, 12:06:10 gives 60 + 10 = 70 and 12:07:00 gives
// 120.
TEST_F(FolderLoadWindowTest, TheTimeAxisAndTheStatusTexts) {
    TinySac first;
    first.length(60000);  // 12:05:37 + 600 s
    first.write(path("a.sac"));
    TinySac second;
    second.start(12, 6, 10).length(59000);  // 12:06:10 + 590 s
    second.write(path("b.sac"));
    TinySac third;
    third.start(12, 7, 0).length(100);
    third.write(path("c.sac"));
    PaintedTexts status(window->toolStrip()->statusLabel());
    open(dir.path());
    EXPECT_EQ(window->utilsPage()->refTimeLabel(1)->text(), "2020.04.09 12:05:00");
    EXPECT_EQ(browseState().traces.at(0).startSec, 37);
    EXPECT_EQ(browseState().traces.at(1).startSec, 70);
    EXPECT_EQ(browseState().traces.at(2).startSec, 120);
    // The first two traces end at 37 + 600 = 637 s and 70 + 590 = 660 s, the third far earlier;
    // the axis has to reach past the latest of them.
    EXPECT_EQ(browseState().timeAxisEnd, 675.0f);
    // The blanks count: the first text has one before the counter, the next three have two. That
    // makes the two texts for file 1 differ, so the recorder keeps both.
    EXPECT_EQ(status.texts,
              (std::vector<QString>{"Please wait loading... 1/ 3", "Please wait loading...  1/ 3",
                                    "Please wait loading...  2/ 3", "Please wait loading...  3/ 3",
                                    "Reference time= 2020.04.09 12:05:00"}));
    EXPECT_TRUE(status.busyWhilePainting);
    EXPECT_EQ(window->toolStrip()->visibleTracesBox()->text(), "3");
}

// Covers three outcomes of the scan in one folder: a.sac is read in its own byte order, b.sac is
// converted on disk, and c.sac, whose sample interval is implausible, gets no row and keeps its
// bytes.
TEST_F(FolderLoadWindowTest, BigEndianFilesAreConvertedAndImplausibleOnesSkipped) {
    TinySac little;
    little.station("AB", "Z").length(50);
    little.write(path("a.sac"));
    TinySac big;
    big.station("ST-2", "NS").length(70);
    big.write(path("b.sac"), true);
    TinySac wild;
    wild.header.delta = 0.000001f;
    wild.write(path("c.sac"), true);
    const auto wildBefore = fileBytes(path("c.sac"));
    open(dir.path());
    ASSERT_EQ(browseState().traceCount(), 2);
    EXPECT_EQ(browseState().listedFiles[0].stationText, "AB   Z  ");
    EXPECT_EQ(browseState().listedFiles[1].stationText, "ST   N  ");
    EXPECT_EQ(files().stationLabel(0)->text(), ".AB..Z");
    EXPECT_EQ(files().stationLabel(1)->text(), ".ST..N");
    // Classified anew from the file, not from the session, so this shows that the swap reached the
    // disk.
    EXPECT_EQ(classifySacFile(path("b.sac"), testing::errorLog()), kIntel);
    TinySac cleaned = big;
    // The expected file has ST-2 cut to ST and NS cut to N, in little-endian order. Comparing
    // whole files covers the header words and the samples alike.
    cleaned.station("ST", "N");
    EXPECT_EQ(fileBytes(path("b.sac")), cleaned.bytes(false));
    EXPECT_EQ(fileBytes(path("c.sac")), wildBefore);
    EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"a.sac", "b.sac", "c.sac"}));
    EXPECT_EQ(browseState().traces.at(1).display.size(), 70);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FolderLoadWindowTest, AFileThatCannotBeReadGetsABlankRowWithItsOwnHeader) {
    TinySac().length(40).write(path("a.sac"));
    TinySac broken;
    broken.station("BAD", "BHN").length(3);
    // The third argument puts 5000 into npts while three samples follow, so the header is readable
    // and the data end too soon.
    broken.write(path("b.sac"), false, 5000);
    TinySac().station("CCC", "HHE").length(60).write(path("c.sac"));
    open(dir.path());
    ASSERT_EQ(browseState().traceCount(), 3);
    EXPECT_EQ(traces().rowCount(), 3);
    EXPECT_NE(traces().tracePicture(0)->recordedPlot(), nullptr);
    // The failed file keeps its row instead of being dropped; otherwise c.sac would move up to row
    // 1 and the rows would no longer match the list.
    EXPECT_EQ(traces().tracePicture(1)->recordedPlot(), nullptr)
        << "nothing drawn from another file";
    ASSERT_NE(traces().tracePicture(2)->recordedPlot(), nullptr);
    EXPECT_EQ(traces().tracePicture(2)->recordedPlot()->samples.size(), 60);
    EXPECT_EQ(traces().traceToggle(1)->text(), ".BAD..BHN");
    QTest::mouseClick(files().stationLabel(1), Qt::LeftButton);
    EXPECT_EQ(browseState().currentIndex, 1);
    EXPECT_EQ(window->headerGrid()->cellEditor(110)->text(), "BAD     ");
    EXPECT_EQ(window->headerGrid()->cellEditor(79)->text(), "5000");
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(startsWith(messages[0], "ReadFullSACFile ")) << messages[0];
}

// The names f100 to f119 have equal length, so their text order is their number order. They have
// no .sac ending, and the count of 20 shows that the files are recognised without it.
TEST_F(FolderLoadWindowTest, RowGeometry) {
    for (int i = 0; i < 20; ++i)
        TinySac().length(100).write(path("f" + std::to_string(100 + i)));
    open(dir.path());
    ASSERT_EQ(browseState().traceCount(), 20);
    EXPECT_EQ(files().fileCheck(0)->geometry(), twipsRect(15, 30, 210, 255));
    EXPECT_EQ(files().stationLabel(0)->geometry(), twipsRect(280, 30, 1350, 255));
    EXPECT_EQ(files().pathLabel(0)->geometry(), twipsRect(1685, 30, 8000, 255));
    // Fixed width, whatever the machine's fonts: narrow and wide letters advance alike.
    for (QLabel* label : {files().stationLabel(0), files().pathLabel(0)}) {
        const QFontMetricsF metrics(label->font());
        EXPECT_GT(metrics.horizontalAdvance("iiii"), 0.0);
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
    }
    EXPECT_DOUBLE_EQ(files().stationLabel(0)->font().pointSizeF(), 8.25);
    EXPECT_EQ(files().pathLabel(3)->palette().color(QPalette::Window), colourOf(kCheckedRowColor));
    EXPECT_EQ(files().fileCheck(5)->text(), "STN5");
    for (int k = 1; k < 20; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(files().fileCheck(k)->geometry(), files().fileCheck(k - 1)->geometry().translated(
                                                        0, files().fileCheck(0)->height()));
        EXPECT_EQ(files().stationLabel(k)->geometry(),
                  files().stationLabel(k - 1)->geometry().translated(
                      0, files().stationLabel(0)->height()));
        EXPECT_EQ(files().pathLabel(k)->geometry(), files().pathLabel(k - 1)->geometry().translated(
                                                        0, files().pathLabel(0)->height()));
    }
    // Nine rows share 98.5 % of the viewport's height; the viewport scrolls over all 20.
    ScrollViewport* viewport = window->traceViewport();
    const int rowHeight = traces().tracePicture(0)->height();
    // Whole pixels are compared with an exact quotient, hence the tolerance of half a pixel: a
    // viewport 900 high gives 98.5, and both 98 and 99 pass.
    EXPECT_NEAR(rowHeight, viewport->height() * 0.985 / 9, 0.5);
    EXPECT_NEAR(traces().tracePicture(0)->width(),
                viewport->width() * 0.97 - traces().traceToggle(0)->width(), 0.5);
    EXPECT_EQ(traces().traceToggle(0)->width(), tw(1245));
    EXPECT_EQ(traces().traceToggle(0)->height(), rowHeight);
    EXPECT_EQ(traces().tracePicture(0)->x(), traces().traceToggle(0)->width());
    EXPECT_EQ(viewport->virtualHeight(), 20 * rowHeight);
    for (int k = 1; k < 20; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(traces().tracePicture(k)->geometry(),
                  traces().tracePicture(k - 1)->geometry().translated(0, rowHeight));
        EXPECT_EQ(traces().traceToggle(k)->geometry(),
                  traces().traceToggle(k - 1)->geometry().translated(0, rowHeight));
        EXPECT_EQ(traces().selectionBand(k)->parentWidget(), traces().tracePicture(k));
        // Asked relative to the picture, because rows far from the view are hidden themselves and
        // isVisible() would be false whatever the band's own state.
        EXPECT_FALSE(traces().selectionBand(k)->isVisibleTo(traces().tracePicture(k)));
        EXPECT_TRUE(traces().traceToggle(k)->isChecked());
    }
    // Every file row can be scrolled into view.
    EXPECT_GE(window->filesViewport()->virtualHeight(),
              files().fileCheck(19)->y() + files().fileCheck(19)->height());
}

TEST_F(FolderLoadWindowTest, RowHandlers) {
    for (int i = 0; i < 20; ++i)
        TinySac().length(100).write(path("f" + std::to_string(100 + i)));
    open(dir.path());
    ASSERT_EQ(browseState().traceCount(), 20);

    // Unchecking fileCheck(1) with the mouse unchecks traceToggle(1) and makes trace 2 current.
    QTest::mouseClick(files().fileCheck(1), Qt::LeftButton);
    EXPECT_FALSE(files().fileCheck(1)->isChecked());
    EXPECT_FALSE(browseState().isRowChecked(1));
    EXPECT_FALSE(traces().traceToggle(1)->isChecked());
    EXPECT_FALSE(traces().traceToggle(1)->emphasis());
    EXPECT_EQ(browseState().currentIndex, 1);
    EXPECT_EQ(files().pathLabel(1)->palette().color(QPalette::Window), colourOf(kSelectedRowColor));

    // From the keyboard the box changes alone.
    QTest::keyClick(files().fileCheck(3), Qt::Key_Space);
    EXPECT_FALSE(files().fileCheck(3)->isChecked());
    EXPECT_FALSE(browseState().isRowChecked(3));
    EXPECT_TRUE(traces().traceToggle(3)->isChecked());
    EXPECT_EQ(browseState().currentIndex, 1);

    // A click on stationLabel(10) selects trace 11 and scrolls its row to the top.
    QTest::mouseClick(files().stationLabel(10), Qt::LeftButton);
    EXPECT_EQ(browseState().currentIndex, 10);
    ScrollViewport* viewport = window->traceViewport();
    // With 20 equal rows, virtualHeight * 10 / 20 is the top of row 10 without a remainder.
    EXPECT_EQ(viewport->verticalPosition(), viewport->virtualHeight() * 10 / 20);
    // Row 1 loses the selection and falls back to the colour of its own check state, unchecked by
    // the first step; row 2 was not touched and is still checked.
    EXPECT_EQ(files().stationLabel(1)->palette().color(QPalette::Window),
              colourOf(kUncheckedRowColor));
    EXPECT_EQ(files().stationLabel(2)->palette().color(QPalette::Window),
              colourOf(kCheckedRowColor));

    // Clicking the trace toggle traceToggle(12) unchecks it and fileCheck(12) and selects it.
    ToggleButton* toggle = traces().traceToggle(12);
    // The click above scrolled row 10 to the top, which brings row 12 into the nine rows on
    // screen, where the mouse can reach it.
    ASSERT_TRUE(toggle->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->emphasis());
    EXPECT_FALSE(files().fileCheck(12)->isChecked());
    EXPECT_EQ(browseState().currentIndex, 12);
    EXPECT_EQ(toggle->backColor(), colourOf(kSelectedRowColor));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->emphasis());
    EXPECT_TRUE(files().fileCheck(12)->isChecked());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FolderLoadWindowTest, ImagesExistOnlyNearTheView) {
    constexpr int kTraces = 300;
    for (int i = 0; i < kTraces; ++i)
        TinySac().length(500).write(path("f" + std::to_string(1000 + i)));
    open(dir.path());
    ASSERT_EQ(browseState().traceCount(), kTraces);
    ASSERT_EQ(traces().rowCount(), kTraces);
    // Nine rows are on screen; a view above and below them may keep their images.
    EXPECT_LE(traces().imageCount(), 3 * 9 + 3);
    EXPECT_TRUE(traces().tracePicture(0)->hasImage());
    EXPECT_FALSE(traces().tracePicture(100)->hasImage());
    // Far from the view the rows are hidden, so changes to them cost no repainting.
    EXPECT_FALSE(traces().tracePicture(0)->isHidden());
    EXPECT_TRUE(traces().tracePicture(200)->isHidden());
    EXPECT_TRUE(files().fileCheck(250)->isHidden());
    EXPECT_TRUE(files().stationLabel(250)->isHidden());
    ScrollViewport* filesViewport = window->filesViewport();
    filesViewport->setVerticalPosition(files().fileCheck(250)->y());
    EXPECT_EQ(filesViewport->verticalPosition(), files().fileCheck(250)->y());
    EXPECT_FALSE(files().pathLabel(250)->isHidden());
    EXPECT_TRUE(files().pathLabel(0)->isHidden());

    ScrollViewport* viewport = window->traceViewport();
    const int rowHeight = traces().tracePicture(0)->height();
    ASSERT_TRUE(traces().tracePicture(5)->hasImage());
    viewport->setVerticalPosition(150 * rowHeight);
    EXPECT_FALSE(traces().tracePicture(5)->hasImage()) << "released when scrolled far away";
    EXPECT_TRUE(traces().tracePicture(5)->isHidden());
    // tracePicture(0) has the focus: it stays where it is, so the scroll does not move the focus to
    // another picture (which would make that trace current).
    EXPECT_TRUE(traces().tracePicture(0)->hasFocus() || !window->isActiveWindow());
    EXPECT_EQ(browseState().currentIndex, 0);
    EXPECT_FALSE(traces().tracePicture(150)->isHidden());
    EXPECT_FALSE(traces().traceToggle(150)->isHidden());
    const QImage shown = viewport->grab().toImage();
    EXPECT_FALSE(shown.isNull());
    EXPECT_TRUE(traces().tracePicture(150)->hasImage()) << "drawn again when it came into view";
    // At most 30 of 300: three views of nine rows and three to spare. The bound holds after the
    // scroll too, so images were exchanged and not added.
    EXPECT_LE(traces().imageCount(), 3 * 9 + 3);
    // The row on screen is not blank: the redrawn waveform left dark pixels.
    const QImage row = traces().tracePicture(150)->image();
    int dark = 0;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            dark += qGray(row.pixel(x, y)) < 64;
    EXPECT_GT(dark, 50);
}

TEST_F(FolderLoadWindowTest, FarRowsArePaintedFromTheirPlotWhenScrolledNear) {
    constexpr int kTraces = 60;
    std::vector<float> last;
    // Length and scale both depend on i: trace 0 has 400 samples times 0.37, trace 59 has 813
    // times 22.2. A plot or frame taken from the wrong trace therefore differs.
    for (int i = 0; i < kTraces; ++i) {
        TinySac sac;
        sac.length(400 + 7 * i);
        // Every trace has its own amplitude frame.
        for (float& v : sac.samples)
            v = (v - 150.0f) * static_cast<float>(i + 1) * 0.37f;
        sac.write(path("f" + std::to_string(1000 + i)));
        last = sac.samples;
    }
    open(dir.path());
    ASSERT_EQ(browseState().traceCount(), kTraces);
    // The expected frame comes from the samples written, the other from the extremes kept in the
    // plot. Both go through frameAmplitudes on the same floats, so exact equality is fair; what is
    // tested is the recorded range.
    const AmplitudeFrame expected = frameAmplitudes(*std::min_element(last.begin(), last.end()),
                                                    *std::max_element(last.begin(), last.end()));
    // The last trace drawn has its own frame.
    const std::shared_ptr<const TracePlot> lastPlot =
        traces().tracePicture(kTraces - 1)->recordedPlot();
    ASSERT_NE(lastPlot, nullptr);
    ASSERT_TRUE(lastPlot->extremes.has_value());
    const AmplitudeFrame lastFrame =
        frameAmplitudes(lastPlot->extremes->min, lastPlot->extremes->max);
    EXPECT_EQ(lastFrame.yMin, expected.yMin);
    EXPECT_EQ(lastFrame.yMax, expected.yMax);
    EXPECT_EQ(lastFrame.yStep, expected.yStep);

    constexpr int k = 50;
    TraceSurface* pic = traces().tracePicture(k);
    ASSERT_TRUE(pic->isHidden());
    EXPECT_FALSE(pic->hasImage());
    const std::shared_ptr<const TracePlot> plot = pic->recordedPlot();
    ASSERT_NE(plot, nullptr) << "the far row's plot is recorded at load";
    EXPECT_TRUE(plot->extremes.has_value());
    // The surface state is the drawing's already: mouse positions map as on a painted row.
    const double left = pic->scaleLeft(), top = pic->scaleTop();
    const double right = pic->scaleRight(), bottom = pic->scaleBottom();
    const QPointF position = pic->textPosition();
    const double fontSize = pic->fontSize();

    ScrollViewport* viewport = window->traceViewport();
    viewport->setVerticalPosition(k * pic->height());
    ASSERT_FALSE(pic->isHidden());
    viewport->grab();
    ASSERT_TRUE(pic->hasImage()) << "painted when it came into view";
    const QImage lazy = pic->image().copy();

    // The same trace drawn directly into the same surface, as a near row is at load.
    const int32_t trace = k;
    BrowseState& s = browseState();
    const TraceRecord& loaded = s.traceAt(trace);
    pic->setForeColor(colourOf(plot->waveColour));
    // This drawing starts from the loaded samples and pyramid instead of the recorded plot. Equal
    // image, scales and text state show that both ways lead to the same surface.
    plotTrace(s.drawingOf(trace, k, 1, loaded.sac.npts, loaded.original, loaded.pyramid), *pic);
    EXPECT_TRUE(pic->image() == lazy) << "the lazily painted row matches a direct drawing";
    EXPECT_EQ(pic->scaleLeft(), left);
    EXPECT_EQ(pic->scaleTop(), top);
    EXPECT_EQ(pic->scaleRight(), right);
    EXPECT_EQ(pic->scaleBottom(), bottom);
    EXPECT_EQ(pic->textPosition(), position);
    EXPECT_EQ(pic->fontSize(), fontSize);
}

TEST_F(FolderLoadWindowTest, TheSelectionBandIsAndedOverTheTrace) {
    TinySac().length(3000).write(path("a.sac"));
    open(dir.path());
    TraceSurface* pic = traces().tracePicture(0);
    QWidget* band = traces().selectionBand(0);
    ASSERT_TRUE(pic->hasImage());
    const QImage under = pic->image().copy();
    const QRect area(pic->width() / 4, 0, pic->width() / 2, pic->height());
    band->setGeometry(area);
    band->show();
    const QImage shown = pic->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int checked = 0;
    // QRect::bottom() and right() are the last pixels inside, so starting at +1 and stopping
    // before them leaves out the one-pixel border.
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        for (int x = area.left() + 1; x < area.right(); ++x) {
            // The mask keeps the top three bits of each channel: 255 becomes 224 and 100 becomes
            // 96.
            const QRgb expected = (under.pixel(x, y) & 0xE0E0E0u) | 0xFF000000u;
            ASSERT_EQ(shown.pixel(x, y), expected) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
    // The border: (128, 128, 128) ANDed with what lies beneath.
    const int y = area.top() + area.height() / 2;
    // Here just the top bit of each channel survives: 255 becomes 128, 100 becomes 0.
    EXPECT_EQ(shown.pixel(area.left(), y), (under.pixel(area.left(), y) & 0x808080u) | 0xFF000000u);
    // Outside the band the trace is untouched.
    EXPECT_EQ(shown.pixel(2, y), under.pixel(2, y));
}

// A separator is appended to the chosen folder even when it ends in one, as the root does: /
// becomes //, both in the title and in the session.
TEST_F(FolderLoadWindowTest, TheRootFolderGetsADoubleSeparator) {
    open("/");
    EXPECT_EQ(window->windowTitle(), "Kalvo [//]");
    EXPECT_EQ(browseState().folder, "//");
}

std::string kalvoBinary() {
    const char* dir = std::getenv("KALVO_TEST_BINARY_DIR");
    return dir ? std::string(dir) + "/src/kalvo" : std::string();
}

TEST_F(FolderLoadWindowTest, AReadOnlyFolderIsListedAndLoadedByAnUnprivilegedWindow) {
    const std::string binary = kalvoBinary();
    if (binary.empty() || !fs::exists(binary))
        FAIL() << "no program " << binary << " (KALVO_TEST_BINARY_DIR names the build folder)";
    // Each file wants a different correction on disk: a.sac has a name with a dot, b.sac a header
    // version of 5, c.sac the other byte order. None of them can be written here.
    TinySac needsName;
    needsName.station("ST.A", "BHZ").length(400);
    TinySac needsVersion;
    needsVersion.header.nvhdr = 5;
    needsVersion.length(300);
    needsName.write(path("a.sac"));
    needsVersion.write(path("b.sac"));
    TinySac().write(path("c.sac"), true);
    std::map<std::string, std::vector<std::byte>> before;
    for (const char* name : {"a.sac", "b.sac", "c.sac"}) {
        before[name] = fileBytes(path(name));
        // 0444 stops rewriting in place. The folder's 0555 below also stops new files and renames,
        // and it comes last because creating the files needs the write bit.
        chmod(path(name).c_str(), 0444);
    }
    chmod(dir.path().c_str(), 0555);
    TempDir out;
    // The program runs under another user, who has to be able to create the picture here.
    chmod(out.path().c_str(), 0777);
    const std::string picture = out.file("window.png");
    const std::string folder = dir.path().string();
    // The whole program runs as nobody, so the permission bits really hold.
    EXPECT_TRUE(testing::runUnprivileged([&] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(binary.c_str(), binary.c_str(), "--snapshot", picture.c_str(), folder.c_str(),
              "--size", "1200x800", static_cast<char*>(nullptr));
        // Reached when execl fails, since it does not return on success. _exit leaves without
        // running the exit handlers of the test process, and the code 5 is not a success.
        _exit(5);
    }));
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(fileBytes(path(name)), bytes) << name;
    EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"a.sac", "b.sac", "c.sac"}));
    int scan = 0, reader = 0;
    for (const std::string& m : log.messages()) {
        scan += startsWith(m, "BuiltFileListGrid ");
        reader += startsWith(m, "ReadFullSACFile ");
        EXPECT_FALSE(startsWith(m, "ReadIntoMEM") || startsWith(m, "AdjustBeginningTimeN")) << m;
    }
    EXPECT_EQ(scan, 2) << "the station name that could not be written back, and the "
                          "big-endian file shown from memory";
    EXPECT_EQ(reader, 1) << "the header version that could not be written back";
    const QImage image(QString::fromStdString(picture));
    EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace kalvo
