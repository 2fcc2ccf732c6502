/*
 * Checks the two ways of reading a SAC file: the whole file with its samples, and just the station
 * and component names. Most cases build a file with SacBytes in a temporary folder, change single
 * fields by their 1-based position, read it, and then compare the result, the log and the bytes
 * left on disk. The disk comparison matters because both readers may write corrections back. The
 * whole-file reader logs its failures and returns an empty string, keeping its return text for a
 * path that ends in a slash, while the name reader throws. A LogCapture has to exist before the
 * read whose messages it collects.
 */
#include "sac/sac_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac_bytes.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::readAll;
using testing::realAt;
using testing::SacBytes;
using testing::TempDir;
using testing::textAt;
using testing::writeAll;

// Bundles what one read leaves behind, so that a test can check header, samples and log together.
struct ReadResult {
    SacHeader header;
    SampleArray samples;
    std::vector<std::string> messages;
};

// Reads with buffers that hold another file's data beforehand.
ReadResult readFile(const std::string& path, bool removeGaps = false) {
    LogCapture log;
    ReadResult r;
    // These stale values make it visible when a failing read leaves its output arguments untouched
    // instead of resetting them.
    r.header.npts = 999;
    r.header.kstnm = SacText8("OLDFILE");
    r.samples = SampleArray::fromValues(std::vector<float>{9, 9, 9});
    // The returned text is empty on logged failures as well, so this holds for the malformed and
    // missing files too; those tests look at the messages.
    EXPECT_EQ(readWholeSacFile(path, r.header, r.samples, removeGaps, testing::errorLog()), "");
    r.messages = log.messages();
    return r;
}

// Copies the samples into a vector, which can be compared and printed by the test framework.
std::vector<float> valuesOf(const SampleArray& a) {
    return {a.values().begin(), a.values().end()};
}

TEST(ReadWholeSacFile, ReadsHeaderAndSamples) {
    TempDir dir;
    const std::string path = dir.file("a.sac");
    // The gap value is an ordinary sample unless gap removal is asked for, so it must come back as
    // it is.
    SacBytes file({1.0f, -2.5f, 3.0f, kGapValue});
    file.real(225, 3.5f).text(449, "FUNCGEN: SINE", 16);
    writeAll(path, file.bytes());

    const ReadResult r = readFile(path);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.header.npts, 4);
    EXPECT_EQ(r.header.kstnm.str(), "STA     ");
    EXPECT_EQ(r.header.kevnm.str(), "FUNCGEN: SINE   ");
    EXPECT_EQ(r.header.depmen, 3.5f);
    EXPECT_EQ(valuesOf(r.samples), (std::vector<float>{1.0f, -2.5f, 3.0f, kGapValue}));
    // A file that needs no correction must not change by being read.
    EXPECT_EQ(readAll(path), file.bytes());
}

TEST(ReadWholeSacFile, GapFillingUsesTheHeaderMean) {
    TempDir dir;
    const std::string path = dir.file("gaps.sac");
    // The fill value is the header's depmen at position 225, here 3.5, and not a mean worked out
    // from the samples. The sample -12345.5 is no gap and must survive both reads.
    writeAll(path, SacBytes({1.0f, kGapValue, 2.0f, -12345.5f}).real(225, 3.5f).bytes());
    EXPECT_EQ(valuesOf(readFile(path, true).samples),
              (std::vector<float>{1.0f, 3.5f, 2.0f, -12345.5f}));
    EXPECT_EQ(valuesOf(readFile(path, false).samples),
              (std::vector<float>{1.0f, kGapValue, 2.0f, -12345.5f}));
}

// What an observer of the read was given: the parts, in the order of the calls.
struct SeenParts {
    std::vector<std::span<const float>> parts;
    std::vector<float> values;
    // The returned function holds a pointer to this object, which therefore must stay in place
    // until the read is over.
    std::function<void(std::span<const float>)> observer() {
        return [this](std::span<const float> part) {
            parts.push_back(part);
            values.insert(values.end(), part.begin(), part.end());
        };
    }
};

/// The observer sees every sample once, in order, in parts that follow each other in the
/// array, after the gaps of each part were filled (a run of gaps here straddles the first
/// part boundary).
TEST(ReadWholeSacFile, ObserverSeesEveryPartAfterGapFilling) {
    TempDir dir;
    const std::string path = dir.file("long.sac");
    // Two full blocks of 65536 samples and a remainder of 1000, 132072 in all, so the read has to
    // go through several parts.
    std::vector<float> values(2 * 65536 + 1000);
    // Whole numbers from -500 to 499, so that none can be mistaken for the fill value 7.5.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 1000) - 500.0f;
    // Gaps at indices 65533 to 65538, three on each side of the boundary at 65536. The last sample
    // is a gap too, which covers the end of the short final part.
    for (size_t i = 65536 - 3; i < 65536 + 3; ++i)
        values[i] = kGapValue;
    values.back() = kGapValue;
    writeAll(path, SacBytes(values).real(225, 7.5f).bytes());

    for (const bool removeGaps : {true, false}) {
        SCOPED_TRACE(removeGaps);
        LogCapture log;
        SacHeader header;
        SampleArray samples;
        SeenParts seen;
        EXPECT_EQ(readWholeSacFile(path, header, samples, removeGaps, testing::errorLog(),
                                   seen.observer()),
                  "");
        EXPECT_TRUE(log.lines().empty());
        ASSERT_EQ(samples.size(), static_cast<int32_t>(values.size()));
        // The copies were taken during the calls, so equality with the final array shows that no
        // sample changed after the observer had seen it.
        EXPECT_EQ(seen.values, valuesOf(samples));
        // With a single part there would be no boundary to test.
        ASSERT_GE(seen.parts.size(), 2u);
        const float* next = samples.values().data();
        for (const auto& part : seen.parts) {
            EXPECT_EQ(part.data(), next);  // the parts are the array itself, in order
            next += part.size();
        }
        // Looks at what the observer was given, not at the final array: gaps filled only after the
        // call would be found here.
        const bool anyGap =
            std::find(seen.values.begin(), seen.values.end(), kGapValue) != seen.values.end();
        EXPECT_EQ(anyGap, !removeGaps);
        if (removeGaps) {
            EXPECT_EQ(seen.values[65536 - 1], 7.5f);
            EXPECT_EQ(seen.values[65536], 7.5f);
            EXPECT_EQ(seen.values.back(), 7.5f);
        }
    }
}

/// A read that fails before the samples gives the observer nothing; one that fails in the
/// middle (here the observer itself) leaves it what it was given and no samples.
TEST(ReadWholeSacFile, ObserverOnFailures) {
    TempDir dir;
    const std::string shortFile = dir.file("short.sac");
    // Position 317 is npts: the header promises 10 values while 3 follow, so the read has to fail
    // before the first part.
    writeAll(shortFile, SacBytes({1, 2, 3}).integer(317, 10).bytes());
    const std::string noFile = dir.file("missing.sac");
    for (const std::string& path : {shortFile, noFile, dir.path().string() + "/"}) {
        SCOPED_TRACE(path);
        LogCapture log;
        SacHeader header;
        SampleArray samples;
        SeenParts seen;
        // The path ending in "/" gives its message and reads nothing.
        const std::string notice =
            readWholeSacFile(path, header, samples, true, testing::errorLog(), seen.observer());
        // Only the path ending in a slash returns a text. The short and the missing file return an
        // empty one.
        EXPECT_EQ(notice.empty(), path.back() != '/') << notice;
        EXPECT_TRUE(seen.parts.empty());
        EXPECT_TRUE(samples.empty());
    }

    const std::string longFile = dir.file("long.sac");
    writeAll(longFile, SacBytes(std::vector<float>(3 * 65536, 4.0f)).bytes());
    LogCapture log;
    SacHeader header;
    // The array holds an old value, so finding it empty afterwards shows that the failed read
    // cleared it.
    SampleArray samples = SampleArray::fromValues(std::vector<float>{9});
    int calls = 0;
    // The exception thrown on the second of the parts does not reach the caller. The read stops
    // there, logs the exception's text behind its own prefix and gives up the samples already
    // read.
    EXPECT_EQ(readWholeSacFile(longFile, header, samples, false, testing::errorLog(),
                               [&calls](std::span<const float>) {
                                   if (++calls == 2)
                                       throw std::runtime_error("observer gave up");
                               }),
              "");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(samples.empty());
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ReadFullSACFile observer gave up");
}

TEST(ReadWholeSacFile, SpectralFilesDoubleNptsInMemoryOnly) {
    TempDir dir;
    const std::string path = dir.file("spectrum.sac");
    std::vector<float> values(200);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    SacBytes file(values);
    // npts is 100 and iftype 2, a spectral type with two components per point, so the 200 values
    // in the file are the right amount.
    file.integer(317, 100).integer(341, 2);
    writeAll(path, file.bytes());
    const ReadResult r = readFile(path);
    EXPECT_TRUE(r.messages.empty());
    // In memory npts becomes the number of values. The file keeps 100, so a second read starts
    // from 100 again and does not arrive at 400.
    EXPECT_EQ(r.header.npts, 200);
    EXPECT_EQ(valuesOf(r.samples), values);
    EXPECT_EQ(readAll(path), file.bytes());
}

TEST(ReadWholeSacFile, CorrectionsAreWrittenOnlyWhenTheyChangeBytes) {
    struct Case {
        const char* name;
        int32_t nvhdr;
        int32_t iztype;
        float b;
        int32_t expectNvhdr;
        float expectB;
    };
    // Versions below 6, among them the undefined -12345, are raised to 6, while 7 is left alone.
    // No case changes b, whatever iztype says.
    const Case cases[] = {
        {"nvhdr 5", 5, 11, 12.5f, 6, 12.5f},
        {"nvhdr -12345", -12345, 11, 1.0f, 6, 1.0f},
        {"nvhdr 7", 7, 11, 12.5f, 7, 12.5f},
        {"nvhdr 6", 6, 11, 12.5f, 6, 12.5f},
        // b stays with every iztype: setting it to 0 would move every sample.
        {"iztype 9", 6, 9, 12.5f, 6, 12.5f},
        {"iztype 9, b -0", 6, 9, -0.0f, 6, -0.0f},
        {"iztype 9, b 0", 6, 9, 0.0f, 6, 0.0f},
        {"both", 4, 9, -3.0f, 6, -3.0f},
        {"iztype 11", 6, 11, 12.5f, 6, 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("c.sac");
        // Position 305 is nvhdr, 349 is iztype and 21 is b.
        const SacBytes file =
            SacBytes({1, 2}).integer(305, c.nvhdr).integer(349, c.iztype).real(21, c.b);
        writeAll(path, file.bytes());
        const ReadResult r = readFile(path);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(r.header.nvhdr, c.expectNvhdr);
        // Compared as bits, because -0.0f == 0.0f would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(r.header.b), std::bit_cast<uint32_t>(c.expectB));
        // The expected file is the original with these two fields replaced, so a change to any
        // other byte fails the comparison.
        const SacBytes expected = SacBytes(file).integer(305, c.expectNvhdr).real(21, c.expectB);
        EXPECT_EQ(readAll(path), expected.bytes());
        // The corrected file reads the same and is not changed again.
        const ReadResult again = readFile(path);
        EXPECT_EQ(again.header, r.header);
        EXPECT_EQ(readAll(path), expected.bytes());
    }
}

TEST(ReadWholeSacFile, ReadOnlyFileIsReadWithCorrectionsInMemoryAndOneLogLine) {
    LogCapture log;
    TempDir dir;
    const std::string needsFix = dir.file("old.sac");
    const std::string clean = dir.file("clean.sac");
    // nvhdr 5 calls for a correction, and position 225 supplies the fill value 2.0 for the gap.
    // The clean file has nothing to correct, since its iztype 9 is no reason to.
    const SacBytes oldFile =
        SacBytes({1, kGapValue, 3}).integer(305, 5).integer(349, 9).real(21, 12.5f).real(225, 2.0f);
    const SacBytes cleanFile = SacBytes({4, 5}).integer(349, 9);
    writeAll(needsFix, oldFile.bytes());
    writeAll(clean, cleanFile.bytes());
    chmod(needsFix.c_str(), 0444);
    chmod(clean.c_str(), 0444);
    // Whoever reads: a file without any write bit is protected from root too.
    const auto readBoth = [&] {
        SacHeader h;
        SampleArray s;
        EXPECT_EQ(readWholeSacFile(needsFix, h, s, true, testing::errorLog()), "");
        // The caller gets the corrected version and the filled gap even though neither can be
        // stored.
        EXPECT_EQ(h.nvhdr, 6);
        EXPECT_EQ(h.b, 12.5f);
        EXPECT_EQ(valuesOf(s), (std::vector<float>{1, 2, 3}));
        // Nothing to correct: the file is not even opened for writing.
        EXPECT_EQ(readWholeSacFile(clean, h, s, false, testing::errorLog()), "");
        EXPECT_EQ(valuesOf(s), (std::vector<float>{4, 5}));
    };
    // Unprivileged first, so that the log file it creates stays writable for both.
    EXPECT_TRUE(testing::runUnprivileged(readBoth));
    readBoth();
    EXPECT_EQ(readAll(needsFix), oldFile.bytes());
    EXPECT_EQ(readAll(clean), cleanFile.bytes());
    const auto messages = log.messages();
    // The old file is read twice, once unprivileged and once directly, and each read logs one
    // line. The clean file adds none.
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& m : messages) {
        EXPECT_EQ(m.rfind("ReadFullSACFile ", 0), 0u);
        EXPECT_NE(m.find("read-only"), std::string::npos) << m;
    }
}

TEST(ReadWholeSacFile, MalformedFilesAreLoggedFailuresWithNothingAllocated) {
    std::string text = "This is a plain text file, not a recording.\r\n";
    // Doubles the text past 2000 bytes, so that it is longer than a header and gets as far as
    // having its characters interpreted as header fields.
    while (text.size() < 2000)
        text += text;
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(3000, 0x41);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        // A piece the log message has to contain. An empty one is found in any message, so for the
        // text and the image just the single prefixed line is required.
        const char* why;
        int32_t headerNpts;  // the header's npts after the failure; -1: not checked
    };
    // Three samples make 632 + 12 = 644 bytes, so 643 are one too few. With iftype 2 the same
    // three points count as 6 values, needing 656 bytes. In the overflow case (2^30 + 1) * 2 =
    // 2147483650 exceeds the 32-bit maximum of 2147483647, so the count must be rejected before
    // any size is derived from it. Files below 632 bytes end inside the header.
    const Case cases[] = {
        {"count larger than the file", SacBytes({1, 2, 3}).integer(317, 10).bytes(),
         "declares 10 values", 10},
        {"one value short", SacBytes({1, 2, 3}).resize(632 + 11).bytes(), "holds only 643 bytes",
         3},
        {"2^31-1 in 1 KB", SacBytes().integer(317, INT32_MAX).resize(1024).bytes(),
         "declares 2147483647 values", INT32_MAX},
        {"negative count", SacBytes().integer(317, -5).bytes(), "npts -5", -5},
        {"count 0", SacBytes(std::vector<float>{}).integer(317, 0).bytes(), "npts 0", 0},
        {"spectral, odd size", SacBytes({1, 2, 3}).integer(341, 2).bytes(), "declares 6 values", 6},
        {"spectral overflow", SacBytes().integer(317, (1 << 30) + 1).integer(341, 3).bytes(),
         "Overflow", (1 << 30) + 1},
        {"truncated header", SacBytes().resize(631).bytes(), "ends at byte 631", 0},
        {"empty", {}, "ends at byte 0", 0},
        {"text", std::vector<unsigned char>(text.begin(), text.end()), "", -1},
        {"png", png, "", -1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.sac");
        writeAll(path, c.bytes);
        const ReadResult r = readFile(path);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].rfind("ReadFullSACFile ", 0), 0u);
        EXPECT_NE(r.messages[0].find(c.why), std::string::npos) << r.messages[0];
        EXPECT_TRUE(r.samples.empty());
        // Nothing of the previous file stays; what was read of this one does.
        EXPECT_NE(r.header.kstnm.str(), "OLDFILE ");
        if (c.headerNpts != -1) {
            EXPECT_EQ(r.header.npts, c.headerNpts);
        }
        // A header cut short is not used in part; the caller gets a default one. When the header
        // is complete but the samples are wrong, its values are kept, as the npts check shows.
        if (c.bytes.size() < 632) {
            EXPECT_EQ(r.header, SacHeader{});
        }
        // A failed read must not write corrections: the file stays as it was.
        EXPECT_EQ(readAll(path), c.bytes);
    }
}

TEST(ReadWholeSacFile, MissingFilesAndFolders) {
    TempDir dir;
    // A folder passed without a trailing slash is treated like a missing file: one log line and an
    // empty result.
    for (const std::string& path : {dir.file("missing.sac"), dir.path().string()}) {
        SCOPED_TRACE(path);
        const ReadResult r = readFile(path);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].rfind("ReadFullSACFile ", 0), 0u);
        EXPECT_EQ(r.header, SacHeader{});
        EXPECT_TRUE(r.samples.empty());
    }
    // Trying to read a file must not create it.
    EXPECT_FALSE(entryExists(dir.file("missing.sac")));
}

TEST(ReadWholeSacFile, APathEndingInASlashIsNotAFile) {
    LogCapture log;
    TempDir dir;
    // Blanks behind the slash make no difference to the decision, yet the message repeats the path
    // with them.
    for (const std::string& path : {dir.path().string() + "/", dir.path().string() + "/  "}) {
        SacHeader h;
        h.npts = 5;
        SampleArray s = SampleArray::fromValues(std::vector<float>{1});
        EXPECT_EQ(readWholeSacFile(path, h, s, false, testing::errorLog()),
                  "< " + path + " >  is not a file!...");
        // Header and samples are reset here too, although no file was opened.
        EXPECT_EQ(h, SacHeader{});
        EXPECT_TRUE(s.empty());
    }
    // This case is reported through the returned text alone, so the log stays empty.
    EXPECT_TRUE(log.lines().empty());
}

TEST(ReadWholeSacFile, AFileThatVanishesAfterDetection) {
    TempDir dir;
    const std::string path = dir.file("v.sac");
    // nvhdr 5 is a value the reader would write back, which makes this the case where a careless
    // correction could create the file anew.
    writeAll(path, SacBytes().integer(305, 5).bytes());
    ASSERT_EQ(classifySacFile(path, testing::errorLog()), kIntel);
    fs::remove(path);
    const ReadResult r = readFile(path);
    EXPECT_EQ(r.messages.size(), 1u);
    EXPECT_FALSE(entryExists(path));
}

TEST(ReadStationAndComponent, CleansAndMapsEachNameOnItsOwn) {
    using namespace std::string_literals;
    // Names as stored in the file, followed by the names expected after cleaning, padded to 8
    // characters.
    struct Case {
        std::string kstnm;
        std::string kcmpnm;
        std::string station;
        std::string component;
    };
    // In these cases a name ends at its first dot, blank, minus, NUL, 0x7F or byte above that; if
    // that comes first, the name is blank, as for "-12345". The component is mapped after the cut,
    // so "UD-" becomes "UD" and then "Z". UD, V and 1 give Z, NS and 2 give N, EW and 3 give E,
    // with lower case accepted; the rest, like "bhe" or "4", stays. The split literals keep the
    // digit after \0 from joining the octal escape, and the s suffix keeps the NUL inside the
    // string.
    const Case cases[] = {
        {"ABCD.EF", "BHZ", "ABCD    ", "BHZ     "},
        {" ABC", "bhe", "        ", "bhe     "},
        {"ABCDEFGH", "HHZ12345", "ABCDEFGH", "HHZ12345"},
        {"AB.CDEF", "BHZ.1", "AB      ", "BHZ     "},
        {"STA", "ud", "STA     ", "Z       "},
        {"STA", "UD", "STA     ", "Z       "},
        {"STA", "v", "STA     ", "Z       "},
        {"STA", "1", "STA     ", "Z       "},
        {"STA", "NS", "STA     ", "N       "},
        {"STA", "2", "STA     ", "N       "},
        {"STA", "ew", "STA     ", "E       "},
        {"STA", "3", "STA     ", "E       "},
        {"STA", "UD-", "STA     ", "Z       "},
        {"STA", "Z1", "STA     ", "Z1      "},
        {"STA", "4", "STA     ", "4       "},
        {"STA", "U D", "STA     ", "U       "},
        {"STA", "", "STA     ", "        "},
        {"PIN1\0"s
         "5  ",
         "LYE\0"s
         "45  ",
         "PIN1    ", "LYE     "},
        {"\xc7\xcf\xff\xff\xc7\xcf\xff\xff", "\xc7\xcf\xff\xff\xc7\xcf\xff\xff", "        ",
         "        "},
        {"-12345", "-12345", "        ", "        "},
        {"\x41\x80", "\x42\x7f", "A       ", "B       "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kstnm + "/" + c.kcmpnm);
        TempDir dir;
        const std::string path = dir.file("n.sac");
        SacBytes file({1, 2});
        file.text(441, c.kstnm, 8).text(601, c.kcmpnm, 8);
        writeAll(path, file.bytes());

        const StationComponent names = readStationAndComponent(path);
        EXPECT_EQ(names.station.str(), c.station);
        EXPECT_EQ(names.component.str(), c.component);
        EXPECT_TRUE(names.correctionFailure.empty());
        // Only the two names change; the file keeps its length.
        const SacBytes expected = SacBytes(file).text(441, c.station, 8).text(601, c.component, 8);
        EXPECT_EQ(readAll(path), expected.bytes());
        // A second read finds nothing to change.
        const StationComponent again = readStationAndComponent(path);
        // Cleaning must be stable: a name already mapped, such as "Z", maps to itself.
        EXPECT_EQ(again.station, names.station);
        EXPECT_EQ(again.component, names.component);
    }
}

TEST(ReadStationAndComponent, ReadOnlyFilesAreStillRead) {
    TempDir dir;
    const std::string dirty = dir.file("dirty.sac");
    const std::string clean = dir.file("clean.sac");
    const SacBytes dirtyFile = SacBytes().text(441, "AB.C", 8).text(601, "ud", 8);
    writeAll(dirty, dirtyFile.bytes());
    writeAll(clean, SacBytes().bytes());
    chmod(dirty.c_str(), 0444);
    chmod(clean.c_str(), 0444);
    const auto readBoth = [&] {
        const StationComponent d = readStationAndComponent(dirty);
        EXPECT_EQ(d.station.str(), "AB      ");
        EXPECT_EQ(d.component.str(), "Z       ");
        // This reader hands the failed write back as text next to the usable names, so the caller
        // decides what to do with it.
        EXPECT_NE(d.correctionFailure.find("read-only"), std::string::npos) << d.correctionFailure;
        const StationComponent c = readStationAndComponent(clean);
        EXPECT_EQ(c.station.str(), "STA     ");
        // With clean names there is nothing to write, so the missing write permission goes
        // unnoticed.
        EXPECT_TRUE(c.correctionFailure.empty());
    };
    readBoth();
    EXPECT_TRUE(testing::runUnprivileged(readBoth));
    EXPECT_EQ(readAll(dirty), dirtyFile.bytes());
}

TEST(ReadStationAndComponent, UnreadableFilesThrow) {
    TempDir dir;
    // No result could stand for an unreadable file here, since blank names are a valid outcome;
    // hence the exception.
    EXPECT_THROW(readStationAndComponent(dir.file("missing.sac")), FileError);
    EXPECT_FALSE(entryExists(dir.file("missing.sac")));
    // With 600 bytes the station at 441 is present, but the component at 601 would start just
    // behind the end.
    writeAll(dir.file("short.sac"), SacBytes().resize(600).bytes());
    EXPECT_THROW(readStationAndComponent(dir.file("short.sac")), FileError);
    // The size is unchanged, so no name was written past the old end of the file.
    EXPECT_EQ(fs::file_size(dir.file("short.sac")), 600u);
    EXPECT_THROW(readStationAndComponent(dir.path().string()), FileError);
}

}  // namespace
}  // namespace kalvo
