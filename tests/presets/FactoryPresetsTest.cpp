// The factory presets of the plug-in this binary links: the bank table, what loading a preset leaves in the
// processor, and the VST3 preset files the build writes of them.
#include "PluginUnderTest.h"

#include "formats/vst3/Vst3Preset.h"
#include "frame/FactoryPresets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

using zt::test::newProcessor;

namespace
{
// Returns the processor's whole saved state, the bytes a host would store, so two states can be
// compared byte for byte.
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Linear search by exact name; -1 when no parameter matches, which the range test reports as a
// failure.
int indexOf (zt::FrameProcessor& p, const char* name)
{
    for (int i = 0; i < p.getNumParameters(); ++i)
        if (p.getParameterName (i) == name)
            return i;
    return -1;
}

/** Parameters whose LV2 ports take whole numbers only: a preset must give them one. */
bool takesWholeNumbers (const juce::String& name)
{
    return name == "octave" || name == "modshape";
}

/** The normalised value the panel stores for a value in its units, found through the processor's own
    scaled write rather than the preset code. */
float storedForPanelValue (int index, float scaled)
{
    // Uses a fresh processor on each call, so the stored value depends only on this one write and
    // not on anything set before.
    auto p = newProcessor();
    p->setScaledParameter (index, scaled);
    return p->getParameter (index);
}
} // namespace

// The first entry must be the untouched defaults. Names are compared lowercased, so two presets
// differing only in case count as a clash, and their file names must differ as well.
TEST (FactoryPresets, BankStartsWithTheDefaultsAndNamesEachPresetOnce)
{
    auto p = newProcessor();
    const auto bank = p->getFactoryPresets();
    ASSERT_GE (bank.size(), 5u);
    EXPECT_STREQ (bank[0].name, "Default");
    EXPECT_TRUE (bank[0].values.empty());

    std::set<juce::String> names;
    std::set<std::string> files;
    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (names.insert (juce::String (preset.name).toLowerCase()).second) << "name used twice";
        EXPECT_TRUE (files.insert (zt::presetFileName (preset)).second) << "file name used twice";
        // Each preset needs a purpose text longer than ten characters.
        EXPECT_GT (std::strlen (preset.purpose), 10u);
    }
}

TEST (FactoryPresets, ValuesLieInsideTheirRangesInThePanelsUnits)
{
    auto p = newProcessor();
    std::set<std::vector<float>> distinct;
    for (const auto& preset : p->getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        std::set<std::string> seen;
        for (const auto& value : preset.values)
        {
            SCOPED_TRACE (value.parameter);
            const auto index = indexOf (*p, value.parameter);
            ASSERT_GE (index, 0) << "no such parameter";
            EXPECT_TRUE (seen.insert (value.parameter).second) << "set twice";
            EXPECT_GE (value.scaled, p->getParameterMin (index));
            EXPECT_LE (value.scaled, p->getParameterMax (index));
            // A parameter ranging exactly 0 to 1 is taken as a switch, so a value such as 0.5
            // there fails.
            if (p->getParameterMin (index) == 0.0f && p->getParameterMax (index) == 1.0f)
            {
                EXPECT_TRUE (value.scaled == 0.0f || value.scaled == 1.0f) << "a switch is 0 or 1";
            }
            if (takesWholeNumbers (value.parameter))
            {
                EXPECT_EQ (value.scaled, std::round (value.scaled));
            }
            // Compares normalised values, so a listed value that only rounds to the default still
            // fails.
            EXPECT_NE (storedForPanelValue (index, value.scaled), p->getParameterDefaultValue (index))
                << "a preset lists only what differs from the defaults";
            // The panel shows the value it was given, to its text's two decimals.
            auto q = newProcessor();
            q->setScaledParameter (index, value.scaled);
            // Allows 0.005 for the two decimals plus a relative 1e-5; for 250 the allowance is
            // 0.005 + 0.0025 = 0.0075.
            EXPECT_NEAR (q->getScaledParameter (index), value.scaled,
                         0.005f + 1e-5f * std::abs (value.scaled));
        }
        // Loads each preset in turn into the same processor; the full normalised vector is its
        // fingerprint, compared against every earlier preset including Default.
        p->loadFactoryPreset (preset);
        std::vector<float> held;
        for (int i = 0; i < p->getNumParameters(); ++i)
            held.push_back (p->getParameter (i));
        EXPECT_TRUE (distinct.insert (held).second) << "sounds like an earlier preset of the bank";
    }
}

TEST (FactoryPresets, LoadingAPresetHoldsExactlyItsValuesAndName)
{
    for (const auto& preset : newProcessor()->getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        auto p = newProcessor();
        // A leftover value here would show up as a mismatch if loading wrote only the listed
        // values and left the rest alone.
        p->setParameter (0, 0.123f); // something to be replaced
        p->loadFactoryPreset (preset);
        EXPECT_EQ (p->getPresetName(), juce::String (preset.name));

        auto fresh = newProcessor();
        for (int i = 0; i < p->getNumParameters(); ++i)
        {
            // An unlisted parameter must be back at its default; a listed one must hold what a
            // fresh processor stores for that scaled value.
            auto expected = fresh->getParameterDefaultValue (i);
            for (const auto& value : preset.values)
                if (p->getParameterName (i) == value.parameter)
                    expected = storedForPanelValue (i, value.scaled);
            // Compares bit patterns, so a one-ulp difference or -0 against 0 fails where a float
            // comparison would not.
            EXPECT_EQ (std::bit_cast<std::uint32_t> (p->getParameter (i)),
                       std::bit_cast<std::uint32_t> (expected))
                << p->getParameterName (i);
        }

        // The chunk a host stores of it restores the very same state.
        const auto chunk = stateOf (*p);
        auto restored = newProcessor();
        // The restored processor must then give byte-identical state.
        restored->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        EXPECT_EQ (stateOf (*restored), chunk);
    }
}

TEST (FactoryPresets, TheOneProgramHasAName)
{
    auto p = newProcessor();
    // Every program slot reports Default, and one index past the end gives an empty name.
    for (int i = 0; i < p->getNumPrograms(); ++i)
        EXPECT_EQ (p->getProgramName (i), "Default");
    EXPECT_EQ (p->getProgramName (p->getNumPrograms()), "");
}

#ifdef ZT_VST3_PRESETS_DIR
TEST (FactoryPresets, TheBuildWritesEachAsTheVst3ComponentState)
{
    const juce::File folder (ZT_VST3_PRESETS_DIR);
    auto p = newProcessor();
    const auto bank = p->getFactoryPresets();
    // One file per preset and nothing else, in a folder named after the plug-in that sits in a
    // folder named after the manufacturer.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), static_cast<int> (bank.size()));
    EXPECT_EQ (folder.getFileName(), p->getName());
    EXPECT_EQ (folder.getParentDirectory().getFileName(), p->getIdentity().manufacturerName);
    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (file));
        p->loadFactoryPreset (preset);
        // An empty result means the file could not be parsed as a VST3 preset.
        const auto state = zt::vst3::componentStateOf (file);
        ASSERT_TRUE (state.has_value());
        EXPECT_EQ (*state, zt::vst3::componentState (stateOf (*p)));
        // The 32 characters from byte 8 follow the 4-byte magic and 4-byte version, the same
        // layout vst3PresetAround below writes.
        EXPECT_EQ (std::string (static_cast<const char*> (file.getData()) + 8, 32),
                   zt::vst3::classId (p->getIdentity()));
    }
}
#endif
