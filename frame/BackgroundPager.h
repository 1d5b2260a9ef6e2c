#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zt
{
/** Makes recordings resident on a thread of its own, so that the audio thread does not take a page fault for
    every page of a recording it writes first. A recording is handed over when it is made and populated only
    once the audio thread starts writing it, from where that write fell onwards: an instance that never plays
    holds no more than before. Where the system cannot populate memory ahead (Linux before 5.14, other
    systems), recordings stay as they were, taking their pages as they are written. */
class BackgroundPager
{
public:
    /** What the pager knows of a recording. The recording owns it and keeps it in place while adopted. */
    struct Region
    {
        std::byte* start = nullptr;
        std::size_t bytes = 0;

        /** The byte the first write fell on; -1 until then. Written once, by the audio thread. */
        std::atomic<std::int64_t> firstWrite { -1 };

        // The pager's own, under its lock.
        bool adopted = false;
        std::size_t populated = 0; // bytes from the first write's page on, wrapping at the end
    };

    /** Whether this system can populate memory ahead of its use (Linux 5.14 on). */
    static bool available() noexcept;

    /** Takes a region into the pager's care (never on the audio thread); false where the pager cannot run. */
    static bool adopt (Region& region);

    /** Gives the region back. On return the pager no longer touches it; it may wait for one chunk. */
    static void release (Region& region) noexcept;

    /** The audio thread's part, once per region: notes where the first write fell and wakes the pager. It
        neither blocks nor locks: a wake of a waiting thread at most. */
    static void started (Region& region, std::int64_t byte) noexcept;

    /** Waits until every region that started is resident, or given up on (for tests). */
    static void waitUntilIdle();
};
} // namespace zt
