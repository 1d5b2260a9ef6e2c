/*
 * Checks the processor's host face: parameter names, ranges, defaults and text, the scaled setters
 * and which of them notify, the exact bytes of the state chunk and how foreign or partial chunks
 * restore, tempo lock against various play heads, extra output channels, heap use inside
 * processBlock, and editor creation. Tempo lock is measured by feeding a rising ramp and finding
 * where the reversed output jumps up, the start of each segment. FixedPlayHead supplies the host
 * answers, and settle runs one sample so ramps reach their targets before measuring.
 */
#include "AllocationCounter.h"
#include "ParameterAnswers.h"
#include "tamblor/TamblorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using tamblor::TamblorAudioProcessor;

namespace
{
constexpr double kRate = 48000.0;

/** A play head that answers with a fixed tempo, none, or no position at all. */
struct FixedPlayHead final : juce::AudioPlayHead
{
    // An empty optional stands for a host with no position at all; a position without setBpm
    // stands for one that knows no tempo.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

    bool hasPosition = true;
    std::optional<double> bpm;
};

// One parameter: its index, what host queries should answer and what getScaledParameter gives at
// the default.
struct ParameterRow
{
    int index;
    zt::test::ParameterAnswers answers;
    float scaledAtDefault;
};

/** Sample positions at which the reversed output jumps upwards: each is the start of a new segment. */
std::vector<int> segmentStarts (TamblorAudioProcessor& p, int numSamples, int blockSize)
{
    // The input ramp done + i + 1 rises by one each sample, so a reversed segment falls; any rise
    // marks the next segment. last starts at 0, so the first positive output counts as a start.
    std::vector<int> starts;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float last = 0.0f;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, static_cast<float> (done + i + 1));
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto y = buffer.getSample (0, i);
            if (y > last)
                starts.push_back (done + i);
            last = y;
        }
    }
    return starts;
}

void settle (TamblorAudioProcessor& p)
{
    // One sample lets the engine's ramps reach the stored values.
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    juce::MidiBuffer midi;
    p.processBlock (one, midi);
}
} // namespace

TEST (TamblorParameters, AnswerHostsFromTheTable)
{
    TamblorAudioProcessor p;
    // Index 6 lies past the six reported parameters yet still answers, as "unknown" over 0 to 1;
    // fliptime's default text "1.00" is its 0.5 stored value in seconds.
    const ParameterRow rows[] {
        { 0, { "fliptime", 0.1f, 10.0f, 1.0f, 0.5f, "1.00" }, 1.0f },
        { 1, { "overlap", 0.0f, 100.0f, 15.0f, 0.15f, "15.0" }, 15.0f },
        { 2, { "tempolock", 0.0f, 1.0f, 0.0f, 0.0f, "" }, 0.0f },
        { 3, { "color", 0.0f, 1.0f, 0.0f, 0.0f, "" }, 0.0f },
        { 4, { "ingain", -20.0f, 20.0f, 0.0f, 0.5f, "" }, 0.0f },
        { 5, { "outgain", -20.0f, 20.0f, 0.0f, 0.5f, "" }, 0.0f },
        { 6, { "unknown", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" }, 0.0f },
    };
    EXPECT_EQ (p.getNumParameters(), 6);
    for (const auto& r : rows)
    {
        zt::test::expectAnswers (p, r.index, r.answers);
        EXPECT_FLOAT_EQ (p.getScaledParameter (r.index), r.scaledAtDefault) << r.answers.name;
    }
    EXPECT_EQ (p.getName(), "tamblor");
    EXPECT_EQ (p.getNumPrograms(), 0);
    EXPECT_FALSE (p.acceptsMidi());
}

struct ScaledWrite
{
    int index;
    float scaled;
    float stored;
    bool notifies;
};

TEST (TamblorParameters, ScaledSettersMapBackAndNotifyAsDesigned)
{
    // A fresh processor per write keeps each listener count to that write alone: 10 s stores 1,
    // 0.1 s stores 0 and 1 s stores 0.5, while 20 dB out stores 1. tempolock and color store the
    // scaled value itself and notify nobody.
    const ScaledWrite writes[] {
        { 0, 10.0f, 1.0f, true },  { 0, 0.1f, 0.0f, true },  { 0, 1.0f, 0.5f, true },
        { 1, 15.0f, 0.15f, true }, { 4, 0.0f, 0.5f, true },  { 5, 20.0f, 1.0f, true },
        { 2, 1.0f, 1.0f, false },  { 3, 0.4f, 0.4f, false },
    };
    for (const auto& w : writes)
    {
        TamblorAudioProcessor p;
        struct Log final : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            int changes = 0;
        } log;
        p.addListener (&log);
        p.setScaledParameter (w.index, w.scaled);
        EXPECT_NEAR (p.getParameter (w.index), w.stored, 1e-6f) << w.index << " <- " << w.scaled;
        EXPECT_EQ (log.changes, w.notifies ? 1 : 0) << w.index;
        p.removeListener (&log);
    }

    TamblorAudioProcessor p;
    // fliptime shows two decimals and overlap one; a stored ingain of 0 scales to −20 dB.
    p.setParameter (0, 1.0f);
    EXPECT_EQ (p.getParameterText (0), "10.00");
    p.setParameter (1, 1.0f);
    EXPECT_EQ (p.getParameterText (1), "100.0");
    p.setParameter (4, 0.0f);
    EXPECT_FLOAT_EQ (p.getScaledParameter (4), -20.0f);
}

TEST (TamblorState, FreshChunkIsExactlyTheDocumentedBytes)
{
    TamblorAudioProcessor p;
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);

    // The chunk is the tag "VC2!", the XML length as four bytes least significant first, the XML
    // and a closing NUL. Doubles print with twenty significant digits, so overlap's
    // single-precision 0.15 shows its exact value.
    const std::string xml =
        R"(<tamblor pluginVersion="0.91000000000000003109" presetName="" fliptime="0.5" )"
        R"(overlap="0.15000000596046447754" tempolock="0" color="0" ingain="0.5" outgain="0.5"/>)";
    std::string expected ("VC2!", 4);
    const auto length = static_cast<std::uint32_t> (xml.size());
    for (int shift = 0; shift < 32; shift += 8)
        expected += static_cast<char> ((length >> shift) & 0xff);
    expected += xml;
    expected += '\0';
    EXPECT_EQ (std::string (static_cast<const char*> (chunk.getData()), chunk.getSize()), expected);
}

TEST (TamblorState, MissingOverlapRestoresAsZeroAndForeignChunksAreIgnored)
{
    // Builds a chunk the same way, copying the length in host byte order and appending xml.size()
    // + 1 bytes so the NUL is included.
    const auto restore = [] (TamblorAudioProcessor& p, const std::string& xml)
    {
        juce::MemoryBlock chunk;
        chunk.append ("VC2!", 4);
        const auto length = static_cast<std::uint32_t> (xml.size());
        chunk.append (&length, 4);
        chunk.append (xml.data(), xml.size() + 1);
        p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    };

    TamblorAudioProcessor p;
    // A root written Tamblor is accepted, and attributes it lacks, overlap and ingain among them,
    // restore as 0 rather than as their defaults.
    restore (p, R"(<Tamblor presetName="n" fliptime="0.25" tempolock="1"/>)");
    EXPECT_EQ (p.getParameter (tamblor::kOverlap), 0.0f);
    EXPECT_EQ (p.getParameter (tamblor::kFlipTime), 0.25f);
    EXPECT_EQ (p.getParameter (tamblor::kTempoLock), 1.0f);
    EXPECT_EQ (p.getParameter (tamblor::kInGain), 0.0f);
    EXPECT_EQ (p.getPresetName(), "n");

    juce::MemoryBlock before, after;
    p.getStateInformation (before);
    // A root named delay leaves the state unchanged, which the two snapshots compare byte for
    // byte.
    restore (p, R"(<delay presetName="x" fliptime="1"/>)");
    p.getStateInformation (after);
    EXPECT_EQ (after, before);
}

struct TempoCase
{
    const char* what;
    bool lock;
    bool playHead;
    bool hasPosition;
    std::optional<double> bpm;
    int period;
};

TEST (TamblorProcessor, TempoLockFollowsThePlayHeadAndFallsBackWithoutAUsableTempo)
{
    // 0.3 s segments at 48 kHz: 14,400 samples unlocked (a new one every 14,401), and locked at
    // 120 bpm to half a beat, just above 12,000 in single precision (a new one every 12,002).
    const TempoCase cases[] {
        { "unlocked", false, true, true, 120.0, 14401 },
        { "120 bpm", true, true, true, 120.0, 12002 },
        { "no play head", true, false, true, 120.0, 14401 },
        { "no position", true, true, false, 120.0, 14401 },
        { "no tempo", true, true, true, std::nullopt, 14401 },
        { "zero tempo", true, true, true, 0.0, 14401 },
        { "negative tempo", true, true, true, -120.0, 14401 },
        { "NaN tempo", true, true, true, std::nan (""), 14401 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TamblorAudioProcessor p;
        FixedPlayHead head;
        head.hasPosition = c.hasPosition;
        head.bpm = c.bpm;
        p.setPlayHead (c.playHead ? &head : nullptr);
        p.setPlayConfigDetails (2, 2, kRate, 512);
        p.prepareToPlay (kRate, 512);
        // Stores 0.3 s through stored = (log10 seconds + 1) / 2; overlap 0 keeps segments back to
        // back so each start shows as one clean jump.
        p.setParameter (tamblor::kFlipTime, (std::log10 (0.3f) + 1.0f) * 0.5f);
        p.setParameter (tamblor::kOverlap, 0.0f);
        p.setParameter (tamblor::kTempoLock, c.lock ? 1.0f : 0.0f);
        settle (p);

        const auto starts = segmentStarts (p, 60000, 512);
        ASSERT_GE (starts.size(), 3u);
        // The first two starts are skipped, as the first gap includes the startup; each later gap
        // may be one sample off.
        for (size_t i = 2; i < starts.size(); ++i)
            EXPECT_NEAR (starts[i] - starts[i - 1], c.period, 1) << "segment " << i;
    }
}

TEST (TamblorProcessor, ClearsOutputsBeyondTheInputsAndProcessesMono)
{
    TamblorAudioProcessor p;
    // The processor is set to one channel in and out while the buffer holds two: the second must
    // come out zeroed and only the left input metered.
    p.setPlayConfigDetails (1, 1, kRate, 64);
    p.prepareToPlay (kRate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, 0.25f);
    }
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.0f) << i;
    EXPECT_GT (p.getEngine().inPeakLeft(), 0.4f);
    EXPECT_EQ (p.getEngine().inPeakRight(), 0.0f);
}

TEST (TamblorProcessor, ProcessBlockNeverTouchesTheHeap)
{
    TamblorAudioProcessor p;
    FixedPlayHead head;
    head.bpm = 97.0;
    p.setPlayHead (&head);
    p.setPlayConfigDetails (2, 2, kRate, 4096);
    p.prepareToPlay (kRate, 4096);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;

    std::size_t allocations = 0;
    // Sizes 4096, 1, 0, 333 and 4096 include an empty block; tempo lock is on for the even sizes
    // and fliptime moves every block, so lock and parameter changes land inside processBlock.
    // setSize keeps existing memory and avoids reallocating, and each counter covers processBlock
    // alone.
    for (const int n : { 4096, 1, 0, 333, 4096 })
    {
        p.setParameter (tamblor::kTempoLock, n % 2 == 0 ? 1.0f : 0.0f);
        p.setParameter (tamblor::kFlipTime, static_cast<float> (n) / 4096.0f);
        buffer.setSize (2, n, true, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, std::sin (static_cast<float> (i) * 0.01f));
        zt::test::ScopedAllocationCounter counter;
        p.processBlock (buffer, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);

    // The counter itself works: a framework string does allocate.
    zt::test::ScopedAllocationCounter counter;
    const juce::String text (std::string (100, 'x'));
    EXPECT_GT (counter.count(), 0u);
}

TEST (TamblorProcessor, HasAnEditor)
{
    TamblorAudioProcessor p;
    EXPECT_TRUE (p.hasEditor());
    // createEditor is called directly here, so the editor is freed by the unique_ptr with no
    // active-editor bookkeeping.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
}
