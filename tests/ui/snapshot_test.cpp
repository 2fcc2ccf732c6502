/*
 * Runs the built program as a child process and checks its exit code, its terminal output and the
 * files it writes or leaves alone. runKalvo starts the binary that kalvoBinary finds through the
 * environment, takes the display variables away and hands the outcome back as a ProgramRun. The
 * test that counts file opens goes through the shared helpers in testing instead, as it needs
 * strace. The fixture has to find the binary before a test body runs, and each test writes into
 * its own temporary folder.
 */
#include <sys/resource.h>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/kalvo_run.h"
#include "synth/synth.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::TempDir;

namespace fs = std::filesystem;

// exitCode stays -1 with both texts empty when the program did not finish in time or did not
// start, and is -2 when it crashed; otherwise it is the program's own code.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Gives an empty string when the variable is not set, which SetUp turns into a failure.
QString kalvoBinary() {
    const char* dir = std::getenv("KALVO_TEST_BINARY_DIR");
    return dir ? QString::fromUtf8(dir) + "/src/kalvo" : QString();
}

// Blocks until the program ends or two minutes have passed. `inChild` runs in the child between
// fork and exec, so a limit set there binds the program and not the test process.
ProgramRun runKalvo(const QStringList& arguments,
                    const std::function<void()>& inChild = std::function<void()>()) {
    testing::uiApplication();
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both display variables gone the program finds no display, even when the tests run from
    // a desktop session.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");  // the program picks offscreen itself
    process.setProcessEnvironment(env);
    process.start(kalvoBinary(), arguments);
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        // The second wait collects the killed child, so that QProcess is not destroyed while its
        // process still runs.
        process.kill();
        process.waitForFinished();
        return run;
    }
    // QProcess gives a meaningful exit code only after a normal exit; -2 keeps a crash from
    // passing for one of the codes the tests expect.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class SnapshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // FAIL is fatal, and googletest skips the test body after a fatal failure in SetUp.
        if (kalvoBinary().isEmpty() || !fs::exists(kalvoBinary().toStdString()))
            FAIL() << "no program " << kalvoBinary().toStdString()
                   << " (KALVO_TEST_BINARY_DIR names the build folder)";
    }
    TempDir dir;
};

TEST_F(SnapshotTest, RendersTheMaximisedWindowWithoutADisplay) {
    const fs::path png = dir.path() / "shot.png";
    const ProgramRun run = runKalvo({"--snapshot", q(png)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(q(png));
    ASSERT_FALSE(image.isNull());
    // No --size was given, so this is the size the program picks by itself.
    EXPECT_EQ(image.size(), QSize(1920, 1080));
}

TEST_F(SnapshotTest, RendersAGivenSizeWithAFolderOfRecordings) {
    const fs::path png = dir.path() / "small.png";
    fs::create_directory(dir.path() / "data");
    synth::SynthTrace trace;
    trace.duration = 30.0;
    synth::writeTrace((dir.path() / "data" / "klv1.sac").string(), trace);
    // The folder stands between the two options on purpose: it must be recognised by having no
    // option name before it.
    const ProgramRun run =
        runKalvo({"--snapshot", q(png), q(dir.path() / "data"), "--size", "1024x700"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(q(png)).size(), QSize(1024, 700));
    // Nothing on the terminal of a script: Qt's own notices go to the error log.
    EXPECT_EQ(run.err.toStdString(), "");
}

// Opening a folder reads each file at most twice (the scan's inspection, the load's read),
// whatever the window then draws and shows of it; a file the scan leaves out is no exception.
TEST_F(SnapshotTest, OpeningAFolderOpensEachCleanFileAtMostTwice) {
    if (!testing::straceAvailable())
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    const fs::path data = dir.path() / "data";
    fs::create_directory(data);
    for (int i = 0; i < 4; ++i) {
        synth::SynthTrace trace;
        trace.station = "KLV" + std::to_string(i);
        trace.duration = 5.0;
        synth::writeTrace((data / ("k" + std::to_string(i) + ".sac")).string(), trace);
    }
    testing::writeAll(data / "notes.txt", {'h', 'i', '\n'});
    const std::vector<std::string> arguments{"--snapshot", (dir.path() / "shot.png").string(),
                                             data.string(), "--size", "1024x700"};
    // A plain run first shows that the command works by itself, so that a failure further down
    // concerns the traced run.
    ASSERT_EQ(testing::runKalvo(arguments).status, 0);
    const auto before = testing::folderContents(data.string());

    testing::KalvoRun run;
    std::map<std::string, int> opens = testing::opensOfFolderEntries(arguments, data.string(), run);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::folderContents(data.string()), before);
    // Walks the folder rather than the map, so notes.txt and a file that was never opened are
    // checked too: the lookup then creates a count of 0, which fails the lower bound.
    for (const auto& entry : fs::directory_iterator(data)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_GE(opens[entry.path().string()], 1);
        EXPECT_LE(opens[entry.path().string()], 2);
    }
}

TEST_F(SnapshotTest, RefusesWhatItCannotDoWithExitCode2) {
    struct Case {
        const char* why;
        QStringList arguments;
    };
    const fs::path png = dir.path() / "x.png";
    const Case cases[] = {
        {"missing folder", {"--snapshot", q(png), q(dir.path() / "missing")}},
        {"a file as folder", {"--snapshot", q(png), kalvoBinary()}},
        {"unwritable snapshot", {"--snapshot", q(dir.path() / "no" / "where.png")}},
        {"snapshot onto a folder", {"--snapshot", q(dir.path())}},
        {"bad size", {"--snapshot", q(png), "--size", "wide"}},
        {"two folders", {"--snapshot", q(png), q(dir.path()), q(dir.path())}},
        // A picture of 2.4 GB: refused before anything is rendered.
        {"larger than a picture can be", {"--snapshot", q(png), "--size", "30000x20000"}},
        {"wider than a picture can be", {"--snapshot", q(png), "--size", "99999x99999"}},
        {"a value given twice", {"--snapshot", q(png), "--snapshot", q(dir.path() / "y.png")}},
        {"a size without a snapshot or a display", {"--size", "800x600"}},
    };
    // The cases share one png path, so the check after the loop covers all those that name it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProgramRun run = runKalvo(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("kalvo: ")) << run.err.toStdString();
        // trimmed() drops the final line end, so a count of 0 means that the message is a single
        // line.
        EXPECT_EQ(run.err.trimmed().count('\n'), 0) << run.err.toStdString();
        // Picks the two cases with a well-formed but excessive size. Their message must blame the
        // size and not the path, although a path was given as well.
        if (c.arguments.contains("--size") && c.arguments.contains("--snapshot") &&
            c.arguments.last() != "wide") {
            EXPECT_TRUE(run.err.contains("too large to render")) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("cannot write")) << run.err.toStdString();
        }
    }
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(SnapshotTest, NeverReplacesALinkAReadOnlyFileOrAnythingButAPicture) {
    testing::writeAll(dir.path() / "outside.png", {1, 2, 3});
    fs::permissions(dir.path() / "outside.png", fs::perms::owner_read);
    fs::create_symlink(dir.path() / "outside.png", dir.path() / "link.png");
    // This file stays writable, so its refusal cannot come from its permissions as it can for the
    // other two.
    testing::writeAll(dir.path() / "data.sac", std::vector<unsigned char>(700, 0));
    testing::writeAll(dir.path() / "old.png", {1, 2, 3});
    fs::permissions(dir.path() / "old.png", fs::perms::owner_read);
    for (const char* name : {"link.png", "data.sac", "old.png"}) {
        SCOPED_TRACE(name);
        const fs::path target = dir.path() / name;
        const auto before = testing::readAll(target);
        const ProgramRun run = runKalvo({"--snapshot", q(target)});
        // A target that may not be replaced gives 1, unlike the refusals with 2 in the test above.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("not replaced")) << run.err.toStdString();
        EXPECT_EQ(testing::readAll(target), before);
    }
    // The link and its target are checked apart: renaming a new file over the path would replace
    // the link and spare the target, while writing through the link would do the reverse.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.png"));
    EXPECT_EQ(testing::readAll(dir.path() / "outside.png"), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(SnapshotTest, APictureThatCannotBeRenderedIsNotBlamedOnThePath) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // 1.6 GB of picture in 1.2 GB of address space: the path is fine, the memory is not.
    const fs::path png = dir.path() / "x.png";
    // At 4 bytes a pixel this is 1.6 GB, less than the 2.4 GB picture refused for its size above,
    // so the run gets past that check and fails for lack of memory, with another message.
    const ProgramRun run = runKalvo({"--snapshot", q(png), "--size", "20000x20000"}, [] {
        // The soft and the hard limit are equal, so an ordinary process cannot raise its limit
        // again.
        const rlimit limit{1200000000, 1200000000};
        setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("could not be rendered")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("cannot write")) << run.err.toStdString();
    EXPECT_FALSE(fs::exists(png));
#endif
}

TEST_F(SnapshotTest, AnswersHelpAndVersion) {
    const ProgramRun version = runKalvo({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), "kalvo 1.0.0");
    const ProgramRun help = runKalvo({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--snapshot")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("FOLDER"));
}

}  // namespace
}  // namespace kalvo
