#pragma once

#include "GoldenDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace zt::test
{
/** How far a render is from its reference: the largest absolute difference of any sample and the index of the
    first sample whose bits differ (-1 when every bit matches and the lengths agree). */
struct RenderDifference
{
    double maxAbs = 0.0;
    std::int64_t first = -1;
};

inline RenderDifference renderDifference (const std::vector<float>& rendered,
                                          const std::vector<float>& reference)
{
    RenderDifference difference;
    const auto common = std::min (rendered.size(), reference.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        const bool same =
            std::bit_cast<std::uint32_t> (rendered[i]) == std::bit_cast<std::uint32_t> (reference[i]);
        if (same)
            continue;
        if (difference.first < 0)
            difference.first = static_cast<std::int64_t> (i);
        const double d = std::abs (static_cast<double> (rendered[i]) - static_cast<double> (reference[i]));
        difference.maxAbs =
            std::isnan (d) ? std::numeric_limits<double>::infinity() : std::max (difference.maxAbs, d);
    }
    if (rendered.size() != reference.size() && difference.first < 0)
        difference.first = static_cast<std::int64_t> (common);
    return difference;
}

/** Compares a render with the reference file `directory/name.f32` (raw little-endian floats) and expects
   every bit to match, reporting how far off a render that fails is. With ZT_GOLDEN_WRITE set in the
   environment it writes the file instead, which is how a reference is made after a change of sound that was
   meant. */
inline void expectMatchesReference (const std::string& directory, const std::string& name,
                                    const std::vector<float>& rendered)
{
    const auto path = directory + "/" + name + ".f32";
    if (std::getenv ("ZT_GOLDEN_WRITE") != nullptr)
    {
        std::ofstream out (path, std::ios::binary);
        out.write (reinterpret_cast<const char*> (rendered.data()),
                   static_cast<std::streamsize> (rendered.size() * sizeof (float)));
        ASSERT_TRUE (out.good()) << "cannot write " << path;
        return;
    }

    std::ifstream in (path, std::ios::binary | std::ios::ate);
    ASSERT_TRUE (in.good()) << "no reference render at " << path;
    std::vector<float> reference (static_cast<std::size_t> (in.tellg()) / sizeof (float));
    in.seekg (0);
    in.read (reinterpret_cast<char*> (reference.data()),
             static_cast<std::streamsize> (reference.size() * sizeof (float)));

    const auto difference = renderDifference (rendered, reference);
    EXPECT_EQ (difference.first, -1) << name << ": " << rendered.size() << " samples against "
                                     << reference.size() << ", first differing sample " << difference.first
                                     << ", largest difference " << difference.maxAbs;
}
/** The whole check of one golden case: the digest of every bit, and the kept reference where the case has
    one, so a failure also tells how far off the render is. */
template <typename Case>
void expectGolden (const char* folder, const Case& golden, const std::vector<float>& rendered)
{
    GoldenDigest digest;
    digest.add (rendered);
    EXPECT_EQ (digest.hex(), golden.digest);
    if (golden.reference)
        expectMatchesReference (folder, golden.name, rendered);
}

/** Names a golden case's test after the case. */
template <typename Case>
std::string goldenCaseName (const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}
} // namespace zt::test
