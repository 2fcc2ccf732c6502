// The subcommands on folders of miniSEED files beside SAC files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_fixtures.h"
#include "mseed/mseed_reader.h"
#include "sac/sac_header.h"
#include "support/independent_reader.h"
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

/// The files of `folder` whose names end in `suffix` (folders of outputs).
fs::path outputFolder(const std::string& folder, const std::string& suffix) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.size() == 12 + suffix.size() && name.substr(12) == suffix)
            return entry.path();
    }
    return {};
}

/// A header with depmin, depmax and depmen undefined: mseed2sac writes no statistics.
SacHeader withoutStatistics(const std::vector<unsigned char>& bytes) {
    std::array<std::byte, kSacHeaderBytes> raw{};
    std::memcpy(raw.data(), bytes.data(), raw.size());
    SacHeader h = decodeSacHeader(raw);
    h.depmin = h.depmax = h.depmen = kUndefinedReal;
    return h;
}

// --to sac writes what mseed2sac writes for the same files in the same order, name for name
// ("-1", "-2" for a name taken), header field for field and sample for sample, plus the
// statistics; no miniSEED file changes.
TEST_F(MseedCliTest, ToSacWritesWhatMseed2sacWrites) {
    if (!testing::mseed2sacAvailable())
        GTEST_SKIP() << "mseed2sac is not installed";
    const fs::path folder = dir.path() / "all";
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(testing::mseedDataDir()))
        if (entry.path().filename() != "MANIFEST.md")
            names.push_back(entry.path().filename().string());
    // The folder's file order: by name, letters of either case alike.
    std::sort(names.begin(), names.end(), [](std::string a, std::string b) {
        for (auto* s : {&a, &b})
            for (char& c : *s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return a < b;
    });
    testing::copyFixtures(testing::mseedDataDir(), names, folder);
    const auto before = testing::folderContents(folder.string());

    const KalvoRun run = runKalvo({"convert", folder.string(), "--to", "sac"});
    EXPECT_EQ(run.status, 1) << run.err;  // the text records and the broken files say why
    const fs::path ours = outputFolder(folder.string(), "sac");
    ASSERT_FALSE(ours.empty()) << run.out << run.err;
    // The earliest start, 1970-01-01 00:00:00 (the NaN file), names the folder.
    EXPECT_EQ(ours.filename(), "197001010000sac");

    TempDir theirsDir;
    std::vector<fs::path> inputs;
    for (const std::string& name : names)
        inputs.push_back(testing::mseedDataDir() / name);
    const std::vector<fs::path> theirs = testing::mseed2sac(inputs, theirsDir.path());
    ASSERT_EQ(testing::entriesOf(ours).size(), theirs.size());
    EXPECT_EQ(linesOf(run.out).size(), theirs.size());
    for (const fs::path& their : theirs) {
        SCOPED_TRACE(their.filename().string());
        const fs::path our = ours / their.filename();
        ASSERT_TRUE(fs::exists(our));
        const std::vector<unsigned char> a = testing::readAll(our);
        const std::vector<unsigned char> b = testing::readAll(their);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(withoutStatistics(a), withoutStatistics(b));
        EXPECT_TRUE(std::equal(a.begin() + kSacHeaderBytes, a.end(), b.begin() + kSacHeaderBytes));
        // The statistics of the samples (NaN samples make them NaN).
        const SacHeader h = decodeSacHeader(std::span<const std::byte, kSacHeaderBytes>(
            reinterpret_cast<const std::byte*>(a.data()), kSacHeaderBytes));
        std::vector<float> values(static_cast<std::size_t>(h.npts));
        std::memcpy(values.data(), a.data() + kSacHeaderBytes, 4 * values.size());
        if (std::none_of(values.begin(), values.end(), [](float v) { return std::isnan(v); })) {
            EXPECT_EQ(h.depmin, *std::min_element(values.begin(), values.end()));
            EXPECT_EQ(h.depmax, *std::max_element(values.begin(), values.end()));
            double sum = 0;
            for (float v : values)
                sum += v;
            EXPECT_NEAR(h.depmen, sum / values.size(), 1e-4 * (1 + std::abs(sum / values.size())));
        }
    }
    auto after = testing::folderContents(folder.string());
    std::erase_if(after,
                  [](const auto& entry) { return entry.first.rfind("197001010000sac", 0) == 0; });
    EXPECT_EQ(after, before);
}

// --to mseed: SAC and miniSEED traces become miniSEED that mseed2sac reads back with the same
// codes, start and samples; Steim-2 refuses samples that are not integers with one line.
TEST_F(MseedCliTest, ToMseedIsReadBackByMseed2sac) {
    if (!testing::mseed2sacAvailable())
        GTEST_SKIP() << "mseed2sac is not installed";
    const fs::path folder = dir.path() / "event";
    fs::create_directories(folder);
    testing::copyFixtures(testing::mseedDataDir(), {"1T_MONN_00_EDH.mseed"}, folder);
    TinySac whole;
    whole.header.knetwk = SacText8("KV");
    whole.header.khole = SacText8("10");
    whole.header.nzmsec = 250;
    whole.samples = {-3.0f, 0.0f, 70000.0f, -2000000.0f, 5.0f};
    whole.header.npts = 5;
    whole.write((folder / "A.SAC").string());
    TinySac fraction;
    fraction.station("FRAC", "BHN");
    fraction.samples = {0.5f, 1.0f, 2.0f};
    fraction.write((folder / "B.SAC").string());

    for (const std::string encoding : {"steim2", "int32", "float32"}) {
        SCOPED_TRACE(encoding);
        const KalvoRun run = runKalvo({"convert", folder.string(), "--to", "mseed", "--encoding",
                                       encoding, "--record-length", "512"});
        const fs::path out = outputFolder(folder.string(), "mseed");
        ASSERT_FALSE(out.empty()) << run.err;
        const bool integersOnly = encoding != "float32";
        EXPECT_EQ(run.status, integersOnly ? 1 : 0) << run.err;
        EXPECT_EQ(run.errLines().size(), integersOnly ? 1u : 0u) << run.err;
        if (integersOnly) {
            EXPECT_NE(run.err.find("Convert \"" + folder.string() + "/B.SAC\""), std::string::npos)
                << run.err;
        }
        EXPECT_EQ(linesOf(run.out).size(), integersOnly ? 2u : 3u) << run.out;

        const fs::path a = out / "KV.STA.10.BHZ.2020.100.120537.mseed";
        ASSERT_TRUE(fs::exists(a)) << run.out;
        EXPECT_EQ(fs::file_size(a) % 512, 0u);
        TempDir back;
        const std::vector<fs::path> sac = testing::mseed2sac(a, back.path());
        ASSERT_EQ(sac.size(), 1u);
        EXPECT_EQ(sac[0].filename(), "KV.STA.10.BHZ.D.2020.100.120537.SAC");
        const std::vector<unsigned char> bytes = testing::readAll(sac[0]);
        const SacHeader h = withoutStatistics(bytes);
        EXPECT_EQ(h.nzmsec, 250);
        EXPECT_EQ(h.b, 0.0f);
        EXPECT_EQ(h.delta, 0.01f);
        std::vector<float> values(static_cast<std::size_t>(h.npts));
        std::memcpy(values.data(), bytes.data() + kSacHeaderBytes, 4 * values.size());
        EXPECT_EQ(values, whole.samples);

        // The miniSEED trace round trip: mseed2sac of ours equals mseed2sac of the original.
        const fs::path monn = out / "1T.MONN.00.EDH.2019.091.184300.mseed";
        ASSERT_TRUE(fs::exists(monn));
        TempDir mine, original;
        const auto ourSac = testing::mseed2sac(monn, mine.path());
        const auto theirSac =
            testing::mseed2sac(testing::mseedDataDir() / "1T_MONN_00_EDH.mseed", original.path());
        ASSERT_EQ(ourSac.size(), 1u);
        ASSERT_EQ(theirSac.size(), 1u);
        const auto x = testing::readAll(ourSac[0]);
        const auto y = testing::readAll(theirSac[0]);
        ASSERT_EQ(x.size(), y.size());
        EXPECT_TRUE(std::equal(x.begin() + kSacHeaderBytes, x.end(), y.begin() + kSacHeaderBytes));
        SacHeader hx = withoutStatistics(x), hy = withoutStatistics(y);
        EXPECT_EQ(hx.b, hy.b);
        EXPECT_EQ(hx.nzmsec, hy.nzmsec);
        EXPECT_EQ(hx.npts, hy.npts);
        fs::remove_all(out);
    }
}

/// The samples of a SAC file in either byte order (npts values behind the header).
std::vector<float> sacSamples(const fs::path& file, bool bigEndian) {
    std::vector<unsigned char> bytes = testing::readAll(file);
    if (bigEndian)
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                         bytes.begin() + static_cast<std::ptrdiff_t>(i + 4));
    std::vector<float> values((bytes.size() - kSacHeaderBytes) / 4);
    std::memcpy(values.data(), bytes.data() + kSacHeaderBytes, 4 * values.size());
    return values;
}

// The tools take miniSEED traces as they take SAC files: the cut writes a SAC file of the
// range from the samples in memory, the text export and the big-endian copy get one file for
// each trace of a file (named after its codes and start), and no miniSEED file changes a byte.
TEST_F(MseedCliTest, ToolsWorkOnMiniSeedTraces) {
    if (!testing::mseed2sacAvailable())
        GTEST_SKIP() << "mseed2sac is not installed";
    const std::string folder = mixedFolder();
    const auto before = testing::folderContents(folder);
    TempDir theirs;
    const std::vector<fs::path> reference =
        testing::mseed2sac(fs::path(folder) / "b_station", theirs.path());
    ASSERT_EQ(reference.size(), 2u);
    const std::vector<float> ehe = sacSamples(reference[0], false);
    ASSERT_EQ(ehe.size(), 386u);

    // Samples 100 .. 200 of BW.UH3..EHE (start 00:00:00.279999, 200 Hz).
    const KalvoRun cut = runKalvo({"cut", folder, "--start", "2010-06-20T00:00:00.779999", "--end",
                                   "2010-06-20T00:00:01.279999", "--only", "UH3.EHE"});
    // The file of text records is left out with its one line; nothing else is said.
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.errLines().size(), 1u) << cut.err;
    const fs::path piece =
        fs::path(folder) / "cut01" / "BW.UH3..EHE.2010.171.000000.20100620000000";
    ASSERT_TRUE(fs::exists(piece)) << cut.out << cut.err;
    const std::vector<float> cutSamples = sacSamples(piece, false);
    EXPECT_EQ(cutSamples, std::vector<float>(ehe.begin() + 100, ehe.begin() + 201));

    const KalvoRun text = runKalvo({"convert", folder, "--to", "text"});
    EXPECT_EQ(text.status, 1) << text.err;  // the file of text records says why
    const fs::path txt = outputFolder(folder, "txt");
    ASSERT_FALSE(txt.empty());
    EXPECT_EQ(testing::entriesOf(txt),
              (std::set<std::string>{"A.SAC.txt", "BW.UH3..EHE.2010.171.000000.txt",
                                     "BW.UH3..EHZ.2010.171.000000.txt",
                                     "1T.MONN.00.EDH.2019.091.184300.txt"}));

    const KalvoRun big = runKalvo({"convert", folder, "--to", "big-endian"});
    const fs::path ux = outputFolder(folder, "ux");
    ASSERT_FALSE(ux.empty()) << big.err;
    EXPECT_EQ(sacSamples(ux / "BW.UH3..EHE.2010.171.000000.ux", true), ehe);
    EXPECT_EQ(
        runKalvo({"convert", folder, "--to", "big-endian", "--overwrite", "--only", "UH3"}).status,
        1);

    // Every miniSEED file keeps every byte (browsing converts only the big-endian SAC file).
    const auto after = testing::folderContents(folder);
    for (const char* name : {"b_station", "c.dat", "d_text.mseed", "e.mseed"})
        EXPECT_EQ(after.at(name), before.at(name)) << name;
}

// Options that make no sense are refused before anything is read.
TEST_F(MseedCliTest, ConvertRefusesWrongOptions) {
    const std::string folder = mixedFolder();
    const auto before = testing::folderContents(folder);
    const std::vector<std::vector<std::string>> cases = {
        {"--to", "mseed", "--encoding", "steim1"},
        {"--to", "mseed", "--record-length", "1000"},
        {"--to", "mseed", "--record-length", "131072"},
        {"--to", "sac", "--encoding", "steim2"},
        {"--to", "text", "--record-length", "512"},
        {"--to", "sac", "--overwrite"},
        {"--to", "mseed", "--highpass", "1"},
    };
    for (const auto& options : cases) {
        std::vector<std::string> arguments = {"convert", folder};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const KalvoRun run = runKalvo(arguments);
        EXPECT_EQ(run.status, 2) << options[1] << " " << options.back() << ": " << run.err;
    }
    EXPECT_EQ(testing::folderContents(folder), before);
}

}  // namespace
}  // namespace kalvo
