#pragma once

#include "GoldenDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zt::test
{
/** A test signal without library functions, the same on every machine: a hashed noise, a sawtooth and a
    click every 4801 samples, sample s of a channel at the given level. */
inline float goldenSignal (int channel, std::int64_t s, float level)
{
    auto h = static_cast<std::uint32_t> (s) * 2654435761u + static_cast<std::uint32_t> (channel) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const float noise = static_cast<float> (h >> 8) * 0x1p-24f - 0.5f;
    const std::int64_t period = 97 + 13 * channel;
    const float saw = static_cast<float> (s % period) / static_cast<float> (period) - 0.5f;
    const float click = s % 4801 == 0 ? 0.9f : 0.0f;
    return level * (0.3f * noise + 0.5f * saw + click);
}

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

/** Whether this run records the golden renders instead of checking them: ZT_GOLDEN_WRITE set in the
    environment, after a change of sound that was meant (docs/goldens.md). */
inline bool recordingGoldens()
{
    return std::getenv ("ZT_GOLDEN_WRITE") != nullptr;
}

/** Compares a render with the reference file `directory/name.f32` (raw little-endian floats) and expects
    every bit to match, reporting how far off a render that fails is; while recording, writes the file
    instead. */
inline void expectMatchesReference (const std::string& directory, const std::string& name,
                                    const std::vector<float>& rendered)
{
    const auto path = directory + "/" + name + ".f32";
    if (recordingGoldens())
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

/** The whole check of one golden case (a `name`, a `digest` and whether its render is kept whole as
    `reference`): the digest of every bit, and the kept reference where the case has one, so a failure also
    tells how far off the render is. While recording, prints the case's new digest line instead and writes its
    reference. */
template <typename Case>
void expectGolden (const char* folder, const Case& golden, const std::vector<float>& rendered)
{
    GoldenDigest digest;
    digest.add (rendered);
    if (recordingGoldens())
        std::printf ("golden %s %s\n", std::string (golden.name).c_str(), digest.hex().c_str());
    else
        EXPECT_EQ (digest.hex(), golden.digest) << "golden " << golden.name;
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

/** One engine's golden suite: a test `suite.KeepsEveryBitOfTodaysRender/<name>` for each case of `cases` (a
    container of `Case`), rendered by `render` (a function from a case to its samples) and checked with
    expectGolden against the references in ZT_GOLDEN_DIR. */
#define ZT_GOLDEN_RENDER_SUITE(suite, Case, cases, render)                                                   \
    [[maybe_unused]] void PrintTo (const Case& c, std::ostream* os)                                          \
    {                                                                                                        \
        *os << c.name;                                                                                       \
    }                                                                                                        \
    class suite : public testing::TestWithParam<Case>                                                        \
    {                                                                                                        \
    };                                                                                                       \
    TEST_P (suite, KeepsEveryBitOfTodaysRender)                                                              \
    {                                                                                                        \
        zt::test::expectGolden (ZT_GOLDEN_DIR, GetParam(), render (GetParam()));                             \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P (Cases, suite, testing::ValuesIn (cases), zt::test::goldenCaseName<Case>)
