#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixtures.h"
#include "support/kalvo_run.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::KalvoRun;
using testing::linesOf;
using testing::LogCapture;
using testing::runKalvo;
using testing::TempDir;
using testing::TinySac;

// An event folder: two ten-second traces at 100 Hz from 12:05:37 (samples 1, 2, 3, ...), one
// of them big-endian (browsing converts it), and a piece of the first that overlaps it by 2 s.
void writeEvent(const std::string& folder, int event) {
    fs::create_directories(folder);
    const std::string station = "E" + std::to_string(event);
    TinySac().length(1000).station(station, "BHZ").write(folder + "/A.SAC");
    TinySac().length(1000).station(station, "BHZ").start(12, 5, 45).write(folder + "/A2.SAC");
    TinySac().length(1000).station("STB", "BHN").start(12, 5, 38).write(folder + "/B.SAC", true);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class EachFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing::kalvoProgram().empty() || !fs::exists(testing::kalvoProgram()))
            FAIL() << "no program " << testing::kalvoProgram()
                   << " (KALVO_TEST_BINARY_DIR names the build folder)";
    }
    std::string root(const std::string& name) { return (dir.path() / name).string(); }
    LogCapture log;
    TempDir dir;
};

TEST_F(EachFolderTest, SeveralFoldersGiveWhatEachGivesAloneInOrderWithTheWorstStatus) {
    struct Case {
        std::vector<std::string> command;  // the subcommand, then its options
        int status;                        // the empty folder's, the worst
    };
    const std::vector<Case> cases{
        {{"normalise"}, 0},
        {{"cut", "--from", "39", "--to", "42"}, 1},
        {{"convert", "--to", "text"}, 1},
        {{"merge"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0]);
        const std::string alone = root(c.command[0] + "-alone");
        const std::string together = root(c.command[0] + "-together");
        // The middle folder holds no SAC file (a failure for the tools): the folder after it
        // still runs.
        const std::vector<std::string> events{"/ev1", "/empty", "/ev2"};
        for (const std::string& where : {alone, together}) {
            writeEvent(where + "/ev1", 1);
            fs::create_directories(where + "/empty");
            writeEvent(where + "/ev2", 2);
        }
        KalvoRun each;
        each.status = 0;
        for (const std::string& event : events) {
            std::vector<std::string> command{c.command[0], alone + event};
            command.insert(command.end(), c.command.begin() + 1, c.command.end());
            const KalvoRun run = runKalvo(command);
            each.status = std::max(each.status, run.status);
            each.out += run.out;
            each.err += run.err;
        }
        std::vector<std::string> command{c.command[0]};
        for (const std::string& event : events)
            command.push_back(together + event);
        command.insert(command.end(), c.command.begin() + 1, c.command.end());
        const KalvoRun run = runKalvo(command);

        EXPECT_EQ(each.status, c.status);
        EXPECT_EQ(run.status, each.status);
        EXPECT_EQ(run.out, replaced(each.out, alone, together));
        EXPECT_EQ(run.err, replaced(each.err, alone, together));
        EXPECT_FALSE(run.out.empty());
        EXPECT_EQ(testing::folderContents(together), testing::folderContents(alone));
    }
}

TEST_F(EachFolderTest, ListOfSeveralFoldersIsOneTableAndOneJsonArray) {
    const std::string events = root("events");
    writeEvent(events + "/ev1", 1);
    writeEvent(events + "/ev2", 2);
    const auto before = testing::folderContents(events);

    const KalvoRun both = runKalvo({"list", events + "/ev1", events + "/ev2"});
    EXPECT_EQ(both.status, 0) << both.err;
    const std::vector<std::string> rows = linesOf(both.out);
    ASSERT_EQ(rows.size(), 1u + 6u) << both.out;  // one column header, three files each
    EXPECT_EQ(rows[1].substr(0, rows[1].find(' ')), events + "/ev1/A.SAC");
    EXPECT_EQ(rows[4].substr(0, rows[4].find(' ')), events + "/ev2/A.SAC");
    EXPECT_NE(rows[6].find("to little-endian"), std::string::npos) << both.out;

    const auto json =
        testing::parseJson(runKalvo({"list", events + "/ev1", events + "/ev2", "--json"}).out);
    const auto alone = testing::parseJson(runKalvo({"list", events + "/ev2", "--json"}).out);
    EXPECT_EQ(json.at(".length"), "int:6");
    for (const std::string field : {"path", "station", "byte_order", "start", "npts"})
        for (int i = 0; i < 3; ++i) {
            const std::string key = "[" + std::to_string(i) + "]." + field;
            EXPECT_EQ(json.at("[" + std::to_string(i + 3) + "]." + field), alone.at(key)) << key;
        }
    EXPECT_EQ(testing::folderContents(events), before);

    // A name that is not a folder stops the command before anything is read.
    const KalvoRun missing = runKalvo({"list", events + "/ev1", events + "/none"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
}

// A folder given as "ev/" (as "events/*/" gives it) prints paths without a doubled "/", and
// the root folder's own "/" stays.
TEST_F(EachFolderTest, FoldersEndingInASlashPrintPlainPaths) {
    const std::string event = root("ev");
    writeEvent(event, 1);
    struct Case {
        std::vector<std::string> command;
        std::string printed;  // a line of the output
    };
    const std::vector<Case> cases{
        {{"list", event + "//"}, event + "/A.SAC "},
        {{"picks", event + "/"}, ""},
        {{"normalise", event + "/"}, event + "/B.SAC: converted to little-endian"},
        {{"cut", event + "/", "--from", "39", "--to", "42"}, "cut folder " + event + "/cut01"},
        {{"merge", event + "/"},
         event + "/A.SAC + " + event + "/A2.SAC -> " + event + "/Merge/A.SAC (1800 samples)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.front());
        const KalvoRun run = runKalvo(c.command);
        EXPECT_EQ(run.out.find("//"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("//"), std::string::npos) << run.err;
        if (!c.printed.empty()) {
            EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        }
    }
}

// The catalogue example of the README: GNU parallel runs one kalvo per event folder, as many at
// once as there are cores. It writes what one kalvo over all the folders writes.
TEST_F(EachFolderTest, GnuParallelOverACatalogueWritesWhatOneSerialRunWrites) {
    if (std::system("parallel --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/setup installs it)";
    const std::string serial = root("serial");
    const std::string parallel = root("parallel");
    std::vector<std::string> command{"cut"};
    for (int event = 1; event <= 20; ++event) {
        const std::string name =
            std::string("/events/ev") + (event < 10 ? "0" : "") + std::to_string(event) + "/";
        writeEvent(serial + name, event);
        writeEvent(parallel + name, event);
        command.push_back("events" + name.substr(7));
    }
    command.insert(command.end(), {"--from", "45", "--to", "47"});
    const KalvoRun one = runKalvo(command, serial);
    EXPECT_EQ(one.status, 0) << one.err;

    const std::string programFolder = fs::path(testing::kalvoProgram()).parent_path().string();
    const std::string script = "cd '" + parallel + "' && PATH='" + programFolder +
                               "':\"$PATH\" parallel kalvo cut {} --from 45 --to 47 ::: events/*/ "
                               ">out.txt 2>err.txt";
    EXPECT_EQ(std::system(script.c_str()), 0);
    const std::vector<unsigned char> out = testing::readAll(parallel + "/out.txt");
    const std::vector<unsigned char> err = testing::readAll(parallel + "/err.txt");
    fs::remove(parallel + "/out.txt");
    fs::remove(parallel + "/err.txt");
    EXPECT_TRUE(err.empty()) << std::string(err.begin(), err.end());
    // GNU parallel passes on the output of each job whole, in the order the jobs end.
    std::vector<std::string> serialLines = linesOf(one.out);
    std::vector<std::string> parallelLines = linesOf(std::string(out.begin(), out.end()));
    std::sort(serialLines.begin(), serialLines.end());
    std::sort(parallelLines.begin(), parallelLines.end());
    EXPECT_EQ(parallelLines, serialLines);
    EXPECT_EQ(serialLines.size(), 20u * 4);  // the cut folder and three files each
    EXPECT_EQ(testing::folderContents(parallel), testing::folderContents(serial));
}

}  // namespace
}  // namespace kalvo
