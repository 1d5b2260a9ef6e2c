#pragma once

#include "frame/FrameProcessor.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zt::test
{
/** A setting of one parameter, normalised. */
using Setting = std::pair<int, float>;

/** A row of a tail table: the settings before the impulse, and those made one block after it. */
struct TailCase
{
    const char* name;
    std::vector<Setting> settings;
    std::vector<Setting> afterImpulse {};
};

/** Test output names a row by its name. */
inline void PrintTo (const TailCase& row, std::ostream* out)
{
    *out << row.name;
}

/** What a processor reports as its tail and how long the sound its input left actually lasted. */
struct TailMeasure
{
    double reported = 0.0;
    double measured = 0.0;  ///< seconds from the impulse to the last output sample at -120 dBFS or above
    double lateLevel = 0.0; ///< the largest difference in the last second rendered
    double renderedSeconds = 0.0;
};

/** Renders a full-scale impulse on both inputs through one fresh processor and silence through another,
    with the same settings, at 48 kHz in blocks of 512, and compares them: the difference is what the
    impulse left behind, free of what the plug-in makes of silence alone. The render runs one second past
    the reported tail (or `endlessSeconds` when the tail is infinite). */
inline TailMeasure measureTail (const std::function<std::unique_ptr<zt::FrameProcessor>()>& make,
                                const TailCase& row, double endlessSeconds = 6.0)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    auto withImpulse = make();
    auto silent = make();
    for (auto* p : { withImpulse.get(), silent.get() })
    {
        for (const auto& [index, value] : row.settings)
            p->setParameter (index, value);
        p->setPlayConfigDetails (2, 2, kRate, kBlock);
        p->prepareToPlay (kRate, kBlock);
    }

    TailMeasure result;
    const auto settleAfterImpulse = [&]
    {
        for (auto* p : { withImpulse.get(), silent.get() })
            for (const auto& [index, value] : row.afterImpulse)
                p->setParameter (index, value);
    };
    settleAfterImpulse(); // the reported tail is the one for the settings the sound ends under
    result.reported = withImpulse->getTailLengthSeconds();
    for (auto* p : { withImpulse.get(), silent.get() })
        for (const auto& [index, value] : row.settings)
            p->setParameter (index, value);

    const double seconds = (std::isfinite (result.reported) ? result.reported : endlessSeconds) + 1.0;
    const auto blocks = static_cast<int> (std::ceil (seconds * kRate / kBlock));
    result.renderedSeconds = blocks * kBlock / kRate;
    const auto lastSecondFrom = static_cast<long> (blocks) * kBlock - static_cast<long> (kRate);

    juce::AudioBuffer<float> a (2, kBlock), b (2, kBlock);
    juce::MidiBuffer midi;
    long lastLoud = -1;
    for (int block = 0; block < blocks; ++block)
    {
        if (block == 1)
            settleAfterImpulse();
        a.clear();
        b.clear();
        if (block == 0)
        {
            a.setSample (0, 0, 1.0f);
            a.setSample (1, 0, 1.0f);
        }
        withImpulse->processBlock (a, midi);
        silent->processBlock (b, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
            {
                const double d = std::abs (static_cast<double> (a.getSample (c, i) - b.getSample (c, i)));
                const long at = static_cast<long> (block) * kBlock + i;
                if (d >= 1.0e-6)
                    lastLoud = std::max (lastLoud, at);
                if (at >= lastSecondFrom)
                    result.lateLevel = std::max (result.lateLevel, d);
            }
    }
    result.measured = static_cast<double> (std::max (lastLoud, 0L)) / kRate; // the impulse is sample 0
    return result;
}

/** Prints a row of the tail table: the reported tail, the measured one and how much longer the first is. */
/** The test name of a row of a tail table. */
inline std::string tailCaseName (const ::testing::TestParamInfo<TailCase>& info)
{
    return "case" + std::to_string (info.index);
}

inline void printTail (const char* plugin, const TailCase& row, const TailMeasure& m)
{
    std::cout << "[tail] " << plugin << " / " << row.name << ": reported " << m.reported << " s, measured "
              << m.measured << " s";
    if (std::isfinite (m.reported))
        std::cout << ", longer than needed by " << (m.reported - m.measured) << " s";
    std::cout << "\n";
}
} // namespace zt::test
