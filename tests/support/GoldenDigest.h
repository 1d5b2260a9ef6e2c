#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace zt::test
{
/** A digest of the exact bits of rendered samples (FNV-1a, 64 bits), so a golden render can be kept as one
    short line and any change to any bit of the output shows. */
class GoldenDigest
{
public:
    void add (std::span<const float> samples) noexcept
    {
        for (float sample : samples)
        {
            auto bits = std::bit_cast<std::uint32_t> (sample);
            for (int byte = 0; byte < 4; ++byte, bits >>= 8)
                hash = (hash ^ (bits & 0xffu)) * 0x100000001b3ull;
        }
    }

    std::string hex() const
    {
        char text[17];
        std::snprintf (text, sizeof text, "%016llx", static_cast<unsigned long long> (hash));
        return text;
    }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};
} // namespace zt::test
