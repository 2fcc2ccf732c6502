#include "sac/sac_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <numeric>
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

std::vector<unsigned char> asUnsigned(const std::vector<std::byte>& bytes) {
    std::vector<unsigned char> out(bytes.size());
    std::transform(bytes.begin(), bytes.end(), out.begin(),
                   [](std::byte b) { return static_cast<unsigned char>(b); });
    return out;
}

// A file written in pieces (the header, then runs of values at their offsets, as numbers or
// as words already in the file's order) holds the bytes of the file written whole.
TEST(WriteSacValues, PiecesAtTheirOffsetsGiveTheWholeFile) {
    TempDir dir;
    SacHeader h = undefinedSacHeader();
    h.npts = 10;
    h.delta = 0.5f;
    std::vector<float> values(10);
    std::iota(values.begin(), values.end(), -3.25f);
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        SCOPED_TRACE(order == ByteOrder::Big ? "big" : "little");
        const std::vector<std::byte> whole = encodeSacFile(h, values, order);
        const std::string path = dir.file(order == ByteOrder::Big ? "big.sac" : "little.sac");
        {
            BinaryFile file = BinaryFile::openReadWrite(path);
            // Out of order: the values from 6 on first, then the header, then 0..2 and 3..5.
            writeSacValues(file, 6, std::span(values).subspan(6), order);
            writeSacHeader(file, h, order);
            writeSacValues(file, 0, std::span(values).first(3), order);
            writeSacWords(file, 3, std::span(whole).subspan(kSacHeaderBytes + 12, 12));
            file.close();
        }
        EXPECT_EQ(readAll(path), asUnsigned(whole));
        BinaryFile file = BinaryFile::openReadWrite(path);
        EXPECT_THROW(writeSacValues(file, -1, std::span(values).first(1), order),
                     std::out_of_range);
    }
}

// Header patches change the bytes of the fields named, or of the span that differs, and no
// other byte of the file: bytes on disk that differ from the header given stay as they are.
TEST(PatchSacHeader, OnlyThePatchedBytesChange) {
    TempDir dir;
    ASSERT_TRUE(testing::copyFixtures(testing::sacDataDir(), {"test.sac"}, dir.path()));
    const std::string path = dir.file("test.sac");
    const SacHeader onDisk = readRaw(path).header;
    // A byte of kevnm (449..464) changed behind the caller's back: no patch writes it.
    {
        BinaryFile file = BinaryFile::openReadWrite(path);
        file.writeText(450, "#", 1);
        file.close();
    }
    const auto before = readAll(path);
    const auto changedOffsets = [&] {
        const auto after = readAll(path);
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i])
                offsets.push_back(i);
        return offsets;
    };
    const auto range = [](std::size_t from, std::size_t to) {
        std::vector<std::size_t> r(to - from);
        std::iota(r.begin(), r.end(), from);
        return r;
    };

    SacHeader patched = onDisk;
    patched.nvhdr = 7;
    patched.kcmpnm = SacText8("XYZ");
    patched.b = 99.0f;  // not named: not written
    {
        BinaryFile file = BinaryFile::openForRewrite(path);
        patchSacFields(file, patched, {&SacHeader::nvhdr, &SacHeader::kcmpnm});
        file.close();
    }
    std::vector<std::size_t> expected = range(304, 305);  // the one byte of 7 that differs
    for (std::size_t i = 600; i < 608; ++i)
        if (before[i] != static_cast<unsigned char>(patched.kcmpnm[i - 600]))
            expected.push_back(i);
    EXPECT_EQ(changedOffsets(), expected);
    EXPECT_EQ(readRaw(path).header.kcmpnm, SacText8("XYZ"));

    const auto patchedOnce = readAll(path);
    SacHeader later = onDisk;
    later.t0 = 1.5f;            // 41..44
    later.kt1 = SacText8("S");  // 497..504
    BinaryFile file = BinaryFile::openForRewrite(path);
    EXPECT_TRUE(patchSacHeader(file, onDisk, later));
    EXPECT_FALSE(patchSacHeader(file, later, later));
    file.close();
    const auto after = readAll(path);
    // One write from the first to the last changed byte: kevnm's changed byte (offset 449)
    // lies inside it and takes the header's value again; outside it, the first patch's nvhdr
    // and kcmpnm (which `onDisk` does not hold) stay.
    ASSERT_EQ(after.size(), patchedOnce.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < 40 || i >= 504) {
            ASSERT_EQ(after[i], patchedOnce[i]) << "offset " << i;
        }
    }
    EXPECT_EQ(readRaw(path).header.t0, 1.5f);
    EXPECT_EQ(readRaw(path).header.kt1, SacText8("S"));
    EXPECT_EQ(readRaw(path).header.kevnm, onDisk.kevnm);
}

// A whole file written under a name replaces whatever regular file stood there, and only once
// it is complete; a link or a file nobody may write keeps its bytes.
TEST(WriteSacFile, RefusesLinksAndProtectedFiles) {
    TempDir dir;
    SacHeader h = undefinedSacHeader();
    h.npts = 2;
    const std::vector<float> values{1.0f, 2.0f};
    const std::string target = dir.file("target.sac");
    testing::writeAll(target, {'k', 'e', 'e', 'p'});
    const std::string link = dir.file("link.sac");
    fs::create_symlink(target, link);
    EXPECT_THROW(writeSacFile(link, h, values, ByteOrder::Little), FileError);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(target), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));

    ::chmod(target.c_str(), 0444);
    EXPECT_THROW(writeSacFile(target, h, values, ByteOrder::Little), FileError);
    EXPECT_EQ(readAll(target), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
    ::chmod(target.c_str(), 0644);
    writeSacFile(target, h, values, ByteOrder::Little);
    EXPECT_EQ(readAll(target), asUnsigned(encodeSacFile(h, values, ByteOrder::Little)));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename().string().rfind(".kalvo-", 0) != 0) << entry.path();
}

}  // namespace
}  // namespace kalvo
