// A load that reads its files on worker threads gives exactly what a load on one thread
// gives: the same traces, the same log lines in the same order, the same calls on the
// view and the same bytes in every file afterwards. Run under the thread sanitizer too.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "browse/folder_scan.h"
#include "browse/read_pool.h"
#include "browse_fixtures.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::RecordingView;
using testing::TempDir;
using testing::TinySac;

/// Everything a load leaves behind that the threads must not change.
struct LoadOutcome {
    std::vector<std::string> log;
    std::vector<std::string> calls;
    std::vector<std::string> progress;
    std::vector<BrowseStage> stages;
    std::vector<int32_t> drawnSampleCounts;
    std::vector<std::string> table;  // one text per trace and one for the shared values
    std::map<std::string, std::vector<unsigned char>> files;
};

std::string bytesText(const void* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
    }
    return text;
}

std::vector<std::string> describeTable(const BrowseState& s) {
    std::vector<std::string> out;
    out.push_back(
        "count " + std::to_string(s.traceCount()) + " current " + std::to_string(s.currentIndex) +
        " ref " + s.referenceTime.format(kDisplayPattern) + " end " +
        std::to_string(s.timeAxisEnd) + " label " + testing::axisReferenceText(s) + " last " +
        std::to_string(s.traces.empty() ? 0 : s.traces.back().original.size()));
    for (int32_t i = 0; i < s.traceCount(); ++i) {
        std::array<std::byte, kSacHeaderBytes> header{};
        encodeSacHeader(s.traceAt(i).sac, header);
        const SampleArray& original = s.traceAt(i).original;
        const SampleArray& display = s.traceAt(i).display;
        const auto& pyramid = s.traceAt(i).pyramid;
        std::string text =
            s.traceAt(i).path + " start " + std::to_string(s.traceAt(i).startSec) + " gain " +
            std::to_string(s.traceAt(i).view.gain) + " header " +
            bytesText(header.data(), header.size()) + " samples " +
            bytesText(original.values().data(), original.values().size_bytes()) +
            " display equal " +
            std::to_string(display.values().size() == original.values().size() &&
                           (original.values().empty() ||
                            std::memcmp(display.values().data(), original.values().data(),
                                        original.values().size_bytes()) == 0)) +
            " pyramid " + (pyramid ? "yes" : "no");
        if (pyramid) {
            // Built anew on one thread from the loaded samples: the levels must match bit for
            // bit, and the pyramid must describe what the trace holds.
            const MinMaxPyramid fresh(original);
            text += pyramid->identicalTo(fresh) && pyramid->describes(original) ? " exact"
                                                                                : " DIFFERENT";
        }
        out.push_back(text);
    }
    return out;
}

/// Makes the folder `fill` describes at `folder` (fresh), loads it with `threads` reading
/// threads and returns what the load left.
LoadOutcome loadWith(const fs::path& folder, const std::function<void(const fs::path&)>& fill,
                     int threads, bool removeGaps) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fill(folder);
    setenv(kReadThreadsVariable, std::to_string(threads).c_str(), 1);
    LoadOutcome outcome;
    {
        LogCapture log;
        BrowseState session;
        session.loadSettings.removeGaps = removeGaps;
        RecordingView view(session);
        changeFolder(session, view, folder.string());
        outcome.log = log.messages();
        outcome.calls = view.calls;
        outcome.progress = view.progressSeen;
        outcome.stages = view.stages;
        outcome.drawnSampleCounts = view.drawnSampleCounts;
        outcome.table = describeTable(session);
    }
    unsetenv(kReadThreadsVariable);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        outcome.files[entry.path().filename().string()] = testing::readAll(entry.path());
    }
    return outcome;
}

void expectSameLoad(const std::function<void(const fs::path&)>& fill, bool removeGaps = false) {
    TempDir root;
    const fs::path folder = root.path() / "traces";
    const LoadOutcome one = loadWith(folder, fill, 1, removeGaps);
    ASSERT_GE(one.table.size(), 2u) << "nothing was loaded";
    for (int threads : {2, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const LoadOutcome many = loadWith(folder, fill, threads, removeGaps);
        EXPECT_EQ(many.log, one.log);
        EXPECT_EQ(many.calls, one.calls);
        EXPECT_EQ(many.progress, one.progress);
        EXPECT_EQ(many.stages, one.stages);
        EXPECT_EQ(many.drawnSampleCounts, one.drawnSampleCounts);
        EXPECT_EQ(many.table, one.table);
        EXPECT_EQ(many.files, one.files);
    }
}

TEST(ParallelLoad, MalformedFolderLoadsAlikeOnAnyNumberOfThreads) {
    expectSameLoad(testing::writeMixedFolder);
}

TEST(ParallelLoad, GapsAreFilledAlike) {
    expectSameLoad(testing::writeMixedFolder, true);
}

TEST(ParallelLoad, RealRecordingsLoadAlike) {
    expectSameLoad([](const fs::path& folder) {
        // Files of other writers, valid and malformed, and one real recording in four pieces.
        for (const fs::path& source :
             {testing::sacDataDir(), testing::sacDataDir().parent_path() / "realdata"}) {
            for (const auto& entry : fs::directory_iterator(source)) {
                if (entry.path().filename() != "MANIFEST.md")
                    fs::copy_file(entry.path(), folder / entry.path().filename());
            }
        }
    });
}

TEST(ParallelLoad, BigEndianFoldersAreConvertedAlike) {
    // Conversions run ahead of the listing; the listing, the log and the files come out the
    // same, also where two names lead to one file.
    expectSameLoad([](const fs::path& folder) {
        auto path = [&](const std::string& name) { return (folder / name).string(); };
        for (int i = 0; i < 16; ++i) {
            TinySac sac;
            sac.length(30 + 11 * i).start(12, 5, i);
            sac.write(path("b" + std::to_string(10 + i) + ".sac"), true);
        }
        TinySac locked;
        locked.write(path("c_read_only.sac"), true);
        ::chmod(path("c_read_only.sac").c_str(), 0444);
        TinySac implausible;
        implausible.header.delta = 500.0f;
        implausible.write(path("d_implausible.sac"), true);
        TinySac longer;
        longer.length(8).write(path("e_longer.sac"), true, 5);
        fs::create_symlink(folder / "b12.sac", folder / "a_link_to_b12.sac");
        fs::create_hard_link(folder / "b13.sac", folder / "f_hard_link_to_b13.sac");
    });
}

TEST(ParallelLoad, LongTracesLoadAlike) {
    // Several parts of the reader's chunk each, so that the pyramid is fed in pieces.
    expectSameLoad([](const fs::path& folder) {
        for (int i = 0; i < 6; ++i) {
            TinySac sac;
            sac.length(150000 + 4099 * i);
            for (size_t k = 0; k < sac.samples.size(); ++k)
                sac.samples[k] = static_cast<float>((k * 7919 + static_cast<size_t>(i)) % 1000);
            sac.write((folder / ("long" + std::to_string(i) + ".sac")).string());
        }
    });
}

TEST(ReadPool, TakesResultsInListOrderAndStopsEarly) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        TinySac sac;
        sac.length(10 + i);
        paths.push_back(dir.file("t" + std::to_string(i) + ".sac"));
        sac.write(paths.back());
    }
    paths.push_back(dir.file("missing.sac"));
    {
        TraceReadPool pool(paths, false, 4);
        EXPECT_EQ(pool.workerCount(), 4);
        for (size_t i = 0; i < paths.size(); ++i) {
            const PreparedTrace t = pool.take(i);
            if (i + 1 == paths.size()) {
                EXPECT_FALSE(t.read.failure.empty());
                EXPECT_EQ(t.pyramid, nullptr);
            } else {
                EXPECT_EQ(t.read.samples.size(), static_cast<int32_t>(10 + i));
                ASSERT_NE(t.pyramid, nullptr);
                EXPECT_TRUE(t.pyramid->describes(t.read.samples));
            }
        }
    }
    // A load that ends after its first trace leaves the workers to be stopped and joined.
    TraceReadPool early(paths, false, 8);
    EXPECT_EQ(early.take(0).read.samples.size(), 10);
}

TEST(ReadPool, LongFilesReadInStripesGiveWhatOnePieceGives) {
    // Stripes of 1,000 values: files of one to a dozen stripes, with gaps, an old header
    // version, b to zero, two components, and files that cannot be read.
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 14; ++i) {
        TinySac sac;
        sac.length(300 + 997 * i);
        for (size_t k = 0; k < sac.samples.size(); k += 97)
            sac.samples[k] = kGapValue;
        sac.header.depmen = 0.5f * static_cast<float>(i);
        sac.header.nvhdr = i % 3 == 0 ? 5 : 6;
        sac.header.b = i % 4 == 0 ? 1.5f : 0.0f;
        sac.header.iftype = i == 5 ? 2 : 1;
        paths.push_back(dir.file("t" + std::to_string(i) + ".sac"));
        sac.write(paths.back(), false, i == 5 ? static_cast<int>(sac.samples.size() / 2) : -1);
    }
    TinySac shortOne;
    shortOne.length(2500);
    paths.push_back(dir.file("short.sac"));
    shortOne.write(paths.back(), false, 4000);
    paths.push_back(dir.file("missing.sac"));
    for (bool gaps : {false, true}) {
        SCOPED_TRACE(gaps ? "gaps filled" : "gaps kept");
        TraceReadPool pool(paths, gaps, 4, 1000);
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            const PreparedTrace striped = pool.take(i);
            const PreparedTrace whole = prepareTrace(paths[i], gaps);
            std::array<std::byte, kSacHeaderBytes> a{}, b{};
            encodeSacHeader(striped.read.header, a);
            encodeSacHeader(whole.read.header, b);
            EXPECT_EQ(a, b);
            EXPECT_EQ(striped.read.failure, whole.read.failure);
            EXPECT_EQ(striped.read.correctVersion, whole.read.correctVersion);
            ASSERT_EQ(striped.read.samples.size(), whole.read.samples.size());
            // A file that could not be read holds no samples, and memcmp takes no null pointer.
            if (!whole.read.samples.values().empty()) {
                EXPECT_EQ(std::memcmp(striped.read.samples.values().data(),
                                      whole.read.samples.values().data(),
                                      whole.read.samples.values().size_bytes()),
                          0);
            }
            ASSERT_EQ(striped.pyramid == nullptr, whole.pyramid == nullptr);
            if (whole.pyramid) {
                EXPECT_TRUE(striped.pyramid->identicalTo(*whole.pyramid));
                EXPECT_TRUE(striped.pyramid->describes(striped.read.samples));
            }
        }
    }
}

TEST(ReadPool, ThreadCountFollowsTheEnvironment) {
    const struct {
        const char* value;
        int threads;  // 0: the machine's count
    } cases[] = {{"1", 1}, {"3", 3}, {"64", 8}, {"0", 0}, {"-2", 0}, {"two", 0}, {"4x", 0}};
    const int machine = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv(kReadThreadsVariable, c.value, 1);
        EXPECT_EQ(readThreadCount(), c.threads ? c.threads : machine);
    }
    unsetenv(kReadThreadsVariable);
    EXPECT_EQ(readThreadCount(), machine);
}

}  // namespace
}  // namespace kalvo
