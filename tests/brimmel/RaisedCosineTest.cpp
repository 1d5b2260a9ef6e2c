#include "brimmel/RaisedCosine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using brimmel::RaisedCosine;

namespace
{
/** Counts the arguments whose window differs in any bit from the library form's. */
struct Mismatches
{
    void check (double x)
    {
        const float fast = RaisedCosine::of (x);
        const float library = RaisedCosine::library (x);
        if (std::bit_cast<std::uint32_t> (fast) != std::bit_cast<std::uint32_t> (library) &&
            !(std::isnan (fast) && std::isnan (library)))
            if (count++ == 0)
                first = x;
    }

    long count = 0;
    double first = 0.0;
};
} // namespace

TEST (RaisedCosine, GivesTheLibraryFormsFloatOnEveryWindowPhase)
{
    Mismatches mismatches;

    // The phases grains of many lengths step through, as the voices form them, with fades and without.
    constexpr double kTwoPi = static_cast<double> (6.2831855f);
    for (const double length : { 2.0, 3.0, 17.0, 480.0, 761.5, 4799.0, 48000.0 / 10.0 * 0.999, 96001.0 })
    {
        const double rate = kTwoPi * (1.0 / length);
        for (double since = -2.0; since <= length + 2.0; since += std::max (1.0, length / 40000.0))
            mismatches.check (rate * since);
    }

    // Any angle across the fold and beyond it, tiny angles, and values that are no angle at all.
    std::mt19937_64 generator (20240611);
    std::uniform_real_distribution<double> angle (-8.0, 8.0);
    for (int i = 0; i < 2000000; ++i)
    {
        const double x = angle (generator);
        mismatches.check (x);
        mismatches.check (x * 1e-4);
        mismatches.check (x * 1e-9);
    }
    for (const double x :
         { 0.0, -0.0, 7.2, -7.2, 7.2000001, 1e300, std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
           std::numeric_limits<double>::denorm_min() })
        mismatches.check (x);

    EXPECT_EQ (mismatches.count, 0) << "first at " << mismatches.first;
}

TEST (RaisedCosine, TurnedWindowKeepsEveryBitAlongWholeWindows)
{
    // Phases as the voices form them, the step times the time since a start on the sample counter: short
    // grains of many lengths and the 50 ms fades at several rates, late in a session, with starts between
    // samples; then a turn that skips samples or goes back starts afresh.
    constexpr double kTwoPi = static_cast<double> (6.2831855f);
    long mismatches = 0;
    double first = 0.0;
    const auto check = [&] (double phase, float turned)
    {
        const float exact = RaisedCosine::of (phase);
        if (std::bit_cast<std::uint32_t> (turned) != std::bit_cast<std::uint32_t> (exact) &&
            mismatches++ == 0)
            first = phase;
    };

    std::vector<double> steps;
    for (const double length :
         { 1.0, 2.0, 3.0, 17.0, 480.0, 761.5, 4799.0, 4800.0, 9600.0, 19200.0, 96001.0 })
        steps.push_back (kTwoPi * (1.0 / length));
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        steps.push_back (kTwoPi * (10.0 / rate));

    for (const double step : steps)
        for (const double offset : { 0.0, 0.25, 0.7281, 0.999 })
        {
            brimmel::RaisedCosineTurn turn;
            turn.begin (step);
            const double start = 987654321.0 + offset;
            const double samples = std::ceil (6.2832 / step) + 2.0;
            for (double now = std::ceil (start); now <= start + samples; now += 1.0)
                check (step * (now - start), turn.at (now - start));

            // The same window turned a stretch at a time, two samples side by side, as the voices render it.
            brimmel::RaisedCosineTurn stretches;
            stretches.begin (step);
            std::vector<float> run (128);
            for (double now = std::ceil (start); now <= start + samples; now += 128.0)
            {
                const auto count = static_cast<int> (std::min (128.0, start + samples - now + 1.0));
                stretches.run (now - start, count, run.data());
                for (int k = 0; k < count; ++k)
                    check (step * (now + k - start), run[static_cast<std::size_t> (k)]);
            }

            turn.begin (step);
            for (const double later : { 3.0, 4.0, 9.0, 10.0, 2.0, 3.0 })
                check (step * (std::ceil (start) + later - start),
                       turn.at (std::ceil (start) + later - start));
        }

    EXPECT_EQ (mismatches, 0) << "first at " << first;
}
