/*
 * Checks the brimmel processor's parameter table, how scaled and plain writes store and notify,
 * and how its state chunk records and restores parameters. `kRows` gives, for each index 0–29, the
 * name, range, default, normalised default and text a fresh instance must report. Row 30 answers
 * for both out-of-range indices, −1 and 30. `ChangeLog` records each listener notification, so
 * tests can count what a write announced.
 */
#include "brimmel/BrimmelAudioProcessor.h"
#include "ParameterAnswers.h"

#include <gtest/gtest.h>

#include <string>

using brimmel::BrimmelAudioProcessor;

namespace
{
using ParameterRow = zt::test::ParameterAnswers;

// clang-format off
const ParameterRow kRows[] {
    { "time", 10.0f, 10000.0f, 79.4f, 0.3f, "79.43" },
    { "timevari", 0.0f, 100.0f, 50.0f, 0.5f, "50.00" },
    { "feedback", 0.0f, 200.0f, 0.0f, 0.0f, "0.00" },
    { "grainsize", 0.0f, 50.0f, 10.0f, 0.2f, "10.00" },
    { "panvari", 0.0f, 100.0f, 0.0f, 0.0f, "0.00" },
    { "density", 0.0f, 200.0f, 80.0f, 0.4f, "80.00" },
    { "gstartvari", 0.0f, 100.0f, 0.0f, 0.0f, "0.00" },
    { "octave", -4.0f, 4.0f, 0.0f, 0.5f, "0.00" },
    { "octavevari", 0.0f, 2.0f, 0.0f, 0.0f, "0.00" },
    { "reversal", 0.0f, 100.0f, 50.0f, 0.5f, "50.00" },
    { "timelock", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "just", 0.0f, 1.0f, 1.0f, 1.0f, "1.00" },
    { "filterfreq", 20.0f, 20000.0f, 20000.0f, 1.0f, "20000.00" },
    { "filterreson", 0.0f, 100.0f, 0.0f, 0.0f, "0.00" },
    { "p0", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" }, { "p1", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "p2", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" }, { "p3", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "p4", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" }, { "p5", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "p6", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" }, { "p7", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "p8", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" }, { "p9", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "p10", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" }, { "p11", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "color", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
    { "wetdry", 0.0f, 100.0f, 50.0f, 0.5f, "50.00" },
    { "ingain", -20.0f, 20.0f, 0.0f, 0.5f, "0.00" },
    { "outgain", -20.0f, 20.0f, 0.0f, 0.5f, "0.00" },
    // Out of range, at both ends.
    { "unknown", 0.0f, 1.0f, 0.0f, 0.0f, "0.00" },
};
// clang-format on

/** Counts what reaches the processor's listeners. */
struct ChangeLog final : juce::AudioProcessorListener
{
    // Records each notified index and value in order.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    // Other processor changes are ignored here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> changes;
};
} // namespace

TEST (BrimmelParameters, FreshInstanceAnswersFromTheTable)
{
    BrimmelAudioProcessor p;
    // Thirty parameters, so indices 0–29 are valid.
    ASSERT_EQ (p.getNumParameters(), 30);
    // The loop also queries −1 and 30, and both are checked against the "unknown" row at
    // `kRows[30]`.
    for (int index = -1; index <= 30; ++index)
    {
        zt::test::expectAnswers (p, index, kRows[index >= 0 ? index : 30]);
    }
    EXPECT_EQ (p.getName(), "brimmel");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
}

TEST (BrimmelParameters, ScaledWritesStoreTheInverseMappingAndNotify)
{
    struct Write
    {
        int index;
        float scaled;
        float stored;
    };
    // Ingain 0 on −20–20 stores 0.5, and grainsize 10 on 0–50 stores 0.2. Timevari 150 stores 1.5,
    // so scaled writes are not clamped.
    const Write writes[] {
        { 0, 10000.0f, 1.0f }, { 0, 10.0f, 0.0f },  { 12, 20.0f, 0.0f }, { 12, 20000.0f, 1.0f },
        { 7, -4.0f, 0.0f },    { 7, 4.0f, 1.0f },   { 28, 0.0f, 0.5f },  { 29, 20.0f, 1.0f },
        { 15, 1.0f, 1.0f },    { 2, 200.0f, 1.0f }, { 3, 10.0f, 0.2f },  { 8, 1.0f, 0.5f },
        { 1, 150.0f, 1.5f },   { 10, 0.7f, 0.7f },
    };
    for (const auto& w : writes)
    {
        SCOPED_TRACE (testing::Message() << w.index << " <- " << w.scaled);
        // A fresh processor and log per write keep the notification count at this write alone.
        BrimmelAudioProcessor p;
        ChangeLog log;
        p.addListener (&log);
        p.setParameterScaled (w.index, w.scaled);
        EXPECT_NEAR (p.getParameter (w.index), w.stored, 1e-6f);
        ASSERT_EQ (log.changes.size(), 1u);
        EXPECT_EQ (log.changes[0].first, w.index);
        // The relative-plus-absolute tolerance lets a scaled value of 0 compare as well as 20000.
        EXPECT_NEAR (p.getParameterScaled (w.index), w.scaled, std::abs (w.scaled) * 1e-5f + 1e-5f);
        p.removeListener (&log);
    }
}

// Plain writes never notify and aren't clamped, and out-of-range indices are ignored by both write
// paths.
TEST (BrimmelParameters, PlainWritesAreSilentAndUnclampedAndOutOfRangeIsIgnored)
{
    BrimmelAudioProcessor p;
    ChangeLog log;
    p.addListener (&log);
    p.setParameter (15, 1.0f);
    // Stored 1.5 on ingain reads back as −20 + 40·1.5 = 40.
    p.setParameter (28, 1.5f);
    p.setParameter (30, 0.7f);
    p.setParameterScaled (30, 0.7f);
    p.setParameterScaled (-1, 0.7f);
    EXPECT_TRUE (log.changes.empty());
    EXPECT_EQ (p.getParameter (15), 1.0f);
    EXPECT_FLOAT_EQ (p.getParameterScaled (28), 40.0f);
    EXPECT_EQ (p.getParameterText (28), "40.00");
    // Index 30 still answers 0 after both writes to it.
    EXPECT_EQ (p.getParameterScaled (30), 0.0f);
    p.removeListener (&log);
}

TEST (BrimmelState, FreshChunkHoldsEveryParameterAndRestoresExactly)
{
    BrimmelAudioProcessor p;
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    const std::string bytes (static_cast<const char*> (chunk.getData()), chunk.getSize());
    // More than nine bytes are needed for the slice below to be valid.
    ASSERT_GT (bytes.size(), 9u);
    // The first eight bytes and the final byte are dropped, leaving the XML text.
    const std::string xml = bytes.substr (8, bytes.size() - 9);
    EXPECT_EQ (xml.rfind (R"(<brimmel pluginVersion="0.91000000000000003109" presetName="" )"
                          R"(time="0.30000001192092895508" timevari="0.5" feedback="0" )"
                          R"(grainsize="0.20000000298023223877" panvari="0" )"
                          R"(density="0.40000000596046447754" )",
                          0),
               0u)
        << xml;
    // The steps are saved under their own names, p0 onward.
    EXPECT_NE (xml.find (R"( p0="0" p1="0" )"), std::string::npos);
    EXPECT_TRUE (xml.ends_with (R"( wetdry="0.5" ingain="0.5" outgain="0.5"/>)")) << xml;

    BrimmelAudioProcessor q;
    // Each slot gets a distinct value, from 0.1 up to 0.013·29 + 0.1 = 0.477, so swapped slots
    // would show.
    for (int i = 0; i < 30; ++i)
        p.setParameter (i, 0.013f * static_cast<float> (i) + 0.1f);
    p.getStateInformation (chunk);
    q.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    // Equality is exact, so restoring must not lose any float precision.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (q.getParameter (i), p.getParameter (i)) << i;
}
