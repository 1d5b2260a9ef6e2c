/*
 * Drives the Brimmel processor the way a host would and checks what reaches its engine, its
 * parameters and its listeners. The helpers set a 48 kHz play configuration with stereo out, push
 * MIDI through a silent block, and read back the engine's step list and the step parameters. MIDI
 * notes switch steps and set the octave during processing. Listeners hear of those changes only
 * after flushHostNotifications, so tests that count notifications flush first. Other tests cover
 * bus layouts, tempo lock from the play head, heap use while processing, hostile parameter values
 * and the editor.
 */
#include "BlockAllocations.h"
#include "brimmel/BrimmelAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using brimmel::BrimmelAudioProcessor;

namespace
{
constexpr double kRate = 48000.0;

/** A play head that answers with a fixed tempo. */
struct FixedPlayHead final : juce::AudioPlayHead
{
    // Only the tempo is set; every other field of the returned position keeps its default.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    // At kRate, 120 bpm is a beat of 24000 samples.
    double bpm = 120.0;
};

/** Counts the changes that reach the processor's listeners. */
struct ChangeLog final : juce::AudioProcessorListener
{
    // Records each notification in arrival order as an (index, normalised value) pair, so tests
    // can check both what was announced and in what order.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> changes;
};

// Sets the channel counts first: `inputs` in and always 2 out. It then prepares at kRate with
// `block` as the block size.
void prepared (BrimmelAudioProcessor& p, int inputs, int block)
{
    p.setPlayConfigDetails (inputs, 2, kRate, block);
    p.prepareToPlay (kRate, block);
}

/** Runs one block of `n` samples of silence carrying the given MIDI messages. */
void runWithMidi (BrimmelAudioProcessor& p, std::initializer_list<juce::MidiMessage> messages, int n = 16)
{
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, std::min (position++, n - 1));
    p.processBlock (buffer, midi);
}

std::vector<int> stepsOf (const BrimmelAudioProcessor& p)
{
    // Copies the engine's step list into a plain vector so tests can compare it directly.
    const auto steps = p.getEngine().steps();
    return { steps.begin(), steps.end() };
}

float stepValue (BrimmelAudioProcessor& p, int step)
{
    return p.getParameter (brimmel::kStep0 + step);
}
} // namespace

TEST (BrimmelMidi, NotesSwitchStepsAndSetTheOctaveThroughTheHost)
{
    struct NoteCase
    {
        int note;
        int step;
        float octave; // normalised
    };
    // Each expected step is note % 12, and each expected octave fits (note / 12 - 1) / 8 clamped
    // to 0..1. Note 107 gives step 11 and (8 - 1) / 8 = 0.875, note 127 gives step 7 and 9 / 8
    // clamped to 1, and note 11 gives -1 / 8 clamped to 0.
    const NoteCase cases[] {
        { 61, 1, 0.5f },   { 60, 0, 0.5f },     { 0, 0, 0.0f },   { 11, 11, 0.0f }, { 23, 11, 0.0f },
        { 24, 0, 0.125f }, { 107, 11, 0.875f }, { 108, 0, 1.0f }, { 127, 7, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        BrimmelAudioProcessor p;
        prepared (p, 2, 16);
        // The octave starts at 0.3, which no case expects, so a matching octave can only have come
        // from the note.
        p.setParameter (brimmel::kOctave, 0.3f);
        ChangeLog log;
        p.addListener (&log);

        runWithMidi (p, { juce::MidiMessage::noteOn (3, c.note, static_cast<juce::uint8> (100)) });
        EXPECT_EQ (stepValue (p, c.step), 1.0f);
        EXPECT_EQ (p.getParameter (brimmel::kOctave), c.octave);
        EXPECT_EQ (stepsOf (p), std::vector<int> { c.step });
        EXPECT_TRUE (log.changes.empty()) << "the audio thread leaves telling the host to the message thread";
        p.flushHostNotifications();
        // Exactly two notifications arrive, the octave before the step.
        ASSERT_EQ (log.changes.size(), 2u);
        EXPECT_EQ (log.changes[0], std::make_pair (static_cast<int> (brimmel::kOctave), c.octave));
        EXPECT_EQ (log.changes[1], std::make_pair (brimmel::kStep0 + c.step, 1.0f));

        // Note-off leaves the octave alone; so does a note-on of velocity 0.
        p.setParameter (brimmel::kOctave, 0.3f);
        runWithMidi (p, { juce::MidiMessage::noteOff (3, c.note) });
        EXPECT_EQ (stepValue (p, c.step), 0.0f);
        EXPECT_EQ (p.getParameter (brimmel::kOctave), 0.3f);
        EXPECT_TRUE (stepsOf (p).empty());

        // Switches the step on again so the velocity-0 note-on that follows has something to
        // switch off.
        runWithMidi (p, { juce::MidiMessage::noteOn (1, c.note, static_cast<juce::uint8> (90)) });
        runWithMidi (p, { juce::MidiMessage::noteOn (1, c.note, static_cast<juce::uint8> (0)) });
        EXPECT_EQ (stepValue (p, c.step), 0.0f);
        // Detached before `log` goes out of scope at the end of the iteration, so the processor
        // keeps no pointer to it.
        p.removeListener (&log);
    }
}

TEST (BrimmelMidi, ControllerAllNotesOffClearsEveryStepAndOtherMessagesDoNothing)
{
    BrimmelAudioProcessor p;
    prepared (p, 2, 16);
    // Notes 62, 69 and 65 fall on steps 2, 9 and 5 (note % 12).
    runWithMidi (p, { juce::MidiMessage::noteOn (1, 62, 1.0f), juce::MidiMessage::noteOn (1, 69, 1.0f),
                      juce::MidiMessage::noteOn (1, 65, 1.0f) });
    // Steps switched on within one block join the list in step order.
    EXPECT_EQ (stepsOf (p), (std::vector<int> { 2, 5, 9 }));

    // Controller 7, pitch wheel, program change and aftertouch must all leave the step list as it
    // was.
    runWithMidi (p,
                 { juce::MidiMessage::controllerEvent (1, 7, 0), juce::MidiMessage::pitchWheel (1, 0),
                   juce::MidiMessage::programChange (1, 3), juce::MidiMessage::aftertouchChange (1, 62, 0) });
    EXPECT_EQ (stepsOf (p), (std::vector<int> { 2, 5, 9 }));

    // Drains the notifications left over from the note-ons before the listener is attached, so the
    // log holds only what all-notes-off announces.
    p.flushHostNotifications();
    ChangeLog log;
    p.addListener (&log);
    // allNotesOff is controller 123, sent here on channel 16.
    runWithMidi (p, { juce::MidiMessage::allNotesOff (16) });
    for (int s = 0; s < brimmel::kNumSteps; ++s)
        EXPECT_EQ (stepValue (p, s), 0.0f) << s;
    EXPECT_TRUE (stepsOf (p).empty());
    p.flushHostNotifications();
    // Twelve notifications arrive, beginning with kStep0, although only three steps were on.
    ASSERT_EQ (log.changes.size(), 12u);
    EXPECT_EQ (log.changes.front().first, brimmel::kStep0);
    p.removeListener (&log);
}

TEST (BrimmelMidi, StepListKeepsTheOrderStepsWereEnabledIn)
{
    BrimmelAudioProcessor p;
    prepared (p, 2, 16);
    // Each write is followed by an empty block so the processor takes the value before the next
    // write.
    const auto set = [&p] (int step, float value)
    {
        p.setParameterScaled (brimmel::kStep0 + step, value);
        runWithMidi (p, {});
    };
    set (7, 1.0f);
    set (0, 1.0f);
    EXPECT_EQ (stepsOf (p), (std::vector<int> { 7, 0 }));
    set (3, 0.5f); // exactly 0.5 changes nothing
    set (3, 0.9f);
    EXPECT_EQ (stepsOf (p), (std::vector<int> { 7, 0, 3 }));
    // Switching step 7 off drops it from the front without reordering the rest; switching it on
    // again appends it at the end.
    set (7, 0.0f);
    EXPECT_EQ (stepsOf (p), (std::vector<int> { 0, 3 }));
    set (7, 0.6f);
    set (0, 0.5f); // between on and off: the step stays on
    EXPECT_EQ (stepsOf (p), (std::vector<int> { 0, 3, 7 }));
}

TEST (BrimmelProcessor, DeclaresItsChannelConfigurationsAndFeedsBothOutputsFromOneInput)
{
    BrimmelAudioProcessor p;
    using Layout = juce::AudioProcessor::BusesLayout;
    const auto layout = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        Layout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Mono or stereo in with stereo out is accepted; mono out is not.
    EXPECT_TRUE (p.checkBusesLayoutSupported (
        layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (
        layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (
        p.checkBusesLayoutSupported (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));

    prepared (p, 1, 64);
    // Fully dry, so the output shows only how the input is routed, with no grains mixed in.
    p.setParameter (brimmel::kWetDry, 0.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, 0.75f); // stale data on the unused input
    }
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // Both outputs carry the single input's 0.25; the 0.75 left in the second buffer channel
    // reaches neither.
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), 0.25f) << i;
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), 0.25f) << i;
    }
}

TEST (BrimmelProcessor, TempoLockReadsThePlayHead)
{
    BrimmelAudioProcessor p;
    FixedPlayHead head;
    p.setPlayHead (&head);
    prepared (p, 2, 256);
    // Tempo lock is on and time variation off, so every grain should get the same delay.
    p.setParameter (brimmel::kTimeLock, 1.0f);
    p.setParameter (brimmel::kTimeVari, 0.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // After the 0.1 s glide from "time" 0, every grain is delayed by 24000 / 3 samples at 120 bpm.
    for (int b = 0; b < 40; ++b)
        p.processBlock (buffer, midi);
    int sounding = 0;
    for (int v = 0; v < brimmel::GrainVoices::kNumVoices; ++v)
        if (const auto& grain = p.getEngine().grainVoices().voice (v); grain.active)
        {
            ++sounding;
            // 24000 samples per beat at 120 bpm, divided by 3, gives exactly 8000.
            EXPECT_EQ (grain.delay, 8000.0f) << v;
        }
    // At least one voice must be sounding, so a silent engine cannot pass without any check.
    EXPECT_GT (sounding, 0);
}

TEST (BrimmelProcessor, ProcessBlockNeverTouchesTheHeap)
{
    BrimmelAudioProcessor p;
    FixedPlayHead head;
    // At 97 bpm a beat is 48000 * 60 / 97, about 29690.7 samples, not a whole number.
    head.bpm = 97.0;
    p.setPlayHead (&head);
    prepared (p, 2, 4096);
    p.setParameter (brimmel::kDensity, 1.0f);
    p.setParameter (brimmel::kTimeLock, 1.0f);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 71, 1.0f), 3);
    // Note 64 goes off at sample 7 while 71 stays on, which is why the step list is still
    // non-empty at the end.
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 7);

    const auto allocations = zt::test::allocationsWhileProcessing (
        p, buffer, midi, { 4096, 1, 0, 333, 4096, 4096 },
        [&p] (int n) { p.setParameter (brimmel::kTime, static_cast<float> (n) / 8192.0f); });
    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (p.getEngine().steps().empty());
}

TEST (BrimmelProcessor, WildValuesKeepEveryReadInRangeAndFiniteValuesAFiniteOutput)
{
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // NaN, infinities, huge and out-of-range values, mixed with the edges 0, 0.5 and 1.
    const float wild[] { kNan, kInf, -kInf, 1e30f, -1e30f, -3.0f, 7.0f, 1.5f, 0.0f, 1.0f, 0.5f, -0.2f };

    BrimmelAudioProcessor p;
    prepared (p, 2, 1024);
    // The fixed seed repeats the same picks on every run, so a failure reproduces.
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> pickWild (0, static_cast<int> (std::size (wild)) - 1);
    std::uniform_real_distribution<float> pickFinite (-2.0f, 3.0f);
    // Sizes run from 0 to 1024 inclusive, so empty blocks are among them.
    std::uniform_int_distribution<int> pickSize (0, 1024);
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;

    const auto run = [&] (int n)
    {
        // Keeps the existing data and avoids reallocating, staying within the 1024 samples
        // allocated at first.
        buffer.setSize (2, n, true, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.03f * static_cast<float> (i + 100 * ch)));
        p.processBlock (buffer, midi);
        for (int v = 0; v < brimmel::GrainVoices::kNumVoices; ++v)
        {
            const double position = p.getEngine().grainVoices().voice (v).readPosition;
            // Every voice's read position is checked, sounding or not.
            ASSERT_TRUE (position >= 0.0 && position < 2097152.0) << "voice " << v << ": " << position;
        }
    };

    for (int block = 0; block < 60; ++block)
    {
        SCOPED_TRACE (block);
        for (int i = 0; i < 30; ++i)
            p.setParameter (i, wild[pickWild (random)]);
        run (pickSize (random));
    }

    // Grains of endless length may still sound from the wild run; a new start frees them.
    p.prepareToPlay (kRate, 1024);
    for (int block = 0; block < 60; ++block)
    {
        SCOPED_TRACE (block);
        for (int i = 0; i < 30; ++i)
            p.setParameter (i, pickFinite (random));
        run (pickSize (random));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << ch << ", " << i;
    }
}

TEST (BrimmelProcessor, HasAnEditor)
{
    BrimmelAudioProcessor p;
    EXPECT_TRUE (p.hasEditor());
    // The unique_ptr takes the editor and deletes it at the end of the test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
}
