// kalvo plot as a script runs it: the folder only read, the picture written whole, never over
// a file that is not its own, and the vector pictures read by independent programs.

#include <sys/stat.h>
#include <unistd.h>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/picture_painter.h"
#include "qt_support/qt_application.h"
#include "support/kalvo_run.h"
#include "support/test_support.h"
#include "synth/synth.h"

namespace kalvo {
namespace {

using testing::folderContents;
using testing::KalvoRun;
using testing::runKalvo;
using testing::TempDir;

namespace fs = std::filesystem;

// Each test gets a freshly written demo folder and an empty output folder, kept apart so that
// either can be compared before and after a run. A failed assertion in SetUp keeps the test body
// from running.
class PlotCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::testApplication();
        ASSERT_FALSE(testing::kalvoProgram().empty());
        synth::writeDemoFolder(m_demo.path().string());
    }
    std::string demo() const { return m_demo.path().string(); }
    TempDir m_demo;
    TempDir m_out;
};

// The dark pixels of each column of a band of rows: first and last row, or (-1, -1).
std::vector<std::pair<int, int>> darkColumns(const QImage& image, const QRect& band) {
    std::vector<std::pair<int, int>> columns;
    // QRect's right() and bottom() are the last column and row inside, hence <=. Blank columns are
    // kept, so an index in the result is the offset from band.left().
    for (int x = band.left(); x <= band.right(); ++x) {
        int first = -1, last = -1;
        for (int y = band.top(); y <= band.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 96) {
                // first is set once and last overwritten at each dark pixel: dark rows 12, 13 and
                // 20 give (12, 20). Rows are counted from the top of the image, not of the band.
                if (first < 0)
                    first = y;
                last = y;
            }
        columns.emplace_back(first, last);
    }
    return columns;
}

TEST_F(PlotCommandTest, ReadsTheFolderWithoutChangingAByteAndWritesThePicture) {
    // The demo folder holds a big-endian file and names that browsing would clean.
    const auto before = folderContents(demo());
    const std::string png = m_out.file("event.png");
    const KalvoRun run = runKalvo({"plot", demo(), "-o", png, "--utc", "--title", "Demo"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, png + "\n");
    EXPECT_EQ(folderContents(demo()), before);

    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1920);
    // One row per trace of the list: 16 traces (KLV5 Z in two pieces).
    const PictureLayout layout = layoutPicture(image.size(), 16, true);
    // No --size was given, so the height follows the rows: 16 + 30 + 72 * 16 = 1198.
    EXPECT_EQ(image.height(), 16 + 30 + 72 * 16);
    for (const QRect& area : layout.waveforms) {
        int drawn = 0;
        for (const auto& column : darkColumns(image, area))
            drawn += column.first >= 0;
        EXPECT_GT(drawn, 100);
    }
    // Nothing but the picture in the output folder (no temporary file left behind).
    EXPECT_EQ(testing::entriesOf(m_out.path()), std::set<std::string>{"event.png"});
}

TEST_F(PlotCommandTest, MiniseedSegmentsAreRowsBesideSacFiles) {
    TempDir folder;
    fs::copy_file(fs::path(KALVO_MSEEDDATA_DIR) / "gaps.mseed", folder.path() / "gaps.mseed");
    const auto before = folderContents(folder.path().string());
    const std::string png = m_out.file("gaps.png");
    const KalvoRun run = runKalvo({"plot", folder.path().string(), "-o", png, "--size", "900x500"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folderContents(folder.path().string()), before);
    // The file's four segments (three gaps) are four rows, each drawn where its samples lie.
    const QImage image(QString::fromStdString(png));
    // Has to mirror the run: the row count of the picture, and false where neither --utc nor
    // --title was given. With other values the areas would miss the rows.
    const PictureLayout layout = layoutPicture(image.size(), 4, false);
    std::vector<int> firstColumns;
    for (const QRect& area : layout.waveforms) {
        const auto columns = darkColumns(image, area);
        const auto first = std::find_if(columns.begin(), columns.end(),
                                        [](const auto& c) { return c.first >= 0; });
        ASSERT_NE(first, columns.end());
        firstColumns.push_back(static_cast<int>(first - columns.begin()));
    }
    // The rows share one time axis, so a later segment may not begin further left than the one
    // above it; equal columns pass.
    EXPECT_TRUE(std::is_sorted(firstColumns.begin(), firstColumns.end()));
    EXPECT_LT(firstColumns.front(), 3);
}

TEST_F(PlotCommandTest, SvgAndPdfReadByOtherProgramsLookLikeThePng) {
    const std::string base = m_out.file("p");
    for (const char* ext : {".png", ".svg", ".pdf"}) {
        const KalvoRun run = runKalvo({"plot", demo(), "-o", base + ext, "--size", "1200x500",
                                       "--from", "60", "--to", "200", "--only", "KLV1", "KLV3.Z"});
        ASSERT_EQ(run.status, 0) << ext << ": " << run.err;
    }
    // system() returns 0 only when the shell found the tool and it succeeded, so without
    // rsvg-convert or pdftoppm installed this test fails instead of being skipped.
    ASSERT_EQ(std::system(("rsvg-convert -o '" + base + "-svg.png' '" + base + ".svg'").c_str()),
              0);
    // -r 96 gives the PDF, measured in points, its pixel size back: 1200 pixels are 900 points,
    // and 900 / 72 * 96 = 1200. With -singlefile the tool adds .png to the name itself.
    ASSERT_EQ(
        std::system(
            ("pdftoppm -png -r 96 -singlefile '" + base + ".pdf' '" + base + "-pdf'").c_str()),
        0);
    const QImage png(QString::fromStdString(base + ".png"));
    const QImage svg(QString::fromStdString(base + "-svg.png"));
    const QImage pdf(QString::fromStdString(base + "-pdf.png"));
    // Their sizes in millimetres or points may round to one pixel more.
    for (const QImage* other : {&svg, &pdf}) {
        ASSERT_LE(std::abs(other->width() - png.width()), 1);
        ASSERT_LE(std::abs(other->height() - png.height()), 1);
    }
    const PictureLayout layout = layoutPicture(png.size(), 4, false);
    for (const QRect& area : layout.waveforms) {
        const auto expected = darkColumns(png, area);
        for (const auto* other : {&svg, &pdf}) {
            const auto got = darkColumns(*other, area);
            // A column is alike when its first and last dark rows both lie within 2 pixels of the
            // PNG's. Renderers smooth edges differently, so 95 in 100 columns are enough: 950 of
            // 1000.
            int alike = 0;
            for (size_t c = 0; c < expected.size(); ++c)
                alike += std::abs(got[c].first - expected[c].first) <= 2 &&
                         std::abs(got[c].second - expected[c].second) <= 2;
            EXPECT_GE(alike, static_cast<int>(expected.size() * 95 / 100))
                << (other == &svg ? "svg" : "pdf") << " row at " << area.top();
        }
    }
}

TEST_F(PlotCommandTest, SeveralFoldersGiveOnePictureEach) {
    TempDir events;
    std::vector<std::string> folders;
    for (const char* name : {"ev1", "ev2"}) {
        const fs::path folder = events.path() / name;
        fs::create_directory(folder);
        fs::copy(demo(), folder, fs::copy_options::recursive);
        // The trailing slash must not cost the picture its name: to std::filesystem the last
        // component of "ev1/" is empty.
        folders.push_back(folder.string() + "/");
    }
    // A second folder named ev1 elsewhere gets a picture of its own.
    const fs::path again = m_demo.path() / "ev1";
    // Made after the copies above, which are recursive and would otherwise carry this folder
    // along.
    fs::create_directory(again);
    fs::copy_file(m_demo.path() / "KLV1.HHZ.SAC", again / "KLV1.HHZ.SAC");
    folders.push_back(again.string());

    std::vector<std::string> arguments{"plot"};
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    arguments.insert(arguments.end(), {"-o", m_out.path().string() + "/"});
    const KalvoRun run = runKalvo(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::entriesOf(m_out.path()),
              (std::set<std::string>{"ev1.png", "ev2.png", "ev1-2.png"}));
    // The height tells which folder was drawn: this one holds a single trace, while sixteen rows
    // of 72 pixels would already take 1152.
    EXPECT_EQ(QImage(QString::fromStdString(m_out.file("ev1-2.png"))).height(), 400);

    // A picture folder that is not there yet is named as missing, and nothing is made.
    const KalvoRun missing = runKalvo({"plot", folders.front(), "-o", m_out.file("new") + "/"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("new/: no such folder"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(m_out.file("new")));
}

TEST_F(PlotCommandTest, NeverReplacesAFileThatIsNotItsOwnPicture) {
    const std::string sacAsPng = m_out.file("data.png");
    // The name ends in .png but the content is a SAC file, so the extension cannot be what
    // decides.
    fs::copy_file(m_demo.path() / "KLV1.HHZ.SAC", sacAsPng);
    const std::string readOnly = m_out.file("old.png");
    // A picture of the program's own, made read-only below. The folder stays writable, where a
    // rename over the file would succeed, so the mode needs a check of its own.
    ASSERT_EQ(runKalvo({"plot", demo(), "-o", readOnly}).status, 0);
    ::chmod(readOnly.c_str(), 0444);
    const std::string outside = m_demo.file("outside.png");
    // The link's target is a genuine picture, so the refusal rests on the link. It also stays in
    // the demo folder, which later runs must still accept.
    ASSERT_EQ(runKalvo({"plot", demo(), "-o", outside}).status, 0);
    const std::string link = m_out.file("link.png");
    fs::create_symlink(outside, link);

    for (const std::string& target : {sacAsPng, readOnly, link}) {
        SCOPED_TRACE(target);
        const auto before = folderContents(m_out.path().string());
        const auto outsideBefore = testing::readAll(outside);
        // The short time range makes a picture unlike those already there, so an overwrite could
        // not pass as no change.
        const KalvoRun run = runKalvo({"plot", demo(), "-o", target, "--from", "0", "--to", "5"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("not replaced"), std::string::npos) << run.err;
        EXPECT_EQ(folderContents(m_out.path().string()), before);
        EXPECT_EQ(testing::readAll(outside), outsideBefore);
    }
    // Its own earlier picture is replaced.
    const std::string own = m_out.file("own.png");
    ASSERT_EQ(runKalvo({"plot", demo(), "-o", own}).status, 0);
    EXPECT_EQ(runKalvo({"plot", demo(), "-o", own, "--size", "300x200"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(own)).size(), QSize(300, 200));
}

TEST_F(PlotCommandTest, CommandLinesThatCannotRunAreUsageErrors) {
    const std::string png = m_out.file("x.png");
    // Each line breaks one rule: no -o, the extension .jpg, two folders for one file, --from
    // without --to, a range that ends before it starts, a size without a height, an input folder
    // that does not exist.
    const std::vector<std::vector<std::string>> lines{
        {"plot", demo()},
        {"plot", demo(), "-o", m_out.file("x.jpg")},
        {"plot", demo(), demo(), "-o", png},
        {"plot", demo(), "-o", png, "--from", "10"},
        {"plot", demo(), "-o", png, "--from", "10", "--to", "5"},
        {"plot", demo(), "-o", png, "--size", "12"},
        {"plot", m_out.file("missing"), "-o", png},
    };
    for (const auto& line : lines) {
        const KalvoRun run = runKalvo(line);
        EXPECT_EQ(run.status, 2) << line.back() << ": " << run.err;
    }
    // Five of the lines name this file; a refused command must not have created it.
    EXPECT_FALSE(fs::exists(png));
}

}  // namespace
}  // namespace kalvo
