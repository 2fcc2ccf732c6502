// The subcommands on folders of miniSEED files beside SAC files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixtures.h"
#include "support/kalvo_run.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::KalvoRun;
using testing::linesOf;
using testing::LogCapture;
using testing::runKalvo;
using testing::TempDir;
using testing::TinySac;

class MseedCliTest : public ::testing::Test {
  protected:
    /// A folder of a SAC file, two miniSEED files under names that say nothing, a miniSEED
    /// file of text records only and a text file.
    std::string mixedFolder() {
        const fs::path folder = dir.path() / "event";
        fs::create_directories(folder);
        testing::copyFixtures(testing::mseedDataDir(),
                              {"two_channels.mseed", "1T_MONN_00_EDH.mseed",
                               "encoding_fullASCII_bigEndian.mseed", "not.mseed"},
                              folder);
        fs::rename(folder / "two_channels.mseed", folder / "b_station");
        fs::rename(folder / "1T_MONN_00_EDH.mseed", folder / "c.dat");
        fs::rename(folder / "encoding_fullASCII_bigEndian.mseed", folder / "d_text.mseed");
        fs::rename(folder / "not.mseed", folder / "e.mseed");
        TinySac().write((folder / "A.SAC").string(), true);
        return folder.string();
    }
    TempDir dir;
    LogCapture log;
};

// miniSEED traces are listed beside SAC files, in the folder's file order, with the keys of
// each format; the file of text records is left out with one line and nothing else.
TEST_F(MseedCliTest, ListShowsMiniSeedTracesBesideSacFiles) {
    const std::string folder = mixedFolder();
    const auto before = testing::folderContents(folder);
    const KalvoRun run = runKalvo({"list", folder, "--json"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.errLines()[0].find("ReadMiniSEED " + folder + "/d_text.mseed holds no waveform"),
              std::string::npos)
        << run.err;
    const auto json = testing::parseJson(run.out);
    ASSERT_EQ(json.count("error"), 0u) << json.at("error");
    EXPECT_EQ(json.at(".length"), "int:4");
    EXPECT_EQ(json.at("[0].format"), "str:SAC");
    EXPECT_EQ(json.at("[0].byte_order"), "str:big");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"[1].format", "str:miniSEED"},
        {"[1].path", "str:" + folder + "/b_station"},
        {"[1].network", "str:BW"},
        {"[1].station", "str:UH3"},
        {"[1].location", "str:"},
        {"[1].channel", "str:EHE"},
        {"[1].start", "str:2010-06-20T00:00:00.279999"},
        {"[1].delta", "float:0.005"},
        {"[1].npts", "int:386"},
        {"[1].encoding", "str:STEIM2"},
        {"[1].record_length", "int:512"},
        {"[2].channel", "str:EHZ"},
        {"[3].path", "str:" + folder + "/c.dat"},
        {"[3].location", "str:00"},
        {"[3].start", "str:2019-04-01T18:43:00.003600"},
        {"[3].npts", "int:7501"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(json.at(key), value) << key;
    EXPECT_EQ(json.count("[1].byte_order"), 0u);

    const KalvoRun columns = runKalvo({"list", folder});
    const std::vector<std::string> lines = linesOf(columns.out);
    ASSERT_EQ(lines.size(), 5u) << columns.out;
    EXPECT_NE(lines[1].find("MOTOROLA"), std::string::npos) << lines[1];
    EXPECT_NE(lines[4].find("miniSEED  2019-04-01T18:43:00.003600"), std::string::npos) << lines[4];
    EXPECT_EQ(testing::folderContents(folder), before);
}

}  // namespace
}  // namespace kalvo
