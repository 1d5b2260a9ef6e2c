#include "frame/RecordingBuffer.h"

#include "ResidentPages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <vector>

using zt::RecordingBuffer;

namespace
{
constexpr std::int64_t kLength = std::int64_t { 1 } << 21;

/** How many of the memory pages under a buffer are resident. */
std::int64_t residentPages (const RecordingBuffer& buffer)
{
    return zt::test::residentPages (buffer.data(), buffer.size());
}

/** Whether every sample of a buffer is zero. */
bool silent (const RecordingBuffer& buffer)
{
    for (std::int64_t i = 0; i < buffer.size(); ++i)
        if (buffer[i] != 0.0f)
            return false;
    return true;
}

struct Write
{
    std::int64_t start;
    std::int64_t count;
};
} // namespace

TEST (RecordingBuffer, FreshBufferHoldsNoPagesAndClearingItTouchesNone)
{
    RecordingBuffer buffer (kLength);
    EXPECT_EQ (residentPages (buffer), 0);
    buffer.clear();
    EXPECT_EQ (residentPages (buffer), 0);
    EXPECT_EQ (buffer.writtenSpan(), 0);
}

TEST (RecordingBuffer, ClearZeroesEveryWrittenSampleWhereverTheWritesFell)
{
    const std::vector<std::vector<Write>> patterns {
        { { 0, 256 }, { 256, 256 } },                         // blocks one after another
        { { kLength - 100, 256 }, { 156, 1000 } },            // across the end of the ring
        { { 5000, 64 }, { 9000, 64 } },                       // a gap, as a second channel joins later
        { { 7, 3 * kLength } },                               // more than the whole ring at once
        { { 1000, 10 }, { 900, 50 } },                        // behind the first write: everything
        { { kLength - 1, 1 }, { 0, kLength - 1 }, { 0, 1 } }, // round the whole ring in pieces
    };
    for (std::size_t p = 0; p < patterns.size(); ++p)
    {
        RecordingBuffer buffer (kLength);
        for (int round = 0; round < 2; ++round)
        {
            for (const auto& write : patterns[p])
                for (std::int64_t k = 0; k < std::min (write.count, kLength); ++k)
                    buffer[(write.start + k) % kLength] = 0.25f + static_cast<float> (k % 7);
            for (const auto& write : patterns[p])
                buffer.wrote (write.start, write.count);
            buffer.clear();
            EXPECT_TRUE (silent (buffer)) << "pattern " << p << ", round " << round;
        }
    }
}

TEST (RecordingBuffer, ClearingTouchesOnlyThePagesThatWereWritten)
{
    RecordingBuffer buffer (kLength);
    for (std::int64_t k = 0; k < 48000; ++k)
        buffer[kLength - 24000 + k < kLength ? kLength - 24000 + k : k - 24000] = 0.5f;
    buffer.wrote (kLength - 24000, 48000);
    const auto afterWriting = residentPages (buffer);
    buffer.clear();
    EXPECT_EQ (residentPages (buffer), afterWriting);
    EXPECT_LT (afterWriting, kLength * 4 / sysconf (_SC_PAGESIZE) / 8);
}

TEST (RecordingBuffer, OnceWrittenAPopulatedRingBecomesResidentWholeOnAnotherThread)
{
    if (!zt::BackgroundPager::available())
        GTEST_SKIP() << "this system cannot populate memory ahead of its use";
    const std::int64_t pages = kLength * 4 / sysconf (_SC_PAGESIZE);
    RecordingBuffer buffer (kLength);
    buffer.populateOnceWritten();

    // Nothing happens before the audio thread writes: an instance that never plays holds nothing.
    zt::BackgroundPager::waitUntilIdle();
    EXPECT_EQ (residentPages (buffer), 0);

    // The first write falls near the end, so populating wraps round to the start.
    buffer[kLength - 3] = 0.25f;
    buffer.wrote (kLength - 3, 1);
    zt::BackgroundPager::waitUntilIdle();
    EXPECT_EQ (residentPages (buffer), pages);

    // Populating changes no sample.
    EXPECT_EQ (buffer[kLength - 3], 0.25f);
    buffer.clear();
    EXPECT_TRUE (silent (buffer));
}

TEST (RecordingBuffer, ARingGoneWhileItIsBeingPopulatedLeavesThePagerWell)
{
    if (!zt::BackgroundPager::available())
        GTEST_SKIP() << "this system cannot populate memory ahead of its use";
    // Each ring goes as soon as its first write has woken the pager; a later ring must still be populated.
    for (int i = 0; i < 8; ++i)
    {
        RecordingBuffer buffer (kLength);
        buffer.populateOnceWritten();
        buffer.wrote (static_cast<std::int64_t> (i) * 4099, 64);
    }
    RecordingBuffer last (kLength);
    last.populateOnceWritten();
    last.wrote (0, 64);
    zt::BackgroundPager::waitUntilIdle();
    EXPECT_EQ (residentPages (last), kLength * 4 / sysconf (_SC_PAGESIZE));
}
