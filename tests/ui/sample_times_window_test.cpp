// "CUT and Save" and "Merge" clicked in the window on recordings whose samples carry their own
// index: every sample written lies, by the header written, where it was recorded.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <map>

#include "controls/tab_strip.h"
#include "sac/file_layer.h"
#include "sac/sac_writer.h"
#include "support/recorded_time.h"
#include "synth/synth.h"
#include "tools/cut.h"
#include "tools/merge.h"
#include "ui/cut_panel.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"
#include "ui/merge_panel.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::settle;
using testing::TempDir;

// A 100 Hz trace from 2020/100 12:05:SS.MMM + b whose sample s holds `first` + s.
SacHeader writeIndexTrace(const std::string& path, const char* station, int second, int msec,
                          float b, int npts, float first) {
    // The generated header fills the fields that are not set below.
    SacHeader h = synth::generate(synth::SynthTrace{}).header;
    h.kstnm = SacText8(station);
    h.kcmpnm = SacText8("HHZ");
    h.nzyear = 2020;
    h.nzjday = 100;
    h.nzhour = 12;
    h.nzmin = 5;
    h.nzsec = second;
    h.nzmsec = msec;
    h.b = b;
    h.delta = 0.01f;
    h.npts = npts;
    h.iztype = SacZeroType::IO;
    std::vector<float> samples(static_cast<std::size_t>(npts));
    // Floats hold whole numbers exactly up to 2^24. The largest value used here is 200001 + 499 =
    // 200500, so casting a sample back to an integer recovers its index without loss.
    for (int s = 0; s < npts; ++s)
        samples[static_cast<std::size_t>(s)] = first + static_cast<float>(s);
    writeSacFile(path, h, samples, ByteOrder::Little);
    // The header is read back from the file, so later comparisons use the times as stored and not
    // as passed in.
    return BinaryFile::openRead(path).readHeader();
}

// The header must be read first, because its npts sizes the buffer that readSamples fills.
std::pair<SacHeader, std::vector<float>> readTrace(const std::string& path) {
    BinaryFile file = BinaryFile::openRead(path);
    const SacHeader h = file.readHeader();
    std::vector<float> values(static_cast<std::size_t>(h.npts));
    file.readSamples(kFirstSamplePosition, values);
    return {h, values};
}

class SampleTimesWindowTest : public testing::WindowTest {
  protected:
    void open(const fs::path& folder) {
        ASSERT_TRUE(window->openFolder(QString::fromStdString(folder.string())));
        settle();
        // click() insists on a visible button, so the tab with the tools has to be in front before
        // a test uses them.
        window->leftTabs()->setSelectedTab(4);
        settle();
    }
    void type(QLineEdit* edit, const QString& text) {
        // Selecting the old text first makes the typed keys replace it instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        settle();
    }
    void click(QAbstractButton* button) {
        // A simulated click on a disabled button does nothing, and the test would then fail later
        // with a less clear message.
        ASSERT_TRUE(button->isEnabled() && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    UtilsPage& page() { return *window->utilsPage(); }
    TempDir dir;
};

// Each sample value names the source sample it came from, so its time by the written header can be
// compared with its time by the source header. In A.SAC the value 126 means 37.250 + 126 x 0.01 =
// 38.510 s past 12:05.
TEST_F(SampleTimesWindowTest, TheCutPanelKeepsEverySampleAtItsTime) {
    std::map<std::string, SacHeader> sources;
    sources["A.SAC"] = writeIndexTrace(dir.file("A.SAC"), "STA", 37, 250, 0.0f, 1000, 0.0f);
    // The begin offset of 0.0123 s puts the first sample at 38.7473 s, off the whole hundredths on
    // which the samples of A.SAC lie.
    sources["B.SAC"] = writeIndexTrace(dir.file("B.SAC"), "STB", 38, 735, 0.0123f, 1000, 0.0f);
    // Here the offset is 5 s, so the first sample lies at 38.0 s although the reference time says
    // 33. A cut that ignored b would be wrong by 5 s.
    sources["C.SAC"] = writeIndexTrace(dir.file("C.SAC"), "STC", 33, 0, 5.0f, 2000, 0.0f);
    open(dir.path());
    // The start is not a multiple of the 0.01 s sample step, so the cut has to settle on a nearby
    // sample and write a header that matches it.
    type(page().selectionBox(0), "38.5071");
    type(page().selectionBox(1), "41.2");
    click(page().cutButton());
    const CutResult& result = window->cutPanel()->lastResult();
    ASSERT_TRUE(result.ok()) << result.failure;
    ASSERT_EQ(result.written.size(), 3u);
    for (const std::string& path : result.written) {
        SCOPED_TRACE(path);
        // The first five characters of a written name are the source name, such as A.SAC, which is
        // the key in the map.
        const SacHeader& source = sources.at(fs::path(path).filename().string().substr(0, 5));
        const auto [out, values] = readTrace(path);
        for (std::size_t k = 0; k < values.size(); ++k)
            ASSERT_NEAR(static_cast<double>(
                            testing::recordedSeconds(out, static_cast<int64_t>(k)) -
                            testing::recordedSeconds(source, static_cast<int64_t>(values[k]))),
                        0.0, 1e-6)
                << "sample " << k;
    }
}

// Sample values start at 1, so a zero in the merged file can only be gap filling. The other values
// tell both the piece and the sample within it.
TEST_F(SampleTimesWindowTest, JoinAllPiecesKeepsEverySampleAtItsTime) {
    // Three pieces of one station: the second overlaps the first by 0.74 s, the third
    // follows the second after a gap of 2.5 s; piece p's sample s holds p x 100000 + s + 1.
    const SacHeader pieces[] = {
        writeIndexTrace(dir.file("P1.SAC"), "STA", 0, 0, 0.0f, 1000, 1.0f),
        writeIndexTrace(dir.file("P2.SAC"), "STA", 9, 260, 0.0f, 1000, 100001.0f),
        writeIndexTrace(dir.file("P3.SAC"), "STA", 21, 760, 0.0f, 500, 200001.0f),
    };
    open(dir.path());
    click(page().joinAllBox());
    click(page().mergeButton());
    const MergeResult& result = window->mergePanel()->lastResult();
    ASSERT_TRUE(result.failure.empty()) << result.failure;
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_EQ(result.written[0].pieces, (std::vector<int32_t>{0, 1, 2}));
    const auto [out, values] = readTrace(result.written[0].path);
    // 926 samples of P1 (to 9.26 s), all of P2 (to 19.26 s), 250 zeros, all of P3.
    ASSERT_EQ(values.size(), 926u + 1000u + 250u + 500u);
    int zeros = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Filling has no recorded time to compare with, so it is only counted.
        if (values[k] == 0.0f) {
            ++zeros;
            continue;
        }
        // Undoes the numbering: 100001 gives v = 100000, which is piece 1, sample 0.
        const auto v = static_cast<int64_t>(values[k]) - 1;
        const SacHeader& piece = pieces[v / 100000];
        // delta is a float, and its rounding error is multiplied by the sample index, so the
        // tolerance grows along the trace. At the last sample, k = 2675, it adds about 3.2e-6 s.
        const double grid = static_cast<double>(k) * out.delta * 1.2e-7;
        ASSERT_NEAR(static_cast<double>(testing::recordedSeconds(out, static_cast<int64_t>(k)) -
                                        testing::recordedSeconds(piece, v % 100000)),
                    0.0, 1e-6 + grid)
            << "sample " << k;
    }
    // Together with the total of 2676 this leaves 2426 recorded samples, which is 926 + 1000 +
    // 500.
    EXPECT_EQ(zeros, 250);
}

}  // namespace
}  // namespace kalvo
