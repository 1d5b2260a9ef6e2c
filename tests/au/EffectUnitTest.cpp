/*
 * Runs the AudioUnit wrapper's checks per plug-in row, with a fresh EffectUnit in each test. It
 * covers the declared identity and channel configurations, parameters in user units with their
 * round trips, and listener announcements. It also covers state in the class-info dictionary,
 * refusal of another unit's dictionary, rendering that takes no memory and never reports silence,
 * MIDI that reaches only a unit of the MIDI-effect type, and refused formats.
 * ScopedAllocationCounter counts the allocations made while it is alive, which is how the
 * no-allocation claims are checked.
 */
#include "formats/au/EffectUnit.h"
#include "AllocationCounter.h"

#include "PluginUnderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using zt::au::EffectUnit;
using zt::au::Status;

namespace
{
/** What one plug-in declares to AudioUnit hosts. */
struct PluginRow
{
    const char* name;
    // Each entry gives inputs and outputs, in the order the unit must offer them.
    std::vector<zt::ChannelConfiguration> configurations;
    // Compared with "aumf" to decide whether the unit takes MIDI.
    std::uint32_t componentType;
    const char* entryPoint;
    const char* factory;
    int rangedParameter; // one parameter with a wide range in user units
    // The minimum, maximum and default are in user units, as getParameterInfo reports them.
    float minValue;
    float maxValue;
    // The normalised value a write of maxValue should store.
    float defaultValue;
    float normalisedAtMax;  // lagwell's time reports 10 s but its curve reaches 5 s at 1
    int notifyingParameter; // one whose scaled writes reach listeners
};

// clang-format off
const PluginRow kRows[] {
    // name      configurations          type                       entry point       factory             p  min    max       default at max      notifying
    { "brimmel", { { 1, 2 }, { 2, 2 } }, zt::fourCharCode ("aumf"), "brimmelAUEntry", "brimmelAUFactory", 0, 10.0f, 10000.0f, 79.4f,  1.0f,       2 },
    { "lagwell", { { 1, 1 }, { 2, 2 } }, zt::fourCharCode ("aufx"), "delayAUEntry",   "delayAUFactory",   0, 1.0f,  10000.0f, 30.2f,  1.0813823f, 1 },
    { "tamblor", { { 1, 1 }, { 2, 2 } }, zt::fourCharCode ("aufx"), "tamblorAUEntry", "tamblorAUFactory", 0, 0.1f,  10.0f,    1.0f,   1.0f,       1 },
};
// clang-format on

/** Records each announcement with the value the listener reads back. */
struct Announcements final : zt::au::ParameterListener
{
    void parameterChanged (EffectUnit& unit, int parameterId) override
    {
        // The value is read back at announcement time; -1 marks a unit that reported none.
        heard.push_back ({ parameterId, unit.getParameter (parameterId).value_or (-1.0f) });
    }

    std::vector<std::pair<int, float>> heard;
};

class AudioUnitLayer : public ::testing::TestWithParam<PluginRow>
{
protected:
    EffectUnit unit { zt::test::newProcessor() };
};

/** Within a relative tolerance: the mapping to and from user units runs in single precision. */
void expectNear (float expected, float actual)
{
    // The tolerance scales with the value: 10000 allows ±1 and 0.1 allows ±1e-5, while an expected
    // 0 must match exactly.
    EXPECT_NEAR (expected, actual, std::abs (expected) * 1e-4f) << "expected " << expected;
}
} // namespace

TEST_P (AudioUnitLayer, DeclaresTheIdentity)
{
    const auto& row = GetParam();
    EXPECT_EQ (unit.getProcessor().getName(), row.name);
    EXPECT_EQ (unit.getVersion(), 0x00090002u);
    EXPECT_EQ (unit.getComponentType(), row.componentType);
    EXPECT_TRUE (unit.supportsTail());
    EXPECT_GT (unit.getTailTime(), 0.0) << "every plug-in sounds on after its input at its defaults";
    // The unit reports the processor's tail length as it is, not a value of its own.
    EXPECT_EQ (unit.getTailTime(), unit.getProcessor().getTailLengthSeconds());
    EXPECT_EQ (zt::au::entryPointName (unit.getProcessor().getIdentity()), row.entryPoint);
    EXPECT_EQ (zt::au::factoryName (unit.getProcessor().getIdentity()), row.factory);

    const auto offered = unit.getSupportedNumChannels();
    ASSERT_EQ (offered.size(), row.configurations.size());
    for (size_t i = 0; i < offered.size(); ++i)
    {
        EXPECT_EQ (offered[i].inputs, row.configurations[i].inputs) << "configuration " << i;
        EXPECT_EQ (offered[i].outputs, row.configurations[i].outputs) << "configuration " << i;

        // Every offered configuration must initialise at 48 kHz and 512 frames and report no
        // latency.
        ASSERT_EQ (unit.initialize (48000.0, 512, offered[i].inputs, offered[i].outputs), Status::ok);
        EXPECT_EQ (unit.getLatency(), 0.0);
    }
}

TEST_P (AudioUnitLayer, ParametersAreInUserUnits)
{
    const auto& row = GetParam();
    auto& processor = unit.getProcessor();
    for (int i = 0; i < unit.getNumParameters(); ++i)
    {
        const auto info = unit.getParameterInfo (i);
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->name, processor.getParameterName (i));
        EXPECT_EQ (info->minValue, processor.getParameterMin (i));
        EXPECT_EQ (info->maxValue, processor.getParameterMax (i));
        EXPECT_EQ (info->defaultValue, processor.getParameterDefault (i));
        EXPECT_EQ (info->unit, zt::au::kGenericUnit);
        // Reads are in user units, the same as the processor's scaled value.
        EXPECT_EQ (unit.getParameter (i), processor.getScaledParameter (i));
    }

    const auto p = row.rangedParameter;
    const auto info = unit.getParameterInfo (p);
    EXPECT_EQ (info->minValue, row.minValue);
    EXPECT_EQ (info->maxValue, row.maxValue);
    EXPECT_EQ (info->defaultValue, row.defaultValue);

    // Writes land in the store as normalised values and read back in user units.
    const struct
    {
        float scaled;
        float normalised;
    } writes[] { { row.minValue, 0.0f }, { row.maxValue, row.normalisedAtMax } };
    for (const auto& write : writes)
    {
        EXPECT_EQ (unit.setParameter (p, write.scaled), Status::ok);
        EXPECT_NEAR (processor.getParameter (p), write.normalised, 1e-5f);
        expectNear (write.scaled, *unit.getParameter (p));
    }
    // Geometric middle: for a range of 0.1 to 10 it is 1, which the power-of-ten fliptime curve
    // stores as 0.5.
    const auto middle = std::sqrt (row.minValue * row.maxValue);
    unit.setParameter (p, middle);
    expectNear (middle, *unit.getParameter (p));

    // Both neighbours of the valid range are refused by info, read and write alike.
    for (const int outside : { -1, unit.getNumParameters() })
    {
        EXPECT_FALSE (unit.getParameterInfo (outside).has_value());
        EXPECT_FALSE (unit.getParameter (outside).has_value());
        EXPECT_EQ (unit.setParameter (outside, 1.0f), Status::invalidParameter);
    }
}

TEST_P (AudioUnitLayer, ChangesThroughTheProcessorReachListeners)
{
    const auto p = GetParam().notifyingParameter;
    auto& processor = unit.getProcessor();
    Announcements listener;
    ASSERT_TRUE (unit.addListener (listener));

    // One announcement, whose read-back already equals the new scaled value.
    processor.setParameterNotifyingHost (p, 0.25f);
    ASSERT_EQ (listener.heard.size(), 1u);
    EXPECT_EQ (listener.heard[0].first, p);
    EXPECT_EQ (listener.heard[0].second, processor.getScaledParameter (p));

    // The host's own silent writes are not echoed back.
    processor.setParameter (p, 0.75f);
    EXPECT_EQ (listener.heard.size(), 1u);

    // A write through the unit in user units is announced, unlike the processor's plain
    // setParameter above.
    unit.setParameter (p, unit.getParameterInfo (p)->maxValue);
    ASSERT_EQ (listener.heard.size(), 2u);
    EXPECT_EQ (listener.heard[1].second, *unit.getParameter (p));

    unit.removeListener (listener);
    // Once the listener is removed it hears nothing more.
    processor.setParameterNotifyingHost (p, 0.5f);
    EXPECT_EQ (listener.heard.size(), 2u);
}

TEST_P (AudioUnitLayer, StateTravelsInTheClassInfoDictionary)
{
    auto& source = unit.getProcessor();
    for (int i = 0; i < source.getNumParameters(); ++i)
        source.setParameter (i, 0.1f + 0.8f / static_cast<float> (i + 3));
    const auto saved = unit.saveState();

    // at() throws if the key is missing, and get_if gives null if the entry is not a memory block.
    const auto* block = std::get_if<juce::MemoryBlock> (&saved.at (zt::au::kPluginStateKey));
    ASSERT_NE (block, nullptr);
    juce::MemoryBlock direct;
    source.getStateInformation (direct);
    EXPECT_EQ (*block, direct);

    EffectUnit restored { zt::test::newProcessor() };
    ASSERT_EQ (restored.restoreState (saved), Status::ok);
    for (int i = 0; i < source.getNumParameters(); ++i)
        EXPECT_EQ (restored.getProcessor().getParameter (i), source.getParameter (i)) << "parameter " << i;

    // Only the state block restores: the base classes' own parameter record is dropped, from a copy.
    auto recordOnly = saved;
    recordOnly.erase (zt::au::kPluginStateKey);
    EffectUnit untouched { zt::test::newProcessor() };
    // The parameter record is still in the dictionary, yet every value stays at its default.
    ASSERT_EQ (untouched.restoreState (recordOnly), Status::ok);
    EXPECT_TRUE (recordOnly.contains (zt::au::kDataKey));
    for (int i = 0; i < source.getNumParameters(); ++i)
        EXPECT_EQ (untouched.getProcessor().getParameter (i),
                   untouched.getProcessor().getParameterDefaultValue (i));
}

TEST_P (AudioUnitLayer, AnotherUnitsDictionaryChangesNothing)
{
    const auto saved = unit.saveState();
    const char* keys[] { zt::au::kVersionKey, zt::au::kTypeKey, zt::au::kSubtypeKey,
                         zt::au::kManufacturerKey };
    for (const auto* key : keys)
    {
        auto foreign = saved;
        // Each copy changes one identity key; the restore must be refused and leave untouched the
        // 0.625 set just before it.
        foreign[key] = std::int64_t { 1 };
        EffectUnit other { zt::test::newProcessor() };
        other.getProcessor().setParameter (0, 0.625f);
        EXPECT_EQ (other.restoreState (foreign), Status::invalidPropertyValue) << key;
        EXPECT_EQ (other.getProcessor().getParameter (0), 0.625f) << key;
    }

    auto wrongKind = saved;
    // The state key holding a string instead of a block is refused too.
    wrongKind[zt::au::kPluginStateKey] = std::string ("not a block");
    EXPECT_EQ (unit.restoreState (wrongKind), Status::invalidPropertyValue);
}

TEST_P (AudioUnitLayer, RendersAreNeverFlaggedSilent)
{
    constexpr int kFrames = 256;
    for (const auto& configuration : GetParam().configurations)
    {
        ASSERT_EQ (unit.initialize (44100.0, kFrames, configuration.inputs, configuration.outputs),
                   Status::ok);
        // Each render passes the same pointers for input and output, so it runs in place.
        std::vector<std::vector<float>> channels (2, std::vector<float> (kFrames, 0.0f));
        float* pointers[] { channels[0].data(), channels[1].data() };

        // Full, one, zero and one-too-many frames; the last is refused with
        // tooManyFramesToProcess, so the 256-sample vectors are never overrun.
        for (const int frames : { kFrames, 1, 0, kFrames + 1 })
        {
            // The silence bit comes with an extra bit 1 set, so the check shows that only the
            // silence bit is cleared, on every call including refused ones, and that the other
            // bits stay.
            std::uint32_t flags = zt::au::kOutputIsSilence | 1u;
            const zt::test::ScopedAllocationCounter allocations;
            const auto status = unit.render (flags, pointers, pointers, frames);
            EXPECT_EQ (allocations.count(), 0u);
            EXPECT_EQ (flags, 1u) << frames << " frames";
            EXPECT_EQ (status, frames > kFrames ? Status::tooManyFramesToProcess : Status::ok);
        }
        // Whatever the renders did, every sample left in the buffers is finite.
        for (const auto& channel : channels)
            for (const float sample : channel)
                ASSERT_TRUE (std::isfinite (sample));
    }
}

TEST_P (AudioUnitLayer, NotesReachOnlyAPlugInThatTakesMidi)
{
    const auto takesMidi = GetParam().componentType == zt::fourCharCode ("aumf");
    auto& processor = unit.getProcessor();
    // MIDI before initialisation is refused as uninitialized.
    EXPECT_EQ (unit.midiEvent (0x90, 61, 100, 0), Status::uninitialized);
    ASSERT_EQ (unit.initialize (48000.0, 64, 2, 2), Status::ok);

    std::vector<float> before;
    for (int i = 0; i < processor.getNumParameters(); ++i)
        before.push_back (processor.getParameter (i));

    std::vector<float> silence (64, 0.0f);
    float* channels[] { silence.data(), silence.data() };
    std::uint32_t flags = 0;
    // A flood fills the queue without taking memory; the render empties it.
    const zt::test::ScopedAllocationCounter allocations;
    // A note with a large offset is accepted, while a system status byte (0xf0) is refused.
    EXPECT_EQ (unit.midiEvent (0x90, 61, 100, 1000), Status::ok);
    EXPECT_EQ (unit.midiEvent (0xf0, 0, 0, 0), Status::invalidPropertyValue);
    auto status = Status::ok;
    // Controller events are queued until the queue reports full; the loop stops after 2000
    // attempts at most.
    for (int i = 0; i < 2000 && status == Status::ok; ++i)
        status = unit.midiEvent (0xb0, 1, i, -i);
    EXPECT_EQ (status, Status::midiQueueFull);
    // The render empties the queue, so the next event is accepted again.
    EXPECT_EQ (unit.render (flags, channels, channels, 64), Status::ok);
    EXPECT_EQ (unit.midiEvent (0x80, 61, 0, 0), Status::ok);
    EXPECT_EQ (allocations.count(), 0u);

    int changed = 0;
    for (int i = 0; i < processor.getNumParameters(); ++i)
        changed += processor.getParameter (i) != before[static_cast<size_t> (i)] ? 1 : 0;
    // Only a unit of the MIDI-effect type may turn the queued events into parameter changes; any
    // other must leave every parameter as it was.
    EXPECT_EQ (changed > 0, takesMidi) << changed << " parameters changed";
}

TEST_P (AudioUnitLayer, RefusesFormatsItDoesNotOffer)
{
    std::uint32_t flags = zt::au::kOutputIsSilence;
    // Rendering before initialisation is refused, and the silence flag is still cleared.
    EXPECT_EQ (unit.render (flags, nullptr, nullptr, 16), Status::uninitialized);
    EXPECT_EQ (flags, 0u);

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double rate;
        int frames;
        int inputs;
        int outputs;
        Status expected;
    } cases[] {
        { 0.0, 512, 2, 2, Status::formatNotSupported },
        { nan, 512, 2, 2, Status::formatNotSupported },
        { -48000.0, 512, 2, 2, Status::formatNotSupported },
        { 48000.0, 0, 2, 2, Status::invalidPropertyValue },
        { 48000.0, zt::au::kMaxFramesPerSlice + 1, 2, 2, Status::invalidPropertyValue },
        { 48000.0, 512, 2, 1, Status::formatNotSupported },
        { 48000.0, 512, 0, 2, Status::formatNotSupported },
        { 48000.0, 512, 6, 6, Status::formatNotSupported },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (unit.initialize (c.rate, c.frames, c.inputs, c.outputs), c.expected)
            << c.rate << " Hz, " << c.frames << " frames, " << c.inputs << " in, " << c.outputs << " out";
        // The unit was never initialised, and a refused initialize must leave it that way.
        EXPECT_FALSE (unit.isInitialized());
    }
}

// Each test instance is named after its row.
INSTANTIATE_TEST_SUITE_P (Plugin, AudioUnitLayer, ::testing::ValuesIn (zt::test::rowsUnderTest (kRows)),
                          [] (const auto& row) { return std::string (row.param.name); });
