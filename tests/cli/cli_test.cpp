/*
 * Runs the built kalvo program as a separate process on folders of small SAC files and checks its
 * exit status, output, errors, log and the bytes left on disk. The tests write their cases into a
 * temporary folder, take a snapshot where files must stay as they are, run the program and
 * compare. Status 0 means done, 1 that a file could not be handled, and 2 a command line that was
 * refused before anything was changed. One normalise test also browses a copy of the folder in
 * this process, as both ways must leave the same bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <filesystem>
#include <sstream>

#include "browse/folder_scan.h"
#include "cli/cli_fixtures.h"
#include "cli/command_line.h"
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

// The line of the output that names `file`, or "" when none does.
std::string lineNaming(const std::string& text, const std::string& file) {
    // The slash before the name and the space or colon after it keep a longer name from matching:
    // A.SAC is not found in a line naming A.SAC.bak. The first line that fits is returned.
    for (const std::string& line : linesOf(text))
        if (line.find("/" + file + " ") != std::string::npos ||
            line.find("/" + file + ":") != std::string::npos)
            return line;
    return {};
}

class CliTest : public ::testing::Test {
  protected:
    // A missing program is a failure here and not a skip. A fatal failure in SetUp also keeps the
    // test body from running, so the message is not buried under failed runs.
    void SetUp() override {
        if (testing::kalvoProgram().empty() || !fs::exists(testing::kalvoProgram()))
            FAIL() << "no program " << testing::kalvoProgram()
                   << " (KALVO_TEST_BINARY_DIR names the build folder)";
    }
    std::string folder(const std::string& name) {
        fs::create_directories(dir.path() / name);
        return (dir.path() / name).string();
    }
    LogCapture log;
    TempDir dir;
};

TEST_F(CliTest, ListShowsWhatBrowsingWouldChangeAndWritesNothing) {
    const std::string cases = folder("cases");
    testing::writeBrowseCases(cases);
    // Taken after the cases are written: list must leave B.SAC and C.SAC as they are although it
    // reports changes for both.
    const auto before = testing::folderContents(cases);

    const KalvoRun run = runKalvo({"list", cases});
    EXPECT_EQ(run.status, 0) << run.err;
    // D.SAC and G.SAC are refused in the table itself, so they are no errors: status 0, nothing on
    // stderr and nothing in the log.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testing::folderContents(cases), before);
    EXPECT_TRUE(log.lines().empty());

    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;  // the column header and every SAC-looking file
    // Aligned columns: every start time sits under the START heading.
    const std::size_t startColumn = lines[0].find("START");
    // Starts at 1, past the heading line. The text searched for ends at 12:0 because B.SAC starts
    // at 12:06 and the others at 12:05.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find("G.SAC") == std::string::npos) {  // no header to take a time from
            EXPECT_EQ(lines[i].find("2020-04-09T12:0"), startColumn) << lines[i];
        }
    }

    EXPECT_NE(lineNaming(run.out, "A.SAC")
                  .find("STA      BHZ   INTEL     "
                        "2020-04-09T12:05:37.000  0.01   3     1       "
                        "none"),
              std::string::npos)
        << run.out;
    // Station and component are shown as they will be after the change, the byte order as it is in
    // the file.
    EXPECT_NE(lineNaming(run.out, "B.SAC")
                  .find("AB       Z     MOTOROLA  2020-04-09T12:06:00.000  0.01   3     1       "
                        "to little-endian, kstnm 'AB.C' -> 'AB', kcmpnm 'ud' -> 'Z'"),
              std::string::npos)
        << run.out;
    // b is part of the start time: the load will set it to 0, but now it is 12.5.
    EXPECT_NE(lineNaming(run.out, "C.SAC").find("2020-04-09T12:05:49.500"), std::string::npos);
    EXPECT_NE(lineNaming(run.out, "C.SAC").find("nvhdr 5 -> 6"), std::string::npos);
    EXPECT_NE(lineNaming(run.out, "D.SAC")
                  .find("not listed: big-endian, delta outside 0.00001 < delta <= 200"),
              std::string::npos);
    EXPECT_NE(lineNaming(run.out, "G.SAC").find("not listed: shorter than a SAC header"),
              std::string::npos);
    // A text file gets no line at all, while G.SAC, which looks like SAC but is too short, gets
    // one with the reason.
    EXPECT_EQ(lineNaming(run.out, "E.txt"), "");
}

TEST_F(CliTest, ListJsonReadsBackWithNumbersAsNumbers) {
    const std::string cases = folder("cases");
    testing::writeBrowseCases(cases);
    // A name with a quote, a backslash and a tab, and an 8-bit station name.
    TinySac().station("K\xe9V", "BHN").write(cases + "/H \"q\\\t.SAC");

    const KalvoRun run = runKalvo({"list", cases, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = testing::parseJson(run.out);
    // parseJson reports text it cannot parse as an "error" entry in the map. The message after <<
    // is evaluated on a failure alone, so at("error") does not throw when the entry is absent.
    ASSERT_EQ(json.count("error"), 0u) << json.at("error") << "\n" << run.out;
    EXPECT_EQ(json.at(".length"), "int:6");
    // Values carry their JSON type as a prefix, so a number written as a string, "str:3" and not
    // "int:3", fails.
    EXPECT_EQ(json.at("[0].path"), "str:" + cases + "/A.SAC");
    EXPECT_EQ(json.at("[0].npts"), "int:3");
    EXPECT_EQ(json.at("[0].delta"), "float:0.01");
    EXPECT_EQ(json.at("[0].iftype"), "int:1");
    EXPECT_EQ(json.at("[0].start"), "str:2020-04-09T12:05:37.000");
    EXPECT_EQ(json.at("[0].listed"), "bool:True");
    EXPECT_EQ(json.at("[0].changes.kstnm"), "null");
    EXPECT_EQ(json.at("[1].byte_order"), "str:big");
    EXPECT_EQ(json.at("[1].format"), "str:SAC");
    EXPECT_EQ(json.at("[1].station"), "str:AB");
    EXPECT_EQ(json.at("[1].changes.to_little_endian"), "bool:True");
    // from and to keep the full eight characters of the header field, blanks included, while
    // station above is trimmed.
    EXPECT_EQ(json.at("[1].changes.kstnm.from"), "str:AB.C    ");
    EXPECT_EQ(json.at("[1].changes.kcmpnm.to"), "str:Z       ");
    EXPECT_EQ(json.at("[2].changes.nvhdr.from"), "int:5");
    // b stays as stored with every iztype (every sample keeps its time).
    EXPECT_EQ(json.at("[2].changes.b"), "null");
    EXPECT_EQ(json.at("[3].listed"), "bool:False");
    // A file that is not listed still has its entry, so the indices follow the sorted names: A, B,
    // C, D, G, H.
    EXPECT_EQ(json.at("[4].path"), "str:" + cases + "/G.SAC");
    EXPECT_EQ(json.at("[5].path"), "str:" + cases + "/H \"q\\\t.SAC");
    // The 8-bit name is read as Latin-1; the scan cuts it at the first non-ASCII letter.
    EXPECT_EQ(json.at("[5].station"), "str:K");
    // Byte e9 is an e with an acute accent in Latin-1 and becomes the two bytes c3 a9 in UTF-8.
    // Three letters and five blanks make up the eight characters of the field.
    EXPECT_EQ(json.at("[5].changes.kstnm.from"), "str:K\xc3\xa9V     ");

    const KalvoRun empty = runKalvo({"list", folder("empty"), "--json"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(testing::parseJson(empty.out).at(".length"), "int:0");
}

TEST_F(CliTest, NormaliseMakesTheChangesOfBrowsingAndSaysWhich) {
    const std::string viaCli = folder("cli");
    const std::string viaScan = folder("scan");
    // Two identical folders: one goes through the program, the other through changeFolder below,
    // so that their bytes can be compared.
    for (const std::string& target : {viaCli, viaScan}) {
        testing::writeBrowseCases(target);
        // The scan logs the file too short for a header; that failure has its own test.
        fs::remove(target + "/G.SAC");
    }

    const KalvoRun run = runKalvo({"normalise", viaCli});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        lineNaming(run.out, "B.SAC"),
        viaCli + "/B.SAC: converted to little-endian, kstnm 'AB.C' -> 'AB', kcmpnm 'ud' -> 'Z'");
    EXPECT_EQ(lineNaming(run.out, "C.SAC"), viaCli + "/C.SAC: nvhdr 5 -> 6");
    // The counts in brackets can add up to more than the changed files: B.SAC counts both as
    // converted and as cleaned, C.SAC under nvhdr. D.SAC, refused for its delta, and E.txt are not
    // among the 3.
    EXPECT_EQ(linesOf(run.out).back(),
              "normalised " + viaCli +
                  "/: 3 SAC files, 2 changed (1 converted to little-endian, 1 with cleaned "
                  "names, 1 nvhdr)");

    // The same bytes as browsing the folder.
    BrowseState session;
    testing::RecordingView view(session);
    changeFolder(session, view, viaScan);
    EXPECT_EQ(testing::folderContents(viaCli), testing::folderContents(viaScan));

    // A second run must find nothing left to do, so the summary line stands alone.
    const KalvoRun again = runKalvo({"normalise", viaCli});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(linesOf(again.out).size(), 1u) << again.out;
    EXPECT_NE(again.out.find("3 SAC files, 0 changed"), std::string::npos);
    const KalvoRun list = runKalvo({"list", viaCli});
    EXPECT_EQ(lineNaming(list.out, "B.SAC").substr(lineNaming(list.out, "B.SAC").size() - 4),
              "none");
}

// The scan reads each file once and hands what it found to the load and to the summary: a
// clean file is opened twice (the scan, the load's read), a file browsing changes again only to
// see that it did.
TEST_F(CliTest, NormaliseOpensEachCleanFileAtMostTwice) {
    if (!testing::straceAvailable())
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    const std::string cases = folder("cases");
    testing::writeBrowseCases(cases);
    // The file too short for a header is logged; that failure has its own test.
    fs::remove(cases + "/G.SAC");
    for (int i = 0; i < 5; ++i)
        TinySac().write(cases + "/K" + std::to_string(i) + ".SAC");
    // This run makes the changes, so the next one, which is counted, finds nothing to change.
    // Without it B.SAC and C.SAC could be opened once more to check the result.
    ASSERT_EQ(runKalvo({"normalise", cases}).status, 0);

    KalvoRun run;
    // Not const, because opens[...] below adds a 0 for a path that was not seen. That 0 then fails
    // the lower bound of 1, which guards against a trace that caught nothing.
    std::map<std::string, int> opens =
        testing::opensOfFolderEntries({"normalise", cases}, cases, run);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0 changed"), std::string::npos) << run.out;
    for (const char* name : {"A.SAC", "B.SAC", "C.SAC", "K0.SAC", "K4.SAC"}) {
        SCOPED_TRACE(name);
        EXPECT_GE(opens[cases + "/" + name], 1);
        EXPECT_LE(opens[cases + "/" + name], 2);
    }
    // The files the scan leaves out (not SAC, a rate it refuses) are no exception.
    for (const auto& entry : fs::directory_iterator(cases)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_GE(opens[entry.path().string()], 1);
        EXPECT_LE(opens[entry.path().string()], 2);
    }
}

TEST_F(CliTest, NormaliseReportsEachFailureAndExitsOne) {
    const std::string cases = folder("cases");
    TinySac().write(cases + "/A.SAC");
    // Declares ten samples and holds three: listed, but the load cannot read it.
    TinySac c;
    // Something the load would correct if it could read the file, so that "0 changed" below shows
    // it was left alone.
    c.header.nvhdr = 5;
    c.write(cases + "/F.SAC", false, 10);
    // The first 300 bytes of a proper file: the date is still there, but the 632-byte header is
    // cut off.
    std::vector<unsigned char> shortSac = testing::readAll(cases + "/A.SAC");
    shortSac.resize(300);
    testing::writeAll(cases + "/G.SAC", shortSac);

    const KalvoRun run = runKalvo({"normalise", cases});
    EXPECT_EQ(run.status, 1);
    // The scan goes over the folder before the load starts, so the line for G.SAC comes first and
    // the one for F.SAC second.
    ASSERT_EQ(run.errLines().size(), 2u) << run.err;
    EXPECT_TRUE(testing::startsWith(run.errLines()[0], "kalvo: BuiltFileListGrid ")) << run.err;
    EXPECT_TRUE(testing::startsWith(run.errLines()[1], "kalvo: ReadFullSACFile ")) << run.err;
    // The load cannot read F.SAC, so it writes no nvhdr into it either.
    EXPECT_NE(run.out.find(": 2 SAC files, 0 changed"), std::string::npos) << run.out;
    // Log and stderr carry the same messages in the same order; stderr adds the "kalvo: " prefix.
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_EQ("kalvo: " + log.messages()[0], run.errLines()[0]);
    EXPECT_EQ("kalvo: " + log.messages()[1], run.errLines()[1]);
}

TEST_F(CliTest, ListAndNormaliseLeaveProtectedFilesAsTheyAre) {
    const std::string cases = folder("cases");
    // L.SAC would have its names cleaned and M.SAC would be converted; the write permission
    // removed below must stop both.
    TinySac().station("AB.C", "ud").write(cases + "/L.SAC");
    TinySac().write(cases + "/M.SAC", true);
    // Replaces the whole mode by read for owner and group, so no write bit is left.
    for (const char* name : {"/L.SAC", "/M.SAC"})
        fs::permissions(cases + name, fs::perms::owner_read | fs::perms::group_read);
    const auto before = testing::folderContents(cases);

    const KalvoRun list = runKalvo({"list", cases});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(lineNaming(list.out, "L.SAC")
                  .find("AB       Z     INTEL     2020-04-09T12:05:37.000  0.01   3     1       "
                        "left as it is: read-only (no write permission for anyone)"),
              std::string::npos)
        << list.out;
    EXPECT_NE(lineNaming(list.out, "M.SAC").find("MOTOROLA  2020-04-09T12:05:37.000  0.01   3  "),
              std::string::npos)
        << list.out;
    EXPECT_NE(lineNaming(list.out, "M.SAC").find("left as it is: read-only"), std::string::npos);

    const KalvoRun run = runKalvo({"normalise", cases});
    // For list a protected file is information, for normalise it is a change that could not be
    // made.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errLines().size(), 2u) << run.err;  // browsing's own line for each file
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{"normalised " + cases +
                                        "/: 2 SAC files, 0 changed (0 converted to "
                                        "little-endian, 0 with cleaned names, 0 nvhdr), 2 "
                                        "left as they are on disk"}));
    EXPECT_EQ(testing::folderContents(cases), before);
}

TEST_F(CliTest, HeaderShowsTheGridTextsOfTheLoadedFileWithoutChangingIt) {
    const std::string cases = folder("cases");
    testing::writeBrowseCases(cases);
    TinySac spectral;
    spectral.header.iftype = 2;
    spectral.header.scale0 = kUndefinedReal;
    // Eight values in the file, declared below as npts 4: a spectral file holds two per point.
    spectral.length(8);
    spectral.write(cases + "/S.SAC", false, 4);
    const auto before = testing::folderContents(cases);

    const KalvoRun text = runKalvo({"header", cases + "/C.SAC"});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = linesOf(text.out);
    // One line per header field in file order: 70 reals, then 40 integers, then 23 texts. The
    // index is therefore the field's place: nvhdr is 70 + 6 = 76, npts is 70 + 9 = 79, and the
    // texts begin at 110.
    ASSERT_EQ(lines.size(), 133u);
    EXPECT_EQ(lines[0], "delta     0.01");
    EXPECT_EQ(lines[3], "scale0    NO VALUE");
    EXPECT_EQ(lines[4], "odelta    0");
    EXPECT_EQ(lines[5], "b         12.5");  // the stored times, also with iztype 9
    EXPECT_EQ(lines[6], "e         0");
    // Corrected in memory: the file still holds 5, as the comparison of the folder further down
    // shows.
    EXPECT_EQ(lines[76], "nvhdr     6");
    EXPECT_EQ(lines[79], "npts      3");
    EXPECT_EQ(lines[110], "kstnm     STA     ");
    EXPECT_EQ(lines[111], "kevnm     NO VALUE");

    const KalvoRun bigEndian = runKalvo({"header", cases + "/B.SAC"});
    EXPECT_EQ(linesOf(bigEndian.out)[0], "delta     0.01");
    // As the window shows it once loaded: the names cleaned, though the file still holds "ud".
    EXPECT_EQ(linesOf(bigEndian.out)[110], "kstnm     AB      ");
    EXPECT_EQ(linesOf(bigEndian.out)[129], "kcmpnm    Z       ");

    const KalvoRun json = runKalvo({"header", cases + "/S.SAC", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto parsed = testing::parseJson(json.out);
    ASSERT_EQ(parsed.count("error"), 0u) << parsed.at("error");
    EXPECT_EQ(parsed.at("byte_order"), "str:INTEL");
    EXPECT_EQ(parsed.at("fields.length"), "int:133");
    EXPECT_EQ(parsed.at("fields[0].name"), "str:delta");
    EXPECT_EQ(parsed.at("fields[0].value"), "float:0.01");
    EXPECT_EQ(parsed.at("fields[3].text"), "str:NO VALUE");
    EXPECT_EQ(parsed.at("fields[3].value"), "null");
    // A spectral file's cell shows the file's own count, not the doubled one held in memory.
    EXPECT_EQ(parsed.at("fields[79].text"), "str:4");
    EXPECT_EQ(parsed.at("fields[79].value"), "int:4");
    EXPECT_EQ(parsed.at("fields[110].value"), "str:STA     ");
    EXPECT_EQ(testing::folderContents(cases), before);

    // Both are refused with status 1 and one line each, which also makes the two log messages
    // counted after the loop.
    for (const std::string& notSac : {cases + "/E.txt", cases + "/G.SAC"}) {
        const KalvoRun refused = runKalvo({"header", notSac});
        EXPECT_EQ(refused.status, 1) << notSac;
        EXPECT_EQ(refused.out, "");
        ASSERT_EQ(refused.errLines().size(), 1u) << refused.err;
    }
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(CliTest, UsageErrorsGiveOneLineAPointerToHelpAndStatusTwo) {
    const std::string cases = folder("cases");
    TinySac().write(cases + "/A.SAC");
    // Browsing would convert this file: it stays big-endian when nothing runs.
    TinySac().write(cases + "/B.SAC", true);
    const auto before = testing::folderContents(cases);
    // The commands fail for missing, repeated, contradictory or unreadable arguments. Some look
    // almost right: 5 to 5 is an empty range, 2020-13-09 has a month 13, 2024-04-31 a day that
    // April lacks, 1e39 is beyond a float's largest value of about 3.4e38, and NINECHARS is one
    // character longer than the eight of a SAC text field.
    const std::vector<std::vector<std::string>> commands{
        {"list"},
        {"list", cases + "/missing"},
        {"list", cases, "--bogus"},
        {"list", cases, "--json=yes"},
        {"list", cases, cases + "/missing"},
        {"cut", cases, cases + "/A.SAC", "--from", "1", "--to", "5"},
        {"normalise"},
        {"normalise", cases + "/A.SAC"},
        {"normalise", cases, "--json"},
        {"header"},
        {"header", cases},
        {"header", cases + "/A.SAC", "--set"},
        {"header", cases + "/A.SAC", "--set", "kstnm"},
        {"header", cases + "/A.SAC", "--set", "kstnm=X", "--json"},
        {"header", cases + "/A.SAC", "--set", "station=X"},
        {"cut", cases},
        {"cut", cases, "--from", "1"},
        {"cut", cases, "--from", "abc", "--to", "5"},
        {"cut", cases, "--from", "1", "--to", "5s"},
        {"cut", cases, "--from", "5", "--to", "5"},
        {"cut", cases, "--from", "1", "--to", "5", "--end", "2020-04-09T12:06:00"},
        {"cut", cases, "--start", "2020-04-09T12:06", "--end", "2020-04-09T12:05:59.9"},
        {"cut", cases, "--start", "2020-04-09 12:06:00", "--end", "2020-13-09T12:07:00"},
        {"cut", cases, "--start", "yesterday", "--end", "2020-04-09T12:07:00"},
        {"cut", cases, "--from", "1", "--to", "5", "--only"},
        {"cut", cases, "--from", "1", "--to", "5", "--to", "9"},
        {"convert", cases, "--to", "text", "--to=big-endian"},
        {"cut", cases, "--from", "1", "--to", "5", "--only", "STA."},
        {"convert", cases},
        {"convert", cases, "--to", "sun"},
        {"convert", cases, "--to", "text", "--overwrite"},
        {"merge", cases, "--only", "STA"},
        {"picks"},
        {"picks", cases + "/none.SAC"},
        {"picks", cases, "--json", "--set", "a=1"},
        {"picks", "--set", "a=1"},
        {"picks", cases + "/A.SAC", "--set", "b=1"},
        {"picks", cases + "/A.SAC", "--set", "a=12s"},
        {"picks", cases + "/A.SAC", "--set", "a=1e39"},
        {"picks", cases + "/A.SAC", "--set", "t1=2024-04-31T10:00:00"},
        {"picks", cases + "/A.SAC", "--set", "ka=NINECHARS"},
    };
    for (const auto& command : commands) {
        const KalvoRun run = runKalvo(command);
        std::string joined;
        for (const std::string& word : command)
            joined += word + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(run.errLines().size(), 1u) << run.err;
        EXPECT_NE(run.err.find("(see kalvo " + command[0] + " --help)"), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(testing::folderContents(cases), before);
    // Unlike the failures with status 1, a refused command line is not logged.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CliTest, HelpListsTheSubcommandsAndEachHasAnExample) {
    const KalvoRun overview = runKalvo({"--help"});
    EXPECT_EQ(overview.status, 0);
    // The list comes from the program's own table, so a subcommand added there without help or an
    // example fails this test.
    for (const cli::Subcommand& command : cli::subcommands()) {
        // The line break and indent before the name and the blank after it rule out a match inside
        // a sentence or a longer name.
        EXPECT_NE(overview.out.find("\n  " + std::string(command.name) + " "), std::string::npos)
            << command.name;
        const KalvoRun help = runKalvo({std::string(command.name), "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(testing::startsWith(help.out, "Usage: kalvo " + std::string(command.name)));
        const std::size_t example = help.out.find("\nExample");
        EXPECT_NE(example, std::string::npos) << help.out;
        // Searched from the heading on, so that a command shown earlier in the text does not
        // count.
        EXPECT_NE(help.out.find("\n  kalvo " + std::string(command.name) + " ", example),
                  std::string::npos)
            << help.out;
    }
}

}  // namespace
}  // namespace kalvo
