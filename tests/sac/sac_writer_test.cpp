#include "sac/sac_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::readAll;
using testing::TempDir;

struct Recording {
    SacHeader header;
    std::vector<float> values;
};

/// Header and values as they stand in a little-endian file, without any reader's corrections.
Recording readRaw(const std::string& path) {
    BinaryFile file = BinaryFile::openRead(path);
    Recording r;
    r.header = file.readHeader();
    r.values.resize(static_cast<std::size_t>(sacValueCount(r.header.npts, r.header.iftype)));
    file.readSamples(kFirstSamplePosition, r.values);
    return r;
}

// Files written by other programs, read field by field and written again, give their bytes
// back: every field at its position, every value in its order.
TEST(WriteSacFile, RealFilesComeBackByteForByte) {
    struct Source {
        fs::path folder;
        const char* name;
    };
    const Source sources[] = {
        {testing::sacDataDir(), "test.sac"},
        {testing::sacDataDir(), "seism.sac"},
        {testing::sacDataDir(), "non_ascii.sac"},
        {testing::sacDataDir(), "null_terminated.sac"},
        {testing::sacDataDir(), "test_encode.sac"},
        {testing::sacDataDir(), "LMOW.BHE.SAC"},
        {testing::sacDataDir(), "dis.G.SCZ.__.BHE_short"},
        {testing::realDataDir(), "BW.BGLD..EHE.D.2007.365.235959.SAC"},
        {testing::realDataDir(), "BW.BGLD..EHE.D.2008.001.000018.SAC"},
    };
    TempDir dir;
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        if (!testing::copyFixtures(source.folder, {source.name}, dir.path()))
            continue;
        const std::string original = dir.file(source.name);
        const Recording r = readRaw(original);
        const std::string written = dir.file("written.sac");
        writeSacFile(written, r.header, r.values, ByteOrder::Little);
        EXPECT_EQ(readAll(written), readAll(original));
        EXPECT_EQ(encodeSacFile(r.header, r.values, ByteOrder::Little).size(),
                  fs::file_size(original));
    }
}

TEST(WriteSacFile, BigEndianIsTheSwappedTwin) {
    TempDir dir;
    ASSERT_TRUE(
        testing::copyFixtures(testing::sacDataDir(), {"test.sac", "test.sac.swap"}, dir.path()));
    Recording r = readRaw(dir.file("test.sac"));
    // The twin as distributed differs in depmen only.
    r.header.depmen = std::bit_cast<float>(0x33bbfd54u);
    const std::string big = dir.file("big.sac");
    writeSacFile(big, r.header, r.values, ByteOrder::Big);
    const auto twin = readAll(dir.file("test.sac.swap"));
    const auto written = readAll(big);
    ASSERT_EQ(written.size(), twin.size());
    for (std::size_t i = 0; i < twin.size(); ++i)
        ASSERT_EQ(written[i], twin[i]) << "offset " << i;
    EXPECT_EQ(classifySacFile(big, testing::errorLog()), kMotorola);
}

TEST(WriteSacFile, ReplacesALongerFileWhole) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    SacHeader h;
    h.npts = 100;
    writeSacFile(path, h, std::vector<float>(100, 7.0f), ByteOrder::Little);
    h.npts = 2;
    writeSacFile(path, h, std::vector<float>{1.0f, 2.0f}, ByteOrder::Big);
    EXPECT_EQ(readAll(path), [&] {
        const auto bytes = encodeSacFile(h, std::vector<float>{1.0f, 2.0f}, ByteOrder::Big);
        return std::vector<unsigned char>(
            reinterpret_cast<const unsigned char*>(bytes.data()),
            reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
    }());
}

TEST(WriteSacFile, FailuresNameTheFile) {
    TempDir dir;
    const std::string inMissingFolder = dir.file("no/such/folder/x.sac");
    try {
        writeSacFile(inMissingFolder, SacHeader{}, {}, ByteOrder::Little);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), inMissingFolder);
        EXPECT_NE(std::string(e.what()).find(inMissingFolder), std::string::npos) << e.what();
    }

    const std::string missing = dir.file("missing.sac");
    EXPECT_THROW(writeSacHeader(missing, SacHeader{}, ByteOrder::Little), FileError);
    EXPECT_FALSE(fs::exists(missing)) << "the header-only mode creates nothing";
}

// Header only: the first 632 bytes change to the new header in the file's order; the values
// behind them stay as they were, even when the new count disagrees.
TEST(WriteSacHeader, RewritesTheHeaderAndNothingElse) {
    TempDir dir;
    ASSERT_TRUE(testing::copyFixtures(testing::sacDataDir(), {"test.sac"}, dir.path()));
    const std::string path = dir.file("test.sac");
    const auto before = readAll(path);
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        SCOPED_TRACE(order == ByteOrder::Big ? "big" : "little");
        Recording r = readRaw(dir.file("test.sac"));
        r.header.kstnm = SacText8("NEW");
        r.header.npts = 7;
        r.header.delta = 0.25f;
        const std::string copy = dir.file("copy.sac");
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        writeSacHeader(copy, r.header, order);
        const auto after = readAll(copy);
        const auto expected = encodeSacFile(r.header, {}, order);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            const unsigned char want =
                i < 632 ? static_cast<unsigned char>(expected[i]) : before[i];
            ASSERT_EQ(after[i], want) << "offset " << i;
        }
    }
}

}  // namespace
}  // namespace kalvo
