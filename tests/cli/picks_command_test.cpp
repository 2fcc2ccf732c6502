/*
 * Runs the picks subcommand on small SAC files built in a temporary folder and checks its output,
 * exit status and effect on the files. Listing is compared with a Python script that decodes the
 * same headers on its own, and its JSON rows then serve as the reference for listings of several
 * folders and files. Setting is checked byte by byte against copies read before the run, and
 * undoing the changes must restore the first file exactly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/cli_fixtures.h"
#include "sac/sac_markers.h"
#include "support/kalvo_run.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::KalvoRun;
using testing::linesOf;
using testing::readAll;
using testing::runKalvo;
using testing::TinySac;

// Reads every SAC file of a folder with Python's struct module (little- or big-endian, as its
// nvhdr says), computes each marker's UTC time with datetime, and compares the result with
// the JSON document of `kalvo picks --json`, key by key. Prints "same" or what differs.
constexpr const char* kPickOracle = R"PY(
import datetime, json, os, struct, sys
folder, listing = sys.argv[1], json.load(open(sys.argv[2]))
names = ['o', 'a'] + ['t%d' % i for i in range(10)] + ['f']
expected = []
for name in sorted(os.listdir(folder), key=lambda n: (n.lower(), n)):
    raw = open(os.path.join(folder, name), 'rb').read(632)
    if len(raw) < 632:
        continue
    end = '<' if struct.unpack('<i', raw[304:308])[0] == 6 else '>'
    reals = struct.unpack(end + '70f', raw[:280])
    ints = struct.unpack(end + '40i', raw[280:440])
    text = lambda at: raw[at - 1:at + 7].decode('latin-1').rstrip(' ')
    undefined = lambda t: t if t not in ('', '-12345') else None
    year, jday, hour, minute, second, msec = ints[:6]
    reference = datetime.datetime(year, 1, 1) + datetime.timedelta(
        days=jday - 1, hours=hour, minutes=minute, seconds=second, milliseconds=msec)
    values = [reals[7], reals[8]] + list(reals[10:20]) + [reals[20]]
    labels = [473, 481] + [489 + 8 * i for i in range(10)] + [569]
    for field, value, label in zip(names, values, labels):
        if value == -12345.0:
            continue
        t = reference + datetime.timedelta(milliseconds=round(value * 1000))
        expected.append({'path': os.path.join(folder, name), 'network': undefined(text(609)) or '',
                         'station': undefined(text(441)) or '', 'location': undefined(text(465)) or '',
                         'channel': undefined(text(601)) or '', 'field': field,
                         'label': undefined(text(label)),
                         'time': t.strftime('%Y-%m-%dT%H:%M:%S.') + '%03d' % (t.microsecond // 1000),
                         'seconds': value})
for row in listing:
    row['seconds'] = struct.unpack('f', struct.pack('f', row['seconds']))[0]
print('same' if listing == expected else 'kalvo %s\npython %s' % (listing, expected))
)PY";

// A tiny recording without markers: every marker time and label undefined.
TinySac withoutMarkers(const std::string& station = "STA", const std::string& component = "BHZ") {
    TinySac sac = TinySac().station(station, component);
    // Each entry holds member pointers to one marker's time and label, so the loop clears both
    // whatever values TinySac starts with.
    for (const SacMarkerField& field : sacMarkerFields()) {
        sac.header.*field.value = kUndefinedReal;
        sac.header.*field.label = SacText8(kUndefinedText8);
    }
    return sac;
}

// Gives each test an empty event folder inside its own temporary directory. Files the test needs
// for itself can go beside that folder, where a listing does not see them.
class PicksCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // FAIL in SetUp keeps the test body from running, so a program that was not built shows up
        // as this one message.
        if (testing::kalvoProgram().empty() || !fs::exists(testing::kalvoProgram()))
            FAIL() << "no program " << testing::kalvoProgram();
        fs::create_directories(folder);
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }

    testing::LogCapture log;
    testing::TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    std::string folder = dir.file("event");
};

TEST_F(PicksCommandTest, JsonListsEveryMarkerAsAnIndependentReaderOfTheHeadersFindsIt) {
    TinySac a = withoutMarkers();
    a.header.knetwk = SacText8("KV");
    a.header.khole = SacText8("00");
    a.header.nzmsec = 250;
    a.header.a = 1.25f;
    a.header.ka = SacText8("P");
    a.header.t0 = 2.125f;
    a.header.kt0 = SacText8("S");
    // A marker may lie before the reference time: 12:05:37.250 less 60.5 s is 12:04:36.750.
    a.header.o = -60.5f;
    a.header.kt5 = SacText8("ALONE");  // a label without a time is no marker
    a.write(file("A.SAC"));
    TinySac b = withoutMarkers("STB", "BHN");
    // kt9 stays undefined, so this row has a time and a null label. The time passes the hour:
    // 12:05:37 plus 3599.75 s is 13:05:36.750.
    b.header.t9 = 3599.75f;
    // Zero is a real marker time; only -12345 means undefined.
    b.header.f = 0.0f;
    b.header.kf = SacText8("END");
    b.write(file("b.sac"), true);  // big-endian: listed as it is, nothing converted
    // A recording without markers adds no row, though it sorts between b.sac and seism.sac.
    withoutMarkers("NONE", "BHE").write(file("C.SAC"));
    testing::writeAll(file("notes.txt"), {'x', '\n'});
    ASSERT_TRUE(testing::copyFixtures(testing::sacDataDir(), {"seism.sac"}, folder));
    const auto before = testing::folderContents(folder);

    const KalvoRun run = runKalvo({"picks", folder, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A text file found in a folder is passed over in silence, unlike one named on the command
    // line further down.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testing::folderContents(folder), before);
    // The listing, the script and its answer go into dir and not into the event folder, which the
    // script reads in full.
    const std::string listing = dir.file("picks.json");
    { std::ofstream(listing) << run.out; }
    const std::string script = dir.file("oracle.py");
    { std::ofstream(script) << kPickOracle; }
    const std::string answer = dir.file("answer.txt");
    // Status 0 says only that the script ran to its end. It prints any difference instead of
    // failing, so the verdict is compared separately.
    ASSERT_EQ(std::system(
                  ("python3 '" + script + "' '" + folder + "' '" + listing + "' > '" + answer + "'")
                      .c_str()),
              0);
    std::ifstream in(answer);
    // The extra parentheses keep this line from being parsed as a function declaration.
    std::string verdict((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(verdict, "same\n");
    // 4 of seism.sac, 3 of A, 2 of b.
    EXPECT_EQ(testing::parseJson(run.out).count("[8].field"), 1u) << run.out;
    // With [8] present and [9] absent there are exactly nine rows.
    EXPECT_EQ(testing::parseJson(run.out).count("[9].field"), 0u) << run.out;

    // The columns hold the same rows under a heading.
    const KalvoRun columns = runKalvo({"picks", folder});
    EXPECT_EQ(columns.status, 0) << columns.err;
    const std::vector<std::string> lines = linesOf(columns.out);
    // One heading and nine rows.
    ASSERT_EQ(lines.size(), 10u) << columns.out;
    EXPECT_EQ(lines[0].substr(0, 4), "PATH");
    // Two folders make one table: the second one's rows follow the first one's.
    const KalvoRun twice = runKalvo({"picks", folder, folder, "--json"});
    EXPECT_EQ(twice.status, 0) << twice.err;
    // Two passes of nine rows end at index 17, and the second pass begins at index 9 with A.SAC
    // again.
    EXPECT_EQ(testing::parseJson(twice.out).count("[17].field"), 1u);
    EXPECT_EQ(testing::parseJson(twice.out)["[9].path"], "str:" + file("A.SAC"));
    // Files list as their folder does, beside folders, in the order given; a file that is
    // not SAC is one error line and the others are still listed.
    const KalvoRun files =
        runKalvo({"picks", file("b.sac"), file("notes.txt"), folder, file("A.SAC"), "--json"});
    EXPECT_EQ(files.status, 1);
    EXPECT_EQ(linesOf(files.err).size(), 1u) << files.err;
    EXPECT_NE(files.err.find("notes.txt"), std::string::npos) << files.err;
    const auto picked = testing::parseJson(files.out);
    const auto listed = testing::parseJson(run.out);
    // 2 of b, 9 of the folder (3 of A, 2 of b, 4 of seism.sac), 3 of A.
    EXPECT_EQ(picked.count("[13].field"), 1u) << files.out;
    EXPECT_EQ(picked.count("[14].field"), 0u) << files.out;
    // In the folder's listing, rows 0 to 2 are A.SAC, 3 and 4 b.sac, 5 to 8 seism.sac. In the
    // mixed listing b.sac takes 0 and 1, the folder 2 to 10 and A.SAC 11 to 13, so the checks
    // compare the first and last row of each part.
    for (const std::string key : {"path", "station", "channel", "field", "label", "time"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(picked.at("[0]." + key), listed.at("[3]." + key));  // b.sac first
        EXPECT_EQ(picked.at("[1]." + key), listed.at("[4]." + key));
        EXPECT_EQ(picked.at("[2]." + key), listed.at("[0]." + key));  // then the folder
        EXPECT_EQ(picked.at("[10]." + key), listed.at("[8]." + key));
        EXPECT_EQ(picked.at("[11]." + key), listed.at("[0]." + key));  // then A.SAC
        EXPECT_EQ(picked.at("[13]." + key), listed.at("[2]." + key));
    }
    // When the only path given does not exist the status is 2, not the 1 of a listing with some
    // files left out.
    EXPECT_EQ(runKalvo({"picks", file("missing.SAC")}).status, 2);

    std::istringstream words(lines[2]);
    std::vector<std::string> cells{std::istream_iterator<std::string>(words), {}};
    EXPECT_EQ(cells, (std::vector<std::string>{file("A.SAC"), "KV", "STA", "00", "BHZ", "a", "P",
                                               "2020-04-09T12:05:38.500", "1.25"}));
}

TEST_F(PicksCommandTest, SetSavesEachFileAndGoesOnPastOnesThatFail) {
    withoutMarkers().write(file("A.SAC"));
    withoutMarkers("STB", "BHN").write(file("B.SAC"));
    withoutMarkers("STC", "BHE").write(file("C.SAC"));
    ::chmod(file("B.SAC").c_str(), 0444);
    // B.SAC is read-only by now, so saving it is expected to fail; these bytes show later that the
    // attempt left it as it was.
    const auto protectedBytes = readAll(file("B.SAC"));
    const auto original = readAll(file("A.SAC"));

    // 12:05:38.345 is 1.345 s after the reference time 12:05:37.
    const KalvoRun run =
        runKalvo({"picks", file("A.SAC"), file("B.SAC"), file("missing.SAC"), file("C.SAC"),
                  "--set", "A=0.5", "ka=P", "t1=2020-04-09T12:05:38.345", "kt1=T1"});
    EXPECT_EQ(run.status, 1);
    // Times are reported before labels, whatever the order of the assignments, and the field name
    // A is accepted for a. Labels are shown padded to eight characters. A file that fails adds
    // nothing here, so C.SAC follows A.SAC directly.
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{"a: NO VALUE -> 0.5", "t1: NO VALUE -> 1.345",
                                        "ka: NO VALUE -> P       ", "kt1: NO VALUE -> T1      ",
                                        "saved " + file("A.SAC"), "a: NO VALUE -> 0.5",
                                        "t1: NO VALUE -> 1.345", "ka: NO VALUE -> P       ",
                                        "kt1: NO VALUE -> T1      ", "saved " + file("C.SAC")}))
        << run.out;
    // Errors come in the order the files were given.
    const std::vector<std::string> errors = run.errLines();
    ASSERT_EQ(errors.size(), 2u) << run.err;
    EXPECT_TRUE(testing::startsWith(errors[0], "kalvo: SavePicks ")) << errors[0];
    EXPECT_NE(errors[0].find("B.SAC"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], "kalvo: SavePicks " + file("missing.SAC") + ": no such file");
    EXPECT_EQ(readAll(file("B.SAC")), protectedBytes);
    EXPECT_EQ(log.messages().size(), 2u);

    // Only the marker bytes changed, and an empty value undefines both again.
    std::vector<unsigned char> saved = readAll(file("A.SAC"));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // Times are 4-byte reals: a is number 8, at byte 32, and t1 number 11, at byte 44. Labels
        // take 8 bytes: ka starts at 480 and kt1 at 496.
        const bool marker = (i >= 32 && i < 36) || (i >= 44 && i < 48) || (i >= 480 && i < 488) ||
                            (i >= 496 && i < 504);
        if (!marker) {
            EXPECT_EQ(saved[i], original[i]) << "byte " << i;
        }
    }
    // NO VALUE, the words shown for an undefined field, undefines a label just as an empty value
    // does.
    const KalvoRun undo =
        runKalvo({"picks", file("A.SAC"), "--set", "a=", "ka=NO VALUE", "t1=", "kt1="});
    EXPECT_EQ(undo.status, 0) << undo.err;
    // Equality with the first bytes shows that undefined fields are stored in the same form they
    // had before, padding included.
    EXPECT_EQ(readAll(file("A.SAC")), original);
}

}  // namespace
}  // namespace kalvo
