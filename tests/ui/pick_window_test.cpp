// Picking with the keys at simulated pointer positions in the real window.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <cmath>

#include "browse/browse_fixtures.h"
#include "controls/tab_strip.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "sac/byte_swap.h"
#include "sac/sac_markers.h"
#include "support/recorded_time.h"
#include "tools/cut.h"
#include "ui/cut_panel.h"
#include "ui/header_grid.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"
#include "ui/pick_controller.h"
#include "ui/status_line.h"
#include "ui/trace_rows.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::readAll;
using testing::settle;
using testing::TempDir;
using testing::TinySac;
using testing::WindowTest;

// Bytes of a file, and the 0-based offsets of the marker fields the tests touch.
using Bytes = std::vector<unsigned char>;
constexpr std::size_t kA = 32, kKa = 480, kT0 = 40, kKt0 = 488, kT3 = 52, kKt3 = 512;

float realAt(const Bytes& bytes, std::size_t at) {
    return loadLittle32<float>(reinterpret_cast<const std::byte*>(bytes.data()) + at);
}
std::string textAt(const Bytes& bytes, std::size_t at) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
}
// Offsets where two contents differ.
std::vector<std::size_t> changedBytes(const Bytes& a, const Bytes& b) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}
std::vector<std::string> linesOf(const Bytes& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const unsigned char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    return lines;
}

class PickWindowTest : public WindowTest {
  protected:
    // Two 60 s recordings at 100 Hz without markers, starting 12:05:37.250 + b 0.5 (A) and
    // 12:05:40 (B, write-protected).
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"A.SAC", "B.SAC"}) {
            TinySac sac = TinySac().station(name[0] == 'A' ? "STA" : "STB", "HHZ").length(6000);
            for (const SacMarkerField& field : sacMarkerFields()) {
                sac.header.*field.value = kUndefinedReal;
                sac.header.*field.label = SacText8(kUndefinedText8);
            }
            if (name[0] == 'A') {
                sac.header.nzmsec = 250;
                sac.header.b = 0.5f;
            } else {
                sac.start(12, 5, 40);
            }
            sac.write(dir.file(name));
        }
        ::chmod(dir.file("B.SAC").c_str(), 0444);
        original = readAll(dir.file("A.SAC"));
        protectedBytes = readAll(dir.file("B.SAC"));
        ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
        settle();
        ASSERT_EQ(s().traceCount(), 2);
        controller = window->findChild<PickController*>();
        ASSERT_NE(controller, nullptr);
    }
    BrowseState& s() { return window->browseState(); }
    TraceSurface* pic(int k) { return window->traceRows()->tracePicture(k); }
    /// Moves the pointer over tracePicture(k) to pixel column `x`, as the mouse does.
    void pointTo(int k, int x) {
        const QPointF p(x, pic(k)->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, p, pic(k)->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pic(k), &move);
    }
    /// A key on the picture that has the focus (row 0's after the load).
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(pic(0), k, modifiers);
        settle();
    }
    /// The time of the sample of trace A nearest to pixel x of its picture, worked out from the
    /// header's numbers: the axis's zero is 12:05:00, A's first sample 37.25 + 0.5 s after it.
    int64_t sampleOfA(int x) {
        const double seconds = pic(0)->toUser(QPointF(x, 0)).x();
        const double index = std::round((seconds - 37.75) / 0.01);
        return static_cast<int64_t>(std::clamp(index, 0.0, 5999.0));
    }

    TempDir dir;
    Bytes original, protectedBytes;
    PickController* controller = nullptr;
};

TEST_F(PickWindowTest, KeysWriteTheNearestSamplesTimeAndTheLabelAndNothingElse) {
    ASSERT_EQ(s().referenceTime, DateTime::fromParts({2020, 4, 9, 12, 5, 0}));
    const int px = pic(0)->width() / 2 + 7;
    pointTo(0, px);
    const int64_t sample = sampleOfA(px);
    key(Qt::Key_P);
    Bytes now = readAll(dir.file("A.SAC"));
    for (const std::size_t at : changedBytes(original, now))
        EXPECT_TRUE((at >= kA && at < kA + 4) || (at >= kKa && at < kKa + 8)) << at;
    EXPECT_EQ(realAt(now, kA), static_cast<float>(0.5 + static_cast<double>(sample) * 0.01f));
    EXPECT_EQ(textAt(now, kKa), "P       ");
    EXPECT_TRUE(controller->lastMessage().contains("saved"))
        << controller->lastMessage().toStdString();

    // S and 3 at other places; the pointer over the picture of the trace, not its focus.
    pointTo(0, px + 40);
    key(Qt::Key_S);
    pointTo(0, 3);  // before the trace starts: its first sample
    key(Qt::Key_3);
    now = readAll(dir.file("A.SAC"));
    EXPECT_EQ(realAt(now, kT0),
              static_cast<float>(0.5 + static_cast<double>(sampleOfA(px + 40)) * 0.01f));
    EXPECT_EQ(textAt(now, kKt0), "S       ");
    EXPECT_EQ(realAt(now, kT3), 0.5f);
    EXPECT_EQ(textAt(now, kKt3), "T3      ");
    const TraceRecord& a = s().traces.at(0);
    ASSERT_EQ(a.markers.size(), 3u);
    EXPECT_EQ(a.markers[0].label, "P");
    EXPECT_FALSE(a.markers[0].unsaved);
    EXPECT_EQ(a.sac.a, realAt(now, kA));  // the header in memory (the grid, the cut) too
    ASSERT_EQ(s().currentIndex, 0);
    EXPECT_EQ(window->headerGrid()->cellEditor(sacFieldIndex("ka"))->text(), "P       ");

    // Delete within 5 pixels of P removes it; 6 pixels away nothing.
    const int pColumn = pic(0)->mapping().column(pic(0)->recordedPlot()->markers[0].x);
    EXPECT_NEAR(pColumn, px, 1);
    pointTo(0, pColumn + 6);
    key(Qt::Key_Delete);
    EXPECT_EQ(readAll(dir.file("A.SAC")), now);
    pointTo(0, pColumn - 5);
    key(Qt::Key_Delete);
    const Bytes removed = readAll(dir.file("A.SAC"));
    for (const std::size_t at : changedBytes(now, removed))
        EXPECT_TRUE((at >= kA && at < kA + 4) || (at >= kKa && at < kKa + 8)) << at;
    EXPECT_EQ(realAt(removed, kA), kUndefinedReal);
    EXPECT_EQ(textAt(removed, kKa), "-12345  ");
    EXPECT_EQ(s().traces.at(0).markers.size(), 2u);

    // Ctrl+Z undoes in turn: the removal, 3, S, P; then the file holds its first bytes.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readAll(dir.file("A.SAC")), now);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readAll(dir.file("A.SAC")), original);
    EXPECT_TRUE(s().traces.at(0).markers.empty());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(controller->lastMessage(), "No pick change to undo");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PickWindowTest, AtEveryZoomThePickIsTheSampleUnderThePointer) {
    // The selection of 40 s .. 42 s shows two seconds of A: 0.2 pixels a sample or more.
    const auto drag = [&](double from, double to) {
        const auto at = [&](double seconds) {
            return QPoint(static_cast<int>(std::lround(pic(0)->toPixels(QPointF(seconds, 0)).x())),
                          pic(0)->height() / 2);
        };
        QTest::mousePress(pic(0), Qt::RightButton, {}, at(from));
        QMouseEvent move(QEvent::MouseMove, QPointF(at(to)), pic(0)->mapToGlobal(QPointF(at(to))),
                         Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(pic(0), &move);
        QTest::mouseRelease(pic(0), Qt::RightButton, {}, at(to));
        settle();
    };
    drag(40.0, 42.0);
    ASSERT_LT(pic(0)->scaleRight() - pic(0)->scaleLeft(), 5.0);
    for (const int px : {1, pic(0)->width() / 3, pic(0)->width() - 2}) {
        SCOPED_TRACE(px);
        pointTo(0, px);
        const int64_t sample = sampleOfA(px);
        key(Qt::Key_P);
        EXPECT_EQ(realAt(readAll(dir.file("A.SAC")), kA),
                  static_cast<float>(0.5 + static_cast<double>(sample) * 0.01f));
    }
}

TEST_F(PickWindowTest, AProtectedFileKeepsEveryByteAndThePickStaysInMemoryDashed) {
    const int px = pic(1)->width() / 2;
    pointTo(1, px);
    key(Qt::Key_P);
    EXPECT_EQ(readAll(dir.file("B.SAC")), protectedBytes);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(testing::startsWith(log.messages()[0], "SavePicks ")) << log.messages()[0];
    EXPECT_TRUE(controller->lastMessage().contains("kept in memory only"))
        << controller->lastMessage().toStdString();
    EXPECT_EQ(window->statusLine()->result(), controller->lastMessage());
    const TraceRecord& b = s().traces.at(1);
    ASSERT_EQ(b.markers.size(), 1u);
    EXPECT_TRUE(b.markers[0].unsaved);
    // Dashed: the pick's column holds its colour in about 4 of every 7 pixels.
    const auto& marks = pic(1)->recordedPlot()->markers;
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].dashed);
    const int column = pic(1)->mapping().column(marks[0].x);
    const QImage& image = pic(1)->image();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        coloured += (image.pixel(column, y) & 0xFFFFFF) == kPickColour;
    EXPECT_LT(coloured, image.height() * 3 / 4);
    EXPECT_GT(coloured, image.height() / 3);

    // The pointer over it says what it is; the undo takes it away, still without a write.
    pointTo(1, column + 2);
    EXPECT_TRUE(window->statusLine()->pointerInfo().startsWith("a P 2020-04-09T12:05:"))
        << window->statusLine()->pointerInfo().toStdString();
    // Away from it, the time and amplitude under the pointer again.
    pointTo(1, column + 40);
    EXPECT_FALSE(window->statusLine()->pointerInfo().startsWith("a P"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(s().traces.at(1).markers.empty());
    EXPECT_EQ(readAll(dir.file("B.SAC")), protectedBytes);
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST_F(PickWindowTest, TheCutKeepsThePicksAtTheirTimesThoseInMemoryToo) {
    pointTo(0, pic(0)->width() / 2);
    key(Qt::Key_P);
    pointTo(1, pic(1)->width() / 2 + 20);
    key(Qt::Key_S);  // B is write-protected: held in memory only
    const SacHeader a = s().traces.at(0).sac;
    const SacHeader b = s().traces.at(1).sac;
    window->leftTabs()->setSelectedTab(4);
    settle();
    for (const auto& [box, text] : {std::pair{0, "41"}, std::pair{1, "90"}}) {
        QLineEdit* edit = window->utilsPage()->selectionBox(box);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    settle();
    QTest::mouseClick(window->utilsPage()->cutButton(), Qt::LeftButton);
    settle();
    const CutResult& result = window->cutPanel()->lastResult();
    ASSERT_TRUE(result.ok()) << result.failure;
    ASSERT_EQ(result.written.size(), 2u);
    // The absolute time of a marker, worked out from the header's own fields.
    const auto markerAt = [](const SacHeader& h, float value) {
        return testing::recordedSeconds(h, 0) - static_cast<long double>(h.b) + value;
    };
    const SacHeader cutA = BinaryFile::openRead(result.written[0]).readHeader();
    const SacHeader cutB = BinaryFile::openRead(result.written[1]).readHeader();
    EXPECT_EQ(cutA.ka, SacText8("P"));
    EXPECT_NEAR(static_cast<double>(markerAt(cutA, cutA.a) - markerAt(a, a.a)), 0.0, 1e-5);
    EXPECT_EQ(cutB.kt0, SacText8("S"));
    EXPECT_NEAR(static_cast<double>(markerAt(cutB, cutB.t0) - markerAt(b, b.t0)), 0.0, 1e-5);
}

TEST_F(PickWindowTest, SavePicksAsWritesEveryPickOfTheFolderAsCsv) {
    pointTo(0, 100);
    key(Qt::Key_P);
    pointTo(1, 200);
    key(Qt::Key_S);  // held in memory only: listed too
    const std::string csv = dir.file("picks.csv");
    ASSERT_TRUE(controller->savePicksAs(QString::fromStdString(csv)));
    const Bytes bytes = readAll(csv);
    const std::vector<std::string> lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "file,network,station,location,channel,field,label,time,seconds\r");
    EXPECT_TRUE(
        testing::startsWith(lines[1], dir.file("A.SAC") + ",,STA,,HHZ,a,P,2020-04-09T12:05:"))
        << lines[1];
    EXPECT_TRUE(
        testing::startsWith(lines[2], dir.file("B.SAC") + ",,STB,,HHZ,t0,S,2020-04-09T12:05:"))
        << lines[2];
    EXPECT_FALSE(controller->savePicksAs(QString::fromStdString(dir.file("no/such/folder.csv"))));
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(testing::startsWith(log.messages().back(), "SavePicksAs "))
        << log.messages().back();
    EXPECT_EQ(window->fileDropDown()->actions().contains(controller->savePicksAction()), true);
}

}  // namespace
}  // namespace kalvo
