/*
 * Checks FrameProcessor's host-facing surface through the fixture: the parameter store and its
 * mapped, textual and object views, the notifying setters, channel and program answers, and the
 * audio-thread setter. That setter's writes are held until flushHostNotifications reports them.
 * Each test builds a fresh FixtureProcessor, and the notification tests attach a ListenerLog
 * before writing and detach it before both go out of scope.
 */
#include "AllocationCounter.h"
#include "FrameFixture.h"

#include <gtest/gtest.h>

using zt::test::FixtureProcessor;
using zt::test::ListenerLog;

TEST (FrameProcessor, AnswersOutOfRangeIndicesWithNeutralValues)
{
    FixtureProcessor p;
    // 3 is one past the last parameter, so the cases cover just past the end, below zero and far
    // out.
    for (const int index : { 3, -1, 1000 })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (p.getParameter (index), 0.0f);
        EXPECT_EQ (p.getParameterMin (index), 0.0f);
        EXPECT_EQ (p.getParameterMax (index), 1.0f);
        EXPECT_EQ (p.getParameterDefault (index), 0.0f);
        EXPECT_EQ (p.getParameterDefaultValue (index), 0.0f);
        EXPECT_EQ (p.getParameterName (index), "unknown");
        EXPECT_EQ (p.getParameterText (index), "0.00");
        EXPECT_EQ (p.getScaledParameter (index), 0.0f);

        p.setParameter (index, 0.7f);
        p.setScaledParameter (index, 0.7f);
        p.setParameterNotifyingHost (index, 0.7f);
        // Writes to bad indices are dropped, so the three stored values stay at the table's
        // starting points of 0.3, 0.5 and 0.
        EXPECT_EQ (p.getParameter (0), 0.3f);
        EXPECT_EQ (p.getParameter (1), 0.5f);
        EXPECT_EQ (p.getParameter (2), 0.0f);
    }
}

TEST (FrameProcessor, StoresAndMapsValuesWithoutClamping)
{
    FixtureProcessor p;
    p.setParameter (1, 1.5f);
    EXPECT_EQ (p.getParameter (1), 1.5f);
    EXPECT_FLOAT_EQ (p.getScaledParameter (1), 150.0f);
    EXPECT_EQ (p.getParameterText (1), "150.00");

    p.setParameter (0, -0.5f);
    // -0.5 maps to 1000 * 10^(-3.5), about 0.32, far below the minimum of 10, and it still comes
    // back unclamped.
    EXPECT_FLOAT_EQ (p.getScaledParameter (0), 1000.0f * std::pow (10.0f, -3.5f));

    // The inverse runs unclamped too: -20 * 0.01 gives -0.2.
    p.setScaledParameter (1, -20.0f);
    EXPECT_FLOAT_EQ (p.getParameter (1), -0.2f);
}

TEST (FrameProcessor, ScaledWritesNotifyOnlyWhereTheTableSaysSo)
{
    FixtureProcessor p;
    ListenerLog log;
    p.addListener (&log);

    p.setParameter (1, 0.25f);
    EXPECT_TRUE (log.changes.empty()) << "setParameter must tell nobody";

    // 80 goes through mix's inverse to 0.8, and listeners receive that stored 0-to-1 value rather
    // than the scaled 80.
    p.setScaledParameter (1, 80.0f);
    ASSERT_EQ (log.changes.size(), 1u);
    EXPECT_EQ (log.changes[0].first, 1);
    EXPECT_FLOAT_EQ (log.changes[0].second, 0.8f);
    EXPECT_FLOAT_EQ (p.getParameter (1), 0.8f);

    p.setScaledParameter (2, 1.0f);
    EXPECT_EQ (p.getParameter (2), 1.0f);
    EXPECT_EQ (log.changes.size(), 1u) << "the switch is stored without telling the host";
    EXPECT_EQ (log.gestures, 0);

    p.removeListener (&log);
}

TEST (FrameProcessor, ParameterObjectsAreViewsOfTheStore)
{
    FixtureProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 3);
    ASSERT_EQ (p.getNumParameters(), 3);

    for (int i = 0; i < 3; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), p.getParameterName (i));
        EXPECT_EQ (ranged->getName (100), p.getParameterName (i));
        EXPECT_EQ (ranged->getDefaultValue(), p.getParameterDefaultValue (i));
        EXPECT_EQ (ranged->getValue(), p.getParameter (i));
    }

    params[1]->setValue (1.25f); // what a host does: unclamped, into the store
    EXPECT_EQ (p.getParameter (1), 1.25f);
    p.setParameter (1, 0.75f);
    EXPECT_EQ (params[1]->getValue(), 0.75f);
    EXPECT_EQ (params[1]->getCurrentValueAsText(), "75.00");
    // The second argument limits the length: 1.0 maps to 10000, which has the text 10000.00, and
    // only its first four characters are kept.
    EXPECT_EQ (params[0]->getText (1.0f, 4), "1000");
    EXPECT_EQ (params[2]->getText (1.0f, 100), "");

    // Hosts that show user units see the parameter's own curve.
    auto& time = dynamic_cast<juce::RangedAudioParameter&> (*params[0]);
    // The 0-to-1 conversion uses the table's own mapping: 1 gives 1000 * 10^(3 - 2) = 10000, 2/3
    // gives 1000 * 10^0 = 1000, and 100 goes back to (log10(0.1) + 2) / 3 = 1/3.
    EXPECT_FLOAT_EQ (time.convertFrom0to1 (1.0f), 10000.0f);
    EXPECT_NEAR (time.convertFrom0to1 (2.0f / 3.0f), 1000.0f, 0.01f);
    EXPECT_NEAR (time.convertTo0to1 (100.0f), 1.0f / 3.0f, 1e-6f);
    // Text is read as a scaled value and then taken through the inverse mapping, so "1000" gives
    // 2/3.
    EXPECT_NEAR (params[0]->getValueForText ("1000"), 2.0f / 3.0f, 1e-6f);
}

TEST (FrameProcessor, HostNotifyingSetterReachesListenersAndHostWrapper)
{
    FixtureProcessor p;
    ListenerLog log;
    p.addListener (&log);
    p.setParameterNotifyingHost (0, 0.9f);
    EXPECT_EQ (p.getParameter (0), 0.9f);
    ASSERT_EQ (log.changes.size(), 1u);
    EXPECT_EQ (log.changes[0], std::make_pair (0, 0.9f));
    p.removeListener (&log);
}

TEST (FrameProcessor, NamesChannelsAndAnswersCapabilities)
{
    FixtureProcessor p;
    EXPECT_EQ (p.getName(), "fixture");
    EXPECT_EQ (p.getInputChannelName (0), "1");
    EXPECT_EQ (p.getOutputChannelName (1), "2");
    EXPECT_TRUE (p.isInputChannelStereoPair (0));
    // Any channel index, even one past the two outputs, is answered as part of a stereo pair.
    EXPECT_TRUE (p.isOutputChannelStereoPair (5));
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.silenceInProducesSilenceOut());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Program changes and renames are ignored, so the single program stays current.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "x");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // The one program is named, so hosts that list programs (the VST3 program list) show a name.
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (1), "");
}

TEST (FrameProcessor, OffersExactlyTheIdentityChannelConfigurations)
{
    FixtureProcessor p;
    const auto layout = [] (int ins, int outs)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
        l.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));
        return l;
    };
    // Only the layouts listed in kFixtureConfigurations pass; mono out and six channels do not.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (1, 2)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (2, 2)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (1, 1)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (2, 1)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (6, 6)));
    // A freshly made processor is laid out with two inputs and two outputs.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (FrameProcessor, AudioThreadWritesStoreAtOnceAndReachTheHostAtTheNextFlush)
{
    FixtureProcessor p;
    ListenerLog log;
    p.addListener (&log);
    {
        // The counter sees every heap allocation while it lives, so the audio-thread setter must
        // allocate nothing, even for repeated and out-of-range writes.
        zt::test::ScopedAllocationCounter counter;
        p.setParameterNotifyingHostFromAudioThread (1, 0.8f);
        p.setParameterNotifyingHostFromAudioThread (0, 0.1f);
        // A second write to the same index before a flush replaces the first, so only 0.2 is
        // reported for index 0.
        p.setParameterNotifyingHostFromAudioThread (0, 0.2f);
        p.setParameterNotifyingHostFromAudioThread (3, 0.5f);
        p.setParameterNotifyingHostFromAudioThread (-1, 0.5f);
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_EQ (p.getParameter (1), 0.8f);
    EXPECT_EQ (p.getParameter (0), 0.2f);
    EXPECT_TRUE (log.changes.empty()) << "the audio thread tells nobody itself";

    p.flushHostNotifications();
    // Reports come in index order, not write order: index 1 was written first but is reported
    // second.
    EXPECT_EQ (log.changes, (std::vector<std::pair<int, float>> { { 0, 0.2f }, { 1, 0.8f } }));
    EXPECT_EQ (log.gestures, 0);

    p.flushHostNotifications();
    EXPECT_EQ (log.changes.size(), 2u) << "each write is told once";
    p.removeListener (&log);
}
