#include "tools/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::readAll;
using testing::TempDir;
using testing::writeAll;

void fill(const std::string& path, const std::vector<unsigned char>& bytes) {
    BinaryFile out = BinaryFile::openReadWrite(path);
    out.writeBytes(1, std::as_bytes(std::span(bytes)));
    out.close();
}

TEST(WriteOutputFile, AFailureAfterTheBytesAreWrittenLeavesWhatWasThere) {
    TempDir dir;
    const std::string path = dir.file("OUT");
    const std::vector<unsigned char> old(100, 0x11);
    const std::vector<unsigned char> fresh(40, 0x22);
    auto failing = [&](const std::string& target) {
        fill(target, fresh);
        throw std::runtime_error("disk full");
    };

    // No file before: none after, not even a part of one.
    EXPECT_THROW(writeOutputFile(path, failing, 40), std::runtime_error);
    EXPECT_TRUE(entriesOf(dir.path()).empty());

    // An older file: its bytes stay, and no temporary file is left beside it.
    writeAll(path, old);
    EXPECT_THROW(writeOutputFile(path, failing, 40), std::runtime_error);
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"OUT"});
}

TEST(WriteOutputFile, WritesOverFromTheStartOrReplacesWhole) {
    TempDir dir;
    const std::string path = dir.file("OUT");
    const std::vector<unsigned char> fresh(40, 0x22);
    auto writer = [&](const std::string& target) { fill(target, fresh); };

    writeOutputFile(path, writer, 40);
    EXPECT_EQ(readAll(path), fresh);

    // Written over a longer file: its bytes behind the new ones stay.
    writeAll(path, std::vector<unsigned char>(100, 0x11));
    writeOutputFile(path, writer, 40);
    std::vector<unsigned char> kept = fresh;
    kept.resize(100, 0x11);
    EXPECT_EQ(readAll(path), kept);

    // Without a length the file is replaced whole.
    writeAll(path, std::vector<unsigned char>(100, 0x11));
    writeOutputFile(path, writer);
    EXPECT_EQ(readAll(path), fresh);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"OUT"});
}

}  // namespace
}  // namespace kalvo
