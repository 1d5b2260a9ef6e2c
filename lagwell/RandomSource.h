#pragma once

#include <atomic>
#include <cstdint>

namespace lagwell
{
/** A lock-free, seedable generator of whole numbers 0 to 2^31 - 1, uniformly distributed: the random
    ramp's draws, owned by one instance, so the audio thread never shares the C library's locked one. */
class RandomSource
{
public:
    static constexpr std::int32_t kMax = 0x7fffffff;

    explicit RandomSource (std::uint64_t seed) noexcept
        : state (seed)
    {
    }

    /** A seed that differs for every instance created in this process. */
    static std::uint64_t freshSeed() noexcept
    {
        static std::atomic<std::uint64_t> instances { 0 };
        return 0x2545f4914f6cdd1dull * (instances.fetch_add (1, std::memory_order_relaxed) + 1);
    }

    /** The next number in 0 .. kMax (splitmix64, top 31 bits). */
    std::int32_t next() noexcept
    {
        state += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<std::int32_t> (z >> 33);
    }

private:
    std::uint64_t state;
};
} // namespace lagwell
