#include "frame/BackgroundPager.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zt
{
namespace
{
/** Bytes populated between two looks at the list: short enough that a release waits little for it. */
constexpr std::size_t kChunk = std::size_t { 128 } << 10;

/** What populating a stretch came to. */
enum class Populated
{
    done,
    tryAgain, // interrupted by a signal
    failed    // the system cannot, or will not: the rest stays as it is
};

Populated populate ([[maybe_unused]] std::byte* start, [[maybe_unused]] std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (madvise (start, bytes, MADV_POPULATE_WRITE) == 0)
        return Populated::done;
    return errno == EINTR ? Populated::tryAgain : Populated::failed;
#else
    return Populated::failed;
#endif
}

std::size_t pageSize() noexcept
{
#if defined(__linux__)
    const long size = sysconf (_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t> (size) : 4096;
#else
    return 4096;
#endif
}

/** The thread and its list. One per process, made on the first adoption and ended when the process (or the
    shared object it lives in) goes. */
class Pager
{
public:
    using Region = BackgroundPager::Region;

    ~Pager()
    {
        {
            const std::lock_guard lock (mutex);
            stopping = true;
        }
        wake();
        if (thread.joinable())
            thread.join();
        gone.store (true, std::memory_order_release);
    }

    bool adopt (Region& region)
    {
        const std::lock_guard lock (mutex);
        if (!thread.joinable())
        {
            try
            {
                thread = std::thread ([this] { run(); });
            }
            catch (const std::system_error&)
            {
                return false;
            }
        }
        regions.push_back (&region);
        region.adopted = true;
        region.populated = 0;
        return true;
    }

    void release (Region& region) noexcept
    {
        std::unique_lock lock (mutex);
        doneWith.wait (lock, [&] { return busy != &region; });
        if (region.adopted)
            dropLocked (region);
    }

    void wake() noexcept
    {
        events.fetch_add (1, std::memory_order_release);
        events.notify_one();
    }

    void waitUntilIdle()
    {
        std::unique_lock lock (mutex);
        doneWith.wait (lock, [this] { return busy == nullptr && nextLocked() == nullptr; });
    }

    static inline std::atomic<bool> gone { false };

private:
    /** Of the regions that started and are not resident yet, the one least far on: the recordings of an
        instance are written side by side, so they are populated side by side. */
    Region* nextLocked() const noexcept
    {
        Region* next = nullptr;
        for (Region* r : regions)
            if (r->firstWrite.load (std::memory_order_acquire) >= 0 &&
                (next == nullptr || r->populated < next->populated))
                next = r;
        return next;
    }

    void dropLocked (Region& region) noexcept
    {
        regions.erase (std::remove (regions.begin(), regions.end(), &region), regions.end());
        region.adopted = false;
    }

    void run()
    {
        const std::size_t page = pageSize();
        std::unique_lock lock (mutex);
        while (!stopping)
        {
            const std::uint32_t seen = events.load (std::memory_order_acquire);
            Region* const region = nextLocked();
            if (region == nullptr)
            {
                doneWith.notify_all();
                lock.unlock();
                events.wait (seen, std::memory_order_acquire);
                lock.lock();
                continue;
            }

            // From the page the first write fell on, round to the end and on from the start.
            const auto first = static_cast<std::size_t> (region->firstWrite.load (std::memory_order_acquire));
            const std::size_t base = std::min (first, region->bytes - 1) / page * page;
            const std::size_t at = (base + region->populated) % region->bytes;
            const std::size_t length =
                std::min ({ kChunk, region->bytes - region->populated, region->bytes - at });

            busy = region;
            lock.unlock();
            const Populated outcome = populate (region->start + at, length);
            lock.lock();
            busy = nullptr;

            if (outcome == Populated::done)
                region->populated += length;
            if (outcome == Populated::failed || region->populated >= region->bytes)
                dropLocked (*region);
            doneWith.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable doneWith; // a chunk ended, or nothing is left to do
    std::vector<Region*> regions;
    Region* busy = nullptr; // the region being populated, outside the lock
    bool stopping = false;
    std::atomic<std::uint32_t> events { 0 };
    std::thread thread;
};

Pager& pager()
{
    static Pager instance;
    return instance;
}
} // namespace

bool BackgroundPager::available() noexcept
{
    // Asked of the system once, on a page of its own.
    static const bool can = []
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        const std::size_t page = pageSize();
        void* const probe = mmap (nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (probe == MAP_FAILED)
            return false;
        const bool populated = populate (static_cast<std::byte*> (probe), page) == Populated::done;
        munmap (probe, page);
        return populated;
#else
        return false;
#endif
    }();
    return can;
}

bool BackgroundPager::adopt (Region& region)
{
    if (!available() || region.start == nullptr || region.bytes == 0)
        return false;
    return pager().adopt (region);
}

void BackgroundPager::release (Region& region) noexcept
{
    // A recording that outlives the process's pager (one leaked until exit) has nothing left to give back.
    if (!Pager::gone.load (std::memory_order_acquire))
        pager().release (region);
}

void BackgroundPager::started (Region& region, std::int64_t byte) noexcept
{
    region.firstWrite.store (std::max<std::int64_t> (byte, 0), std::memory_order_release);
    if (!Pager::gone.load (std::memory_order_acquire))
        pager().wake();
}

void BackgroundPager::waitUntilIdle()
{
    if (available())
        pager().waitUntilIdle();
}
} // namespace zt
