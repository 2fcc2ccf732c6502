// Hostile counts must not make the readers allocate: the largest single allocation made while
// a file is read is recorded by replacing the global operator new for this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sac/byte_order.h"
#include "sac/sac_reader.h"
#include "sac_bytes.h"
#include "support/test_support.h"

namespace {
// Holds the largest size asked of operator new since a test last set it to zero; atomic because
// allocations can come from more than one thread.
std::atomic<std::size_t> g_largestAllocation{0};

void* allocate(std::size_t size) {
    std::size_t seen = g_largestAllocation.load();
    // A failed exchange reloads seen, so the loop ends once the record is at least size.
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return null, which would wrongly end in bad_alloc, so a size of zero asks for
    // one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace kalvo {
namespace {

using testing::SacBytes;

TEST(HostileCounts, NothingBigIsAllocated) {
    testing::TempDir dir;
    testing::LogCapture log;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The second count doubles to 2,147,483,646, which still fits an int32_t; the third would need
    // 200 MB for a file holding three samples.
    const Case cases[] = {
        {"max count", SacBytes().integer(317, INT32_MAX).resize(1024).bytes()},
        {"spectral max",
         SacBytes().integer(317, (1 << 30) - 1).integer(341, 2).resize(1024).bytes()},
        {"just too short", SacBytes({1, 2, 3}).integer(317, 50'000'000).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("hostile.sac");
        testing::writeAll(path, c.bytes);

        // Reset only after the file is written, so that the test's own buffers do not count.
        g_largestAllocation = 0;
        SacHeader header;
        SampleArray samples;
        EXPECT_EQ(readWholeSacFile(path, header, samples, true, testing::errorLog()), "");
        EXPECT_TRUE(samples.empty());
        EXPECT_LT(g_largestAllocation.load(), std::size_t{1} << 20);

        g_largestAllocation = 0;
        EXPECT_FALSE(convertByteOrder(kIntel, path, path + ".ux", testing::errorLog()));
        EXPECT_FALSE(convertInPlace(kIntel, path, testing::errorLog()));
        EXPECT_LT(g_largestAllocation.load(), std::size_t{1} << 20);
    }
    // Three cases times three failing calls, each logged once.
    EXPECT_EQ(log.messages().size(), 9u);
}

TEST(HostileCounts, RealCountsAllocateOnlyWhatTheFileHolds) {
    testing::TempDir dir;
    const std::string path = dir.file("ok.sac");
    std::vector<float> values(100'000, 1.0f);
    testing::writeAll(path, SacBytes(values).bytes());
    // The 400,000 bytes of values are allocated before this reset. The lower bound below shows
    // that the recording works; the upper one leaves no room for a buffer of twice the size.
    g_largestAllocation = 0;
    SacHeader header;
    SampleArray samples;
    EXPECT_EQ(readWholeSacFile(path, header, samples, false, testing::errorLog()), "");
    EXPECT_EQ(samples.size(), 100'000);
    EXPECT_GE(g_largestAllocation.load(), 400'000u);
    EXPECT_LT(g_largestAllocation.load(), 500'000u);
}

}  // namespace
}  // namespace kalvo
