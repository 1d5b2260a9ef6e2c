#include "frame/Arctangent.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
/** A spread over all 2^32 bit patterns and both sides of every edge of the reduction ranges, either sign. */
std::vector<std::uint32_t> arctangentInputs()
{
    std::vector<std::uint32_t> inputs;
    for (std::uint64_t bits = 0; bits < (std::uint64_t { 1 } << 32); bits += 4093)
        inputs.push_back (static_cast<std::uint32_t> (bits));
    for (const std::uint32_t edge : { 0x31000000u, 0x3ee00000u, 0x3f300000u, 0x3f980000u, 0x401c0000u,
                                      0x4c000000u, 0x7f800000u, 0x7fc00000u, 0x00000001u })
        for (std::uint32_t sign : { 0u, 0x80000000u })
            for (std::uint32_t k = 0; k < 3; ++k)
                inputs.push_back ((edge - 1 + k) | sign);
    return inputs;
}
} // namespace

// The feedback paths' arctangent is computed in the engines for speed; one float or four at a time, it must
// give the C library's bits. (Every one of the 2^32 inputs was compared once.)
TEST (Arctangent, GivesTheLibrarysBitsForEveryKindOfInput)
{
    const auto inputs = arctangentInputs();
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const float x = std::bit_cast<float> (inputs[i]);
        const auto expected = std::bit_cast<std::uint32_t> (std::atan (x));
        ASSERT_EQ (std::bit_cast<std::uint32_t> (zt::arctangent (x)), expected) << std::hex << inputs[i];

        // Each input in every lane, beside neighbours from other ranges.
        zt::Float4 four;
        for (int lane = 0; lane < 4; ++lane)
            four[lane] =
                std::bit_cast<float> (inputs[(i + static_cast<std::size_t> (lane) * 7919) % inputs.size()]);
        const zt::Float4 results = zt::arctangent (four);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (results[lane]),
                       std::bit_cast<std::uint32_t> (std::atan (four[lane])))
                << std::hex << std::bit_cast<std::uint32_t> (four[lane]);

        // And in all four lanes at once, so that four small values take their shorter way together.
        const zt::Float4 same = zt::arctangent (zt::Float4 { x, x, x, x });
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (same[lane]), expected) << std::hex << inputs[i];
    }
}
