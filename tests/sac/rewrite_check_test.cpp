/*
 * Checks mayRewriteInPlace, which decides whether a path may be overwritten where it stands and
 * gives a reason when it refuses. A table pairs a builder for one path with two expected verdicts,
 * because root passes permission checks that stop an ordinary user. One loop runs the table in the
 * current process or inside runUnprivileged, giving each entry a fresh temporary folder. A
 * separate test covers a file whose maker and user may differ, which the table cannot express
 * since its files are made by the user who asks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sac/file_layer.h"
#include "sac_bytes.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::SacBytes;
using testing::TempDir;
using testing::writeAll;

// A binary table of little-endian int32 records (year, day, hour, minute, second): its words at
// positions 281-293 pass the reference-time test, yet it is no SAC file.
std::vector<unsigned char> recordTable() {
    // Records are 20 bytes long, so record 14 starts at byte 280: position 281 holds 2019, 285
    // holds 114, 289 and 293 hold 14. Position 1 also holds the integer 2019, which as a float is
    // about 2.8e-42, hence the refusal over delta.
    std::vector<unsigned char> bytes;
    for (int record = 0; record < 100; ++record) {
        for (const int32_t v : {2019, 100 + record % 200, record % 24, record % 60, record % 60})
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * b)));
    }
    return bytes;
}

// One path to build and the verdicts on it. When a verdict is true, why is not compared, so it may
// stay empty.
struct Case {
    const char* name;
    std::function<void(const TempDir&, const std::string&)> make;
    bool allowedAsRoot;
    bool allowedUnprivileged;
    const char* why;  ///< part of the reason when refused
};

// The mode is set after the bytes are written, so that 0444 does not block the write and the umask
// does not alter the bits.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes, mode_t mode) {
    writeAll(path, bytes);
    chmod(path.c_str(), mode);
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"little-endian SAC",
         [](const TempDir&, const std::string& p) { writeFile(p, SacBytes().bytes(), 0644); }, true,
         true, ""},
        {"big-endian SAC",
         [](const TempDir&, const std::string& p) { writeFile(p, SacBytes().swapped(), 0644); },
         true, true, ""},
        {"one value more than declared",
         [](const TempDir&, const std::string& p) {
             // Four samples make 648 bytes while the count asks for 644: surplus bytes are no
             // reason to refuse.
             writeFile(p, SacBytes({1, 2, 3, 4}).integer(317, 3).bytes(), 0644);
         },
         true, true, ""},
        {"delta 200",
         [](const TempDir&, const std::string& p) {
             writeFile(p, SacBytes().real(1, 200.0f).bytes(), 0644);
         },
         true, true, ""},
        {"no write bit for anyone",
         [](const TempDir&, const std::string& p) { writeFile(p, SacBytes().bytes(), 0444); },
         false, false, "read-only"},
        // Root may write through the group bit; its owner may not.
        {"only the group may write",
         [](const TempDir&, const std::string& p) { writeFile(p, SacBytes().bytes(), 0464); }, true,
         false, "not writable by this user"},
        {"symbolic link to a writable SAC file",
         [](const TempDir& d, const std::string& p) {
             // The target is valid and writable by everyone, so the link itself is the only ground
             // for refusal.
             writeFile(d.file("target"), SacBytes().bytes(), 0666);
             fs::create_symlink(d.file("target"), p);
         },
         false, false, "symbolic link"},
        {"table of date records",
         [](const TempDir&, const std::string& p) { writeFile(p, recordTable(), 0644); }, false,
         false, "delta"},
        {"delta 0.00001",
         [](const TempDir&, const std::string& p) {
             // Positive yet refused, while the default 0.01 passes: the lower limit lies above
             // zero.
             writeFile(p, SacBytes().real(1, 0.00001f).bytes(), 0644);
         },
         false, false, "delta"},
        {"count 0",
         [](const TempDir&, const std::string& p) {
             // The empty vector is spelled out because SacBytes() would supply three samples.
             writeFile(p, SacBytes(std::vector<float>{}).bytes(), 0644);
         },
         false, false, "declares 0 values"},
        {"negative count, big-endian",
         [](const TempDir&, const std::string& p) {
             // Swapped last, so the count is stored big-endian. Read in the wrong order it would
             // be -67108865, not the -5 the reason must quote.
             writeFile(p, SacBytes().integer(317, -5).swapped(), 0644);
         },
         false, false, "declares -5 values"},
        {"count beyond the end",
         [](const TempDir&, const std::string& p) {
             // 632 + 2 * 4 = 640 bytes, where three values need 644.
             writeFile(p, SacBytes({1, 2}).integer(317, 3).bytes(), 0644);
         },
         false, false, "holds only 640 bytes"},
        {"spectral file holding one component",
         [](const TempDir&, const std::string& p) {
             // With iftype 2 the count of 3 is doubled to 6 values, but only three are stored.
             writeFile(p, SacBytes({1, 2, 3}).integer(341, 2).bytes(), 0644);
         },
         false, false, "declares 6 values"},
        {"shorter than a header",
         [](const TempDir&, const std::string& p) {
             // Position 317 survives the cut, so the count still looks valid and the length alone
             // decides.
             writeFile(p, SacBytes().resize(400).bytes(), 0644);
         },
         false, false, "shorter than a SAC header"},
        {"missing", [](const TempDir&, const std::string&) {}, false, false, "No such file"},
        {"folder", [](const TempDir&, const std::string& p) { fs::create_directory(p); }, false,
         false, "not a regular file"},
        {"named pipe", [](const TempDir&, const std::string& p) { mkfifo(p.c_str(), 0666); }, false,
         false, "not a regular file"},
    };
    return all;
}

void checkAll(bool unprivileged) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("file");
        c.make(dir, path);
        const bool expected = unprivileged ? c.allowedUnprivileged : c.allowedAsRoot;
        // A refusal that leaves the text alone fails below, since "untouched" contains none of the
        // expected reasons.
        std::string why = "untouched";
        EXPECT_EQ(mayRewriteInPlace(path, &why), expected) << why;
        if (!expected) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
        // The reason is optional, and asking again about the same path must give the same verdict.
        EXPECT_EQ(mayRewriteInPlace(path, nullptr), expected);
    }
}

TEST(MayRewriteInPlace, WhatTheUserProtectsAndWhatIsNoSacFile) {
    if (geteuid() == 0)
        checkAll(false);
    // The same files made by an unprivileged user (or by this one, when it is not root).
    EXPECT_TRUE(testing::runUnprivileged([] { checkAll(true); }));
}

TEST(MayRewriteInPlace, AFileOfAnotherUser) {
    TempDir dir;
    // Opened to everyone so that a process without root's rights can reach the file inside.
    fs::permissions(dir.path(), fs::perms::all);
    const std::string path = dir.file("theirs.sac");
    writeFile(path, SacBytes().bytes(), 0644);
    // Taken before the switch of user, because geteuid() inside the lambda could give another
    // answer.
    const bool madeByRoot = geteuid() == 0;
    EXPECT_TRUE(mayRewriteInPlace(path, nullptr));
    EXPECT_TRUE(testing::runUnprivileged([&] {
        std::string why;
        // Not writable by nobody when root made it; the maker's own file otherwise.
        EXPECT_EQ(mayRewriteInPlace(path, &why), !madeByRoot) << why;
    }));
}

}  // namespace
}  // namespace kalvo
