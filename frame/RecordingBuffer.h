#pragma once

#include "frame/BackgroundPager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(_WIN32)
#include <cstdlib>
#else
#include <sys/mman.h>
#endif

namespace zt
{
/** A ring of samples that starts as silence at no cost. Its memory comes from the system as zero pages, which
    take no room until they are written, and clearing it zeroes only what was written since it was last clear
    (the writer reports what it wrote), so a fresh or cleared instance holds no more than it recorded. */
class RecordingBuffer
{
public:
    explicit RecordingBuffer (std::int64_t samples)
        : length (std::max<std::int64_t> (samples, 1))
        , ring (allocate (bytes()))
    {
    }

    ~RecordingBuffer()
    {
        if (paged)
            BackgroundPager::release (region);
        release (ring, bytes());
    }

    RecordingBuffer (const RecordingBuffer&) = delete;
    RecordingBuffer& operator= (const RecordingBuffer&) = delete;

    float* data() noexcept { return ring; }
    const float* data() const noexcept { return ring; }
    std::int64_t size() const noexcept { return length; }

    /** From the first write on, has the whole ring made resident on the background pager's thread, rather
        than a page at a time as the audio thread first writes it. For the recordings an instance plays
        through; not on the audio thread. */
    void populateOnceWritten()
    {
        if (!paged)
        {
            region.start = reinterpret_cast<std::byte*> (ring);
            region.bytes = bytes();
            paged = BackgroundPager::adopt (region);
        }
    }

    float& operator[] (std::int64_t index) noexcept { return ring[index]; }
    const float& operator[] (std::int64_t index) const noexcept { return ring[index]; }

    /** Notes that `count` samples from index `start` on (wrapping at the end) have been written. What is
       noted is one stretch from the first write since the last clear to the furthest write ahead of it. */
    void wrote (std::int64_t start, std::int64_t count) noexcept
    {
        if (count <= 0)
            return;
        if (paged && !pagerStarted) [[unlikely]]
        {
            pagerStarted = true;
            BackgroundPager::started (region, wrapped (start) * static_cast<std::int64_t> (sizeof (float)));
        }
        if (written == 0)
        {
            writtenStart = wrapped (start);
            written = std::min (count, length);
            return;
        }
        const std::int64_t ahead = wrapped (start - writtenStart);
        written = std::min (std::max (written, ahead + std::min (count, length)), length);
    }

    /** Silence throughout: zeroes the samples written since the last clear. */
    void clear() noexcept
    {
        const std::int64_t first = std::min (written, length - writtenStart);
        std::fill_n (ring + writtenStart, first, 0.0f);
        std::fill_n (ring, written - first, 0.0f);
        written = 0;
    }

    /** How many samples, from the first written on, the next clear() will zero. */
    std::int64_t writtenSpan() const noexcept { return written; }

private:
    std::size_t bytes() const noexcept { return static_cast<std::size_t> (length) * sizeof (float); }

    std::int64_t wrapped (std::int64_t index) const noexcept { return ((index % length) + length) % length; }

    static float* allocate (std::size_t size)
    {
#if defined(_WIN32)
        auto* memory = std::calloc (size, 1);
        if (memory == nullptr)
            throw std::bad_alloc();
#else
        // An anonymous mapping rather than calloc: the allocator may hand back a reused block, which it then
        // has to zero page by page.
        auto* memory = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
#endif
        return static_cast<float*> (memory);
    }

    static void release (float* memory, std::size_t size) noexcept
    {
#if defined(_WIN32)
        (void) size;
        std::free (memory);
#else
        munmap (memory, size);
#endif
    }

    std::int64_t length;
    float* ring;
    std::int64_t writtenStart = 0;
    std::int64_t written = 0;
    BackgroundPager::Region region;
    bool paged = false;
    bool pagerStarted = false;
};
} // namespace zt
