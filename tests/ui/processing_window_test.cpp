// The Processing tool bar on a loaded folder: every trace is processed on worker threads and
// its row drawn from the processed samples; off shows the raw samples at once.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

#include "browse/processing_view.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "sac/log_prefixes.h"
#include "synth/synth.h"
#include "ui/processing_control.h"
#include "ui/processing_panel.h"
#include "ui/status_line.h"
#include "ui/trace_rows.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::settle;

// The demo folder and a 1 Hz trace whose Nyquist frequency lies below a 1-10 Hz band.
class ProcessingWindow : public testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        synth::writeDemoFolder(folder.path().string());
        synth::SynthTrace slow;
        slow.station = "SLOW";
        slow.component = "Z";
        slow.delta = 1.0;
        synth::writeTrace(folder.file("SLOW.LHZ.SAC"), slow);
        ASSERT_TRUE(window->openFolder(QString::fromStdString(folder.path().string())));
        settle();
        ASSERT_GT(window->browseState().traceCount(), 10);
    }

    ProcessingPanel& panel() { return *window->processingPanel(); }
    void waitForProcessing() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->processingControl()->busy(); }, 60000));
        settle();
    }
    int32_t slowTrace() const {
        for (int32_t i = 0; i < window->browseState().traceCount(); ++i)
            if (window->browseState().traceAt(i).path.ends_with("SLOW.LHZ.SAC"))
                return i;
        return -1;
    }
    // Each trace shows what processing it alone with `options` gives, drawn from its own
    // pyramid, with the row's note; the slow trace stays raw.
    void expectProcessedAs(const ProcessingOptions& options) {
        const BrowseState& s = window->browseState();
        for (int32_t i = 0; i < s.traceCount(); ++i) {
            const TraceRecord& trace = s.traceAt(i);
            SCOPED_TRACE(trace.path);
            const std::string& note = s.traces.at(static_cast<std::size_t>(i)).processingNote;
            if (i == slowTrace()) {
                EXPECT_TRUE(trace.display.sharesWith(trace.original));
                EXPECT_TRUE(note.starts_with("not processed")) << note;
                continue;
            }
            const auto want = processSamples(trace.original.values(),
                                             static_cast<double>(trace.sac.delta), options);
            ASSERT_TRUE(want);
            const auto got = trace.display.values();
            ASSERT_TRUE(std::equal(got.begin(), got.end(), want->begin(), want->end()));
            ASSERT_TRUE(trace.processedPyramid);
            EXPECT_EQ(trace.displayPyramid(), trace.processedPyramid);
            EXPECT_EQ(note, options.label());
        }
    }

    testing::TempDir folder;
};

TEST_F(ProcessingWindow, RowsShowTheProcessedSamplesAndTheRawOnesAgainWhenOff) {
    const BrowseState& s = window->browseState();
    std::vector<TraceView> views;
    for (const TraceRecord& trace : s.traces)
        views.push_back(trace.view);

    panel().filterChoice()->setCurrentIndex(3);  // band-pass, 1-10 Hz, 4 corners, zero-phase
    waitForProcessing();
    ProcessingOptions bandpass;
    bandpass.filter = FilterChoice{FilterBand::Bandpass, 1.0, 10.0, 4, true};
    EXPECT_EQ(window->processingControl()->options(), bandpass);
    expectProcessedAs(bandpass);
    for (std::size_t k = 0; k < views.size(); ++k) {
        EXPECT_EQ(s.traces[k].view.window.start, views[k].window.start);
        EXPECT_EQ(s.traces[k].view.window.end, views[k].window.end);
        EXPECT_EQ(s.traces[k].view.gain, views[k].gain);
    }
    // The first row's picture was drawn from the processed samples, and says so.
    TraceSurface* pic = window->traceRows()->tracePicture(0);
    ASSERT_TRUE(pic->recordedPlot());
    EXPECT_TRUE(pic->recordedPlot()->samples.sharesWith(s.traces[0].processed));
    EXPECT_EQ(pic->note().toStdString(), "BP 1-10 Hz, 4, zero-phase");
    // The refused trace: one log line, and the status line says so.
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(kLogProcessTraces), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("SLOW.LHZ.SAC"), std::string::npos) << lines[0];
    EXPECT_NE(window->statusLine()->result().toStdString().find("not processed"),
              std::string::npos);

    // Off: the raw samples at once, before any event runs.
    panel().filterChoice()->setCurrentIndex(0);
    for (const TraceRecord& trace : s.traces) {
        EXPECT_TRUE(trace.display.sharesWith(trace.original));
        EXPECT_TRUE(trace.processed.empty());
    }
    for (const TraceRecord& trace : s.traces)
        EXPECT_TRUE(trace.processingNote.empty());
    EXPECT_TRUE(pic->recordedPlot()->samples.sharesWith(s.traces[0].original));
}

// A new choice stops the computation under way: what shows is the last choice, whatever the
// first would still have given; a folder opened with processing chosen is processed too.
TEST_F(ProcessingWindow, ANewChoiceReplacesTheComputationUnderWay) {
    panel().lowFrequency()->setValue(5.0);
    panel().filterChoice()->setCurrentIndex(1);  // low-pass 5 Hz
    panel().corners()->setValue(2);
    QTest::mouseClick(panel().zeroPhaseBox(), Qt::LeftButton);  // causal
    QTest::mouseClick(panel().demeanBox(), Qt::LeftButton);
    waitForProcessing();
    ProcessingOptions last;
    last.demean = true;
    last.filter = FilterChoice{FilterBand::Lowpass, 5.0, 10.0, 2, false};
    expectProcessedAs(last);

    testing::TempDir other;
    synth::writeDemoFolder(other.path().string());
    ASSERT_TRUE(window->openFolder(QString::fromStdString(other.path().string())));
    waitForProcessing();
    const TraceRecord& first = window->browseState().traceAt(0);
    ASSERT_FALSE(first.processed.empty());
    const auto want =
        processSamples(first.original.values(), static_cast<double>(first.sac.delta), last);
    EXPECT_TRUE(std::equal(first.display.values().begin(), first.display.values().end(),
                           want->begin(), want->end()));
}

}  // namespace
}  // namespace kalvo
