/*
 * Checks the plugin processor as a host sees it: the parameter table's names, ranges and texts,
 * the scaled setters and their notifications, and the saved chunk byte for byte along with
 * restoring it. It also covers the generic editor, tempo lock against a fixed play head, mono
 * processing, processBlock's freedom from heap use, and which thread reads in the square shape's
 * table. Helpers run processBlock in host-sized blocks over one buffer, count listener callbacks,
 * fake a play head and wrap a document in the chunk layout the processor writes.
 */
#include "BlockAllocations.h"
#include "EngineRig.h"
#include "lagwell/DelayAudioProcessor.h"
#include "ParameterAnswers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

using lagwell::DelayAudioProcessor;

namespace
{
// One expected answer set per index, checked by expectAnswers; indices 19 and -1 lie outside the
// 19 parameters and expect "unknown" over 0 to 1.
struct ParameterRow
{
    int index;
    zt::test::ParameterAnswers answers;
};

/** Records how many parameter changes reach the processor's listeners. */
struct ChangeCounter final : juce::AudioProcessorListener
{
    // Called for each change that reaches listeners; the scaled-write test expects exactly one
    // call per write.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

/** A play head that answers with a fixed tempo, or with no tempo. */
struct FixedPlayHead final : juce::AudioPlayHead
{
    // With no bpm stored, the position carries no tempo, which the tempo test expects to behave
    // like having no play head at all.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

    std::optional<double> bpm;
};

/** Runs the buffer through the processor in blocks of at most `block` samples. */
void processInBlocks (DelayAudioProcessor& p, juce::AudioBuffer<float>& buffer, int block)
{
    juce::MidiBuffer midi;
    // Each part points into the buffer's own channels from sample done, so processing writes in
    // place; 50,000 samples in blocks of 512 run as 97 full blocks and a last one of 336.
    for (int done = 0; done < buffer.getNumSamples(); done += block)
    {
        const int n = std::min (block, buffer.getNumSamples() - done);
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), done, n);
        p.processBlock (part, midi);
    }
}

/** A chunk around the given document, as hosts hand it back. */
juce::MemoryBlock chunkFor (const std::string& xml)
{
    juce::MemoryBlock chunk;
    // Four marker bytes, then the document's length in four bytes, then the document itself.
    chunk.append ("VC2!", 4);
    const auto length = static_cast<std::uint32_t> (xml.size());
    // Shifts 0, 8, 16 and 24 write the length least significant byte first: a length of 300
    // becomes 0x2C, 0x01, 0x00, 0x00.
    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto byte = static_cast<char> ((length >> shift) & 0xff);
        chunk.append (&byte, 1);
    }
    // size() + 1 includes the null that std::string keeps after its characters, so the chunk is 9
    // bytes longer than the document.
    chunk.append (xml.data(), xml.size() + 1);
    return chunk;
}
} // namespace

TEST (DelayParameters, AFreshInstanceAnswersHostsFromTheTable)
{
    DelayAudioProcessor p;
    const ParameterRow rows[] {
        { 0, "time", 1.0f, 10000.0f, 30.2f, 0.4f, "30.17" },
        { 1, "feedback", 0.0f, 200.0f, 0.0f, 0.0f, "0.00" },
        { 2, "modspeed", 0.01f, 10.0f, 0.0f, 0.0f, "0.01" },
        { 3, "moddepth", 0.0f, 100.0f, 0.0f, 0.0f, "0.00" },
        { 4, "modshape", 0.0f, 5.0f, 0.0f, 0.0f, "0.00" },
        { 5, "modphase", -180.0f, 180.0f, 0.0f, 0.5f, "0.00" },
        { 6, "envelopemod", 0.0f, 100.0f, 0.0f, 0.0f, "0.00" },
        { 7, "lowpassfreq", 20.0f, 20000.0f, 10000.0f, 0.9f, "10023.74" },
        { 8, "hipassfreq", 20.0f, 2000.0f, 20.0f, 0.0f, "20.00" },
        { 9, "resonance", 0.0f, 100.0f, 50.0f, 0.5f, "50.00" },
        { 10, "feedbackpolarity", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
        { 11, "freeze", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
        { 12, "timetempolock", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
        { 13, "modtempolock", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
        { 14, "twohead", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
        { 15, "color", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
        { 16, "wetdry", 0.0f, 100.0f, 50.0f, 0.5f, "50.00" },
        { 17, "ingain", -20.0f, 20.0f, 0.0f, 0.5f, "0.00" },
        { 18, "outgain", -20.0f, 20.0f, 0.0f, 0.5f, "0.00" },
        { 19, "unknown", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
        { -1, "unknown", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    };
    // Only 19 parameters, so the rows for 19 and -1 check the answers for indices out of range.
    EXPECT_EQ (p.getNumParameters(), 19);
    for (const auto& r : rows)
        zt::test::expectAnswers (p, r.index, r.answers);
    EXPECT_EQ (p.getName(), "lagwell");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
}

// One write through setParameterScaled: the value written, the normalised value expected to be
// stored, and the text expected back.
struct ScaledWrite
{
    int index;
    float scaled;
    float stored;
    const char* text;
};

TEST (DelayParameters, ScaledSettersStoreTheInverseMappingAndNotify)
{
    // Linear ranges give the stored value directly, e.g. feedback 150 of 0..200 is 0.75 and
    // modphase 90 of -180..180 is (90 + 180) / 360 = 0.75. hipassfreq 200 of 20..2000 stores 0.5,
    // halfway on a log scale. Time 10000 stores above 1, so scaled writes are not clamped.
    const ScaledWrite writes[] {
        { 0, 5000.0f, 1.0f, "5000.00" },   { 0, 10000.0f, 1.0813821f, "10000.00" },
        { 0, 1.0f, 0.0f, "1.00" },         { 1, 150.0f, 0.75f, "150.00" },
        { 2, 10.0f, 1.0f, "10.00" },       { 4, 5.0f, 0.8333334f, "5.00" },
        { 5, 0.0f, 0.5f, "0.00" },         { 5, 90.0f, 0.75f, "90.00" },
        { 7, 20000.0f, 1.0f, "20000.00" }, { 8, 200.0f, 0.5f, "200.00" },
        { 11, 1.0f, 1.0f, "1.00" },        { 16, 25.0f, 0.25f, "25.00" },
        { 17, 0.0f, 0.5f, "0.00" },        { 18, -20.0f, 0.0f, "-20.00" },
    };
    for (const auto& w : writes)
    {
        SCOPED_TRACE (std::to_string (w.index) + " <- " + std::to_string (w.scaled));
        // A fresh processor per write, so each count starts at zero and no earlier write leaks
        // into the next.
        DelayAudioProcessor p;
        ChangeCounter counter;
        p.addListener (&counter);
        p.setParameterScaled (w.index, w.scaled);
        EXPECT_NEAR (p.getParameter (w.index), w.stored, 2e-6f);
        EXPECT_EQ (p.getParameterText (w.index), w.text);
        // The tolerance is one part in 100,000 plus 1e-5, so 10000 may come back within about 0.1.
        EXPECT_NEAR (p.getScaledParameter (w.index), w.scaled, std::abs (w.scaled) * 1e-5f + 1e-5f);
        EXPECT_EQ (counter.changes, 1);
        p.removeListener (&counter);
    }
}

TEST (DelayParameters, ValuesOutsideTheRangePassUnclampedAndBadIndicesChangeNothing)
{
    DelayAudioProcessor p;
    // Normalised values above 1 are kept as given, and 1.5 scales to 1.5 × 200 = 300.
    p.setParameter (lagwell::kFeedback, 1.5f);
    EXPECT_EQ (p.getParameter (lagwell::kFeedback), 1.5f);
    EXPECT_FLOAT_EQ (p.getParameterScaled (lagwell::kFeedback), 300.0f);
    // -1 scales to -180 + (-1 × 360) = -540, well below the range.
    p.setParameter (lagwell::kModPhase, -1.0f);
    EXPECT_FLOAT_EQ (p.getParameterScaled (lagwell::kModPhase), -540.0f);

    // Comparing whole chunks before and after the out-of-range writes proves they changed no
    // stored value.
    juce::MemoryBlock before, after;
    p.getStateInformation (before);
    p.setParameter (19, 0.7f);
    p.setParameter (-1, 0.7f);
    p.setParameterScaled (19, 3.0f);
    p.getStateInformation (after);
    EXPECT_EQ (after, before);
    // An out-of-range index reads back as zero.
    EXPECT_EQ (p.getParameterScaled (19), 0.0f);
}

TEST (DelayState, AFreshChunkIsExactlyTheDocumentedBytes)
{
    DelayAudioProcessor p;
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);

    // Attributes follow parameter order and hold normalised values; 0.4 and 0.9 appear as the
    // double expansions of their float values, printed to 20 significant digits.
    const std::string xml =
        R"(<delay pluginVersion="2" presetName="" time="0.40000000596046447754" feedback="0" modspeed="0" )"
        R"(moddepth="0" modshape="0" modphase="0.5" envelopemod="0" lowpassfreq="0.89999997615814208984" )"
        R"(hipassfreq="0" resonance="0.5" feedbackpolarity="0" freeze="0" timetempolock="0" )"
        R"(modtempolock="0" twohead="0" color="0" wetdry="0.5" ingain="0.5" outgain="0.5"/>)";
    const auto expected = chunkFor (xml);
    EXPECT_EQ (std::string (static_cast<const char*> (chunk.getData()), chunk.getSize()),
               std::string (static_cast<const char*> (expected.getData()), expected.getSize()));
}

TEST (DelayState, RestoreSetsMissingParametersToZeroAndIgnoresForeignChunks)
{
    DelayAudioProcessor p;
    // The root tag here is upper case while a fresh save writes lower case, and restore accepts
    // it. Omitted parameters come back as zero, not as their defaults: resonance and outgain
    // default to 0.5 but read 0.
    const auto chunk = chunkFor (R"(<DELAY presetName="dub" time="0.75" feedback="1.25" wetdry="1"/>)");
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (p.getPresetName(), "dub");
    EXPECT_EQ (p.getParameter (lagwell::kTime), 0.75f);
    EXPECT_EQ (p.getParameter (lagwell::kFeedback), 1.25f);
    EXPECT_EQ (p.getParameter (lagwell::kWetDry), 1.0f);
    EXPECT_EQ (p.getParameter (lagwell::kResonance), 0.0f);
    EXPECT_EQ (p.getParameter (lagwell::kOutGain), 0.0f);

    // Saving and restoring into a fresh instance reproduces every stored value exactly.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    DelayAudioProcessor copy;
    copy.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    for (int i = 0; i < lagwell::kNumParameters; ++i)
        EXPECT_EQ (copy.getParameter (i), p.getParameter (i)) << i;

    // A chunk with any other root tag leaves both the parameters and the preset name as they were.
    const auto foreign = chunkFor (R"(<tamblor presetName="x" time="0.1"/>)");
    copy.setStateInformation (foreign.getData(), static_cast<int> (foreign.getSize()));
    EXPECT_EQ (copy.getParameter (lagwell::kTime), 0.75f);
    EXPECT_EQ (copy.getPresetName(), "dub");
}

TEST (DelayProcessor, HasAGenericEditorForNow)
{
    DelayAudioProcessor p;
    EXPECT_TRUE (p.hasEditor());
    // createEditor hands over ownership, and the unique_ptr deletes the editor at the end of the
    // test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
}

// unlockedOffset is the delay in samples the time setting asks for; lockedOffset is where the echo
// is expected once tempo lock applies.
struct TempoCase
{
    const char* what;
    bool playHead;
    std::optional<double> bpm;
    double unlockedOffset;
    int lockedOffset;
};

TEST (DelayProcessor, TimeTempoLockUsesTheHostTempoOrSixtyBeatsPerMinute)
{
    // At 48 kHz a beat is 24,000 samples at 120 bpm and 48,000 at the 60 bpm fallback.
    const TempoCase cases[] {
        { "30,000 at 120 bpm", true, 120.0, 30000.0, 24000 },
        { "10,000 at 120 bpm", true, 120.0, 10000.0, 12000 },
        { "7,000 at 120 bpm", true, 120.0, 7000.0, 8000 },
        { "no play head", false, 120.0, 30000.0, 48000 },
        { "no tempo", true, std::nullopt, 30000.0, 48000 },
        { "zero tempo", true, 0.0, 30000.0, 48000 },
        { "negative tempo", true, -120.0, 30000.0, 48000 },
        { "NaN tempo", true, std::numeric_limits<double>::quiet_NaN(), 30000.0, 48000 },
    };
    // With a usable tempo the expected offset is a beat division near the request: 30,000 gives
    // one beat of 24,000, 10,000 gives half a beat of 12,000 and 7,000 gives a third of a beat,
    // 8,000. Each case without a positive finite tempo expects 48,000.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DelayAudioProcessor p;
        FixedPlayHead head;
        head.bpm = c.bpm;
        p.setPlayHead (c.playHead ? &head : nullptr);
        p.setPlayConfigDetails (2, 2, lagwell::test::kRate, 512);
        p.prepareToPlay (lagwell::test::kRate, 512);
        p.setParameter (lagwell::kFeedback, 0.0f);
        p.setParameter (lagwell::kWetDry, 1.0f);
        p.setParameter (lagwell::kLowpassFreq, 1.0f);
        p.setParameter (lagwell::kTimeTempoLock, 1.0f);
        // The time is set two samples short of the nominal offset, and the peak is expected one
        // sample before the locked offset.
        p.setParameter (lagwell::kTime, lagwell::test::timeForDelay (c.unlockedOffset - 2.0));

        // 6000 samples of silence run first, so the impulse meets settings that have had that long
        // to take effect and a line that holds only silence.
        juce::AudioBuffer<float> glide (2, 6000);
        glide.clear();
        processInBlocks (p, glide, 512);

        // 50,000 samples leave room for the 48,000-sample echo of the 60 bpm fallback; the impulse
        // goes into the left channel only.
        juce::AudioBuffer<float> buffer (2, 50000);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        processInBlocks (p, buffer, 512);
        const std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + 50000);
        EXPECT_EQ (static_cast<int> (lagwell::test::loudest (left)), c.lockedOffset - 1);
    }
}

TEST (DelayProcessor, ProcessesMonoAndClearsOutputsBeyondTheInputs)
{
    DelayAudioProcessor p;
    // One input and one output, while the buffer passed in has two channels.
    p.setPlayConfigDetails (1, 1, lagwell::test::kRate, 64);
    p.prepareToPlay (lagwell::test::kRate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, 0.25f);
    }
    processInBlocks (p, buffer, 64);
    // The second channel lies beyond the single output and is expected to be cleared, although it
    // held 0.25.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.0f) << i;

    // A fresh engine ramps "wetdry" from 0 to 0.5 over its first block; the line reads back silence so far.
    for (const int i : { 0, 10, 40 })
        EXPECT_NEAR (buffer.getSample (0, i), 0.5f * (1.0f - static_cast<float> (i) / 128.0f), 1e-6f) << i;
    // For the single input channel both input meters are expected to show the same reading, and
    // the right output meter none.
    EXPECT_NEAR (p.getEngine().inPeakLeft(), 0.45f, 1e-6f);
    EXPECT_NEAR (p.getEngine().inPeakRight(), 0.45f, 1e-6f);
    EXPECT_EQ (p.getEngine().outPeakRight(), 0.0f);
}

TEST (DelayProcessor, ProcessBlockNeverTouchesTheHeap)
{
    DelayAudioProcessor p;
    FixedPlayHead head;
    head.bpm = 97.0;
    p.setPlayHead (&head);
    p.setPlayConfigDetails (2, 2, lagwell::test::kRate, 4096);
    p.prepareToPlay (lagwell::test::kRate, 4096);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;

    // An even n switches the four switches on and an odd n switches them off. Time and shape
    // become n/4096, so 4096 gives 1.0, 333 about 0.081 and 0 gives 0.
    const auto allocations = zt::test::allocationsWhileProcessing (
        p, buffer, midi, { 4096, 1, 0, 333, 4096 },
        [&p] (int n)
        {
            const float on = n % 2 == 0 ? 1.0f : 0.0f;
            for (const auto index :
                 { lagwell::kTwoHead, lagwell::kFreeze, lagwell::kTimeTempoLock, lagwell::kModTempoLock })
                p.setParameter (index, on);
            p.setParameter (lagwell::kModDepth, 0.5f);
            p.setParameter (lagwell::kModShape, static_cast<float> (n) / 4096.0f);
            p.setParameter (lagwell::kTime, static_cast<float> (n) / 4096.0f);
        });
    EXPECT_EQ (allocations, 0u);
}

// The square's table is read in on the thread that chooses the shape, before the value is stored, when that
// is the panel's or a restoring one; a shape set through the hosts' path, which the audio thread may take,
// leaves the table as it is, for the audio thread to read as it finds it. Each case runs in a process of its
// own, where nothing has read the square in yet.
TEST (DelayProcessorDeathTest, AShapeChosenOffTheAudioThreadHasItsTableReadInThere)
{
    // The threadsafe style re-runs the test binary for each EXPECT_EXIT, so every child starts
    // with no table read in.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    using lagwell::Waveforms;
    const auto squareReadIn = [] { return Waveforms::shared().pagedIn (Waveforms::Shape::square); };
    // 2/6 selects the third shape, the one the golden cases name square.
    const float square = 2.0f / 6.0f;

    // Exits with 0 only if the table was unread before, is read in after the panel write, and the
    // value was stored as given. _Exit ends the child without running destructors.
    EXPECT_EXIT (
        {
            DelayAudioProcessor p;
            const bool before = squareReadIn();
            p.setParameterFromPanel (lagwell::kModShape, square);
            std::_Exit (!before && squareReadIn() && p.getParameter (lagwell::kModShape) == square ? 0 : 1);
        },
        testing::ExitedWithCode (0), "");

    // "0.33333334" parses to the same float as 2.0f / 6.0f, so the exact comparison holds.
    EXPECT_EXIT (
        {
            DelayAudioProcessor p;
            const bool before = squareReadIn();
            const auto chunk = chunkFor (R"(<DELAY presetName="" modshape="0.33333334"/>)");
            p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
            std::_Exit (!before && squareReadIn() && p.getParameter (lagwell::kModShape) == square ? 0 : 1);
        },
        testing::ExitedWithCode (0), "");

    // Through the hosts' setter the value is stored, yet the table is expected to stay unread.
    EXPECT_EXIT (
        {
            DelayAudioProcessor p;
            p.setParameter (lagwell::kModShape, square);
            std::_Exit (!squareReadIn() && p.getParameter (lagwell::kModShape) == square ? 0 : 1);
        },
        testing::ExitedWithCode (0), "");
}
