/*
 * Supplies the shared test processor and a listener recorder for the frame tests. FixtureProcessor
 * passes the identity and parameter table to FrameProcessor and does no audio work of its own, so
 * the tests exercise only the frame's parameter store, state chunk and host callbacks. ListenerLog
 * is attached with addListener to see which of those changes reach the host side.
 */
#pragma once

#include "frame/FrameProcessor.h"

#include <array>
#include <cmath>

namespace zt::test
{
/** A minimal processor on the frame: three parameters with a power-of-ten, a linear and an identity
    mapping, one of them written silently by its scaled setter. */
inline constexpr ChannelConfiguration kFixtureConfigurations[] { { 1, 2 }, { 2, 2 } };

// stateRootTag names the root element of saved state, and stateVersion is written into that
// element as pluginVersion="2".
inline constexpr PluginIdentity kFixtureIdentity {
    .displayName = "fixture",
    .manufacturerName = "Zentrobel",
    .manufacturerCode = "ZTRB",
    .pluginCode = "Zfix",
    .version = "0.9.2",
    .versionCode = 0x00090002,
    .stateRootTag = "fixture",
    .stateVersion = 2.0,
    .channelConfigurations = kFixtureConfigurations,
};

// For time, the stored 0.3 maps to 1000 * 10^(0.9 - 2), about 79.4, and the inverse takes 1000
// back to (log10(1) + 2) / 3 = 2/3.
inline const std::array<ParameterSpec, 3> kFixtureParameters { {
    { "time", 10.0f, 10000.0f, 79.4f, 0.3f,
      [] (float v) { return 1000.0f * std::pow (10.0f, 3.0f * v - 2.0f); },
      [] (float x) { return (std::log10 (x * 0.001f) + 2.0f) * 0.33333334f; }, 2, true },
    { "mix", 0.0f, 100.0f, 50.0f, 0.5f, [] (float v) { return 100.0f * v; },
      [] (float x) { return x * 0.01f; }, 2, true },
    { "switch", 0.0f, 1.0f, 0.0f, 0.0f, unmapped, unmapped, ParameterSpec::kNoText, false },
} };

class FixtureProcessor final : public FrameProcessor
{
public:
    FixtureProcessor()
        : FrameProcessor (kFixtureIdentity, kFixtureParameters, 1)
    {
    }

    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        clearOutputsFrom (buffer, getTotalNumInputChannels());
    }
    using FrameProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};

/** Records what reaches the processor's listeners. */
struct ListenerLog final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    std::vector<std::pair<int, float>> changes;
    int gestures = 0;
};
} // namespace zt::test
