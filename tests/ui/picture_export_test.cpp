// File > "Export Picture..." on the demo folder: the checked rows as the window shows them,
// and the same picture as kalvo plot draws of the same view.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <filesystem>

#include "display/picture_painter.h"
#include "support/kalvo_run.h"
#include "ui/picture_export.h"
#include "ui/processing_control.h"
#include "ui/processing_panel.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::TempDir;

class PictureExportTest : public testing::UtilsPageTest {};

TEST_F(PictureExportTest, ThePictureOfTheCheckedRowsEqualsKalvoPlotOfTheSameView) {
    BrowseState& session = window->browseState();
    const PictureContent all = pictureOfTraces(session);
    ASSERT_EQ(all.rows.size(), demoWritten.size());
    EXPECT_EQ(all.rows[0].label, "KV.KLV1..HHE");

    // The folder as the window left it, plotted by the command line on the same window.
    TempDir out;
    const std::string fromWindow = out.file("window.png");
    const std::string fromPlot = out.file("plot.png");
    exportPicture(session, fromWindow, QSize(1400, 900));
    const testing::KalvoRun run =
        testing::runKalvo({"plot", demo.path().string(), "-o", fromPlot, "--size", "1400x900",
                           "--from", "0", "--to", std::to_string(session.timeAxisEnd)});
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage a(QString::fromStdString(fromWindow));
    const QImage b(QString::fromStdString(fromPlot));
    ASSERT_EQ(a.size(), QSize(1400, 900));
    EXPECT_TRUE(a == b) << "the window's picture and kalvo plot's differ";

    // An unchecked row is left out; a row zoomed on its own shows its window.
    session.listedFiles[1].checked = false;
    TraceRecord& third = session.traces[2];
    third.view.window = {150, 200};
    third.view.zoomed = true;
    const PictureContent some = pictureOfTraces(session);
    ASSERT_EQ(some.rows.size(), demoWritten.size() - 1);
    EXPECT_EQ(some.rows[0].label, all.rows[0].label);
    EXPECT_EQ(some.rows[1].label, all.rows[2].label);
    ASSERT_TRUE(some.rows[1].window.has_value());
    EXPECT_EQ(*some.rows[1].window, (std::pair<double, double>{150.0, 200.0}));
    // Its amplitudes are framed by the whole trace, as its row on screen is.
    const RowDrawing zoomed = drawRowWaveform(some.rows[1], some, QSize(800, 100));
    const auto values = third.display.values();
    EXPECT_EQ(zoomed.yMin, *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(zoomed.yMax, *std::max_element(values.begin(), values.end()));
}

TEST_F(PictureExportTest, ProcessedRowsAreDrawnAsShownAndNamed) {
    BrowseState& session = window->browseState();
    ProcessingPanel& panel = *window->processingPanel();
    panel.lowFrequency()->setValue(1.0);
    panel.highFrequency()->setValue(10.0);
    panel.filterChoice()->setCurrentIndex(3);  // band-pass
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->processingControl()->busy(); }, 60000));
    testing::settle();
    const std::string note = window->processingControl()->options().label();
    ASSERT_FALSE(note.empty());
    const PictureContent content = pictureOfTraces(session, note);
    ASSERT_EQ(content.rows.size(), demoWritten.size());
    for (size_t i = 0; i < content.rows.size(); ++i) {
        SCOPED_TRACE(content.rows[i].label);
        EXPECT_EQ(content.rows[i].note, note);
        EXPECT_EQ(content.rows[i].samples.values().data(),
                  session.traces[i].processed.values().data());
    }
}

TEST_F(PictureExportTest, TheMenuItemAsksForTheFileAndWritesIt) {
    ASSERT_TRUE(window->exportPictureAction()->isEnabled());
    window->exportPictureAction()->trigger();
    testing::settle();
    auto* dialog = window->findChild<PictureExportDialog*>();
    ASSERT_NE(dialog, nullptr);
    TempDir out;
    const std::string path = out.file("view.svg");
    dialog->pathField()->setText(QString::fromStdString(path));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    testing::settle();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(window->statusBar()->currentMessage().indexOf("into " + QString::fromStdString(path)),
              -1);

    // A name without a picture's extension writes nothing and says why.
    window->exportPictureAction()->trigger();
    testing::settle();
    dialog = window->findChild<PictureExportDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->pathField()->setText(QString::fromStdString(out.file("view.jpg")));
    dialog->accept();
    testing::settle();
    EXPECT_FALSE(std::filesystem::exists(out.file("view.jpg")));
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("No picture written"));
}

}  // namespace
}  // namespace kalvo
