/*
 * Runs the AAX layer's checks once per plug-in row that rowsUnderTest picks from the table, with a
 * fresh EffectInstance around a new processor in each test. It checks the described effect and its
 * package, and that there is one component per channel configuration with fixed property order and
 * field kinds. It also checks that parameters are addressed by their exact decimal index, and that
 * state travels as one chunk equal to the processor's getStateInformation output.
 */
#include "formats/aax/EffectDescription.h"
#include "formats/aax/EffectInstance.h"

#include "PluginUnderTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zt::aax;

namespace
{
/** What one plug-in declares to AAX hosts; stems per configuration as {input, output}. */
struct PluginRow
{
    const char* name;
    const char* identifier;
    const char* productId;
    // One pair per channel configuration, in the order the components are described.
    std::vector<std::pair<std::int64_t, std::int64_t>> stems;
    // When set, each component gets a MIDI input field after the four audio fields.
    bool midiNode;
};

// clang-format off
const PluginRow kRows[] {
    { "brimmel", "com.zentrobel.brimmel", "Zbrm", { { 0x00000001, 0x00010002 }, { 0x00010002, 0x00010002 } }, true },
    { "lagwell", "com.zentrobel.delay",   "Zlgw", { { 0x00000001, 0x00000001 }, { 0x00010002, 0x00010002 } }, false },
    { "tamblor", "com.zentrobel.tamblor", "Ztbr", { { 0x00000001, 0x00000001 }, { 0x00010002, 0x00010002 } }, false },
};
// clang-format on

class AaxLayer : public ::testing::TestWithParam<PluginRow>
{
protected:
    // gtest builds a new fixture for every test, so no test sees values another one wrote.
    EffectInstance instance { zt::test::newProcessor() };
};
} // namespace

TEST_P (AaxLayer, DescribesTheEffectAndItsPackage)
{
    const auto& row = GetParam();
    const auto collection = describe (instance.getProcessor().getIdentity());

    EXPECT_EQ (collection.effectIdentifier, row.identifier);
    EXPECT_EQ (collection.manufacturerName, "Zentrobel");
    EXPECT_EQ (collection.packageNames, (std::vector<std::string> { row.name, row.name }));
    EXPECT_EQ (collection.packageVersion, 0x00090002u);
    EXPECT_EQ (collection.effect.names, (std::vector<std::string> { row.name, row.name }));
    EXPECT_EQ (collection.effect.category, 0x10u);
}

TEST_P (AaxLayer, DescribesOneComponentPerChannelConfiguration)
{
    const auto& row = GetParam();
    const auto components = describe (instance.getProcessor().getIdentity()).effect.components;
    // Stops before indexing if the counts differ, so row.stems[i] stays in range.
    ASSERT_EQ (components.size(), row.stems.size());

    for (size_t i = 0; i < components.size(); ++i)
    {
        SCOPED_TRACE ("configuration " + std::to_string (i));
        const auto& component = components[i];
        // Component i's native and AudioSuite IDs step up by i from their bases.
        const auto offset = static_cast<std::int64_t> (i);
        const std::vector<PropertyValue> expected {
            { Property::manufacturerId, 0x5A545242 }, // ZTRB
            { Property::productId, zt::fourCharCode (row.productId) },
            { Property::canBypass, 1 },
            { Property::inputStemFormat, row.stems[i].first },
            { Property::outputStemFormat, row.stems[i].second },
            { Property::nativeId, 0x6A636161 + offset },     // jcaa, jcab
            { Property::audioSuiteId, 0x6A796161 + offset }, // jyaa, jyab
            { Property::supportsMultiMono, 1 },
        };
        // Properties are compared position by position, so their order is checked as well as their
        // values.
        ASSERT_EQ (component.properties.size(), expected.size());
        for (size_t p = 0; p < expected.size(); ++p)
        {
            EXPECT_EQ (component.properties[p].id, expected[p].id) << "property " << p;
            EXPECT_EQ (component.properties[p].value, expected[p].value) << "property " << p;
        }

        std::vector<FieldKind> kinds;
        for (const auto& field : component.fields)
            kinds.push_back (field.kind);
        std::vector<FieldKind> expectedKinds { FieldKind::audioInput, FieldKind::audioOutput,
                                               FieldKind::bufferLength, FieldKind::bypassPort };
        if (row.midiNode)
            expectedKinds.push_back (FieldKind::midiLocalInput);
        EXPECT_EQ (kinds, expectedKinds);
        // fields[3] is the bypass port, checked at 4 bytes.
        EXPECT_EQ (component.fields[3].bytes, 4u);
        if (row.midiNode)
        {
            EXPECT_EQ (component.fields.back().name, row.name);
            EXPECT_EQ (component.fields.back().channelMask, 0xFFFFu);
        }
    }
}

TEST_P (AaxLayer, ParametersAreNamedByTheirIndexInDecimal)
{
    auto& processor = instance.getProcessor();
    const auto parameters = instance.describeParameters();
    ASSERT_EQ (static_cast<int> (parameters.size()), processor.getNumParameters());
    for (int i = 0; i < processor.getNumParameters(); ++i)
    {
        const auto& parameter = parameters[static_cast<size_t> (i)];
        EXPECT_EQ (parameter.identifier, std::to_string (i));
        EXPECT_EQ (parameter.name, processor.getParameterName (i));
        EXPECT_EQ (parameter.defaultValue, processor.getParameterDefaultValue (i));

        // Values are normalised and pass unclamped.
        const auto value = i % 2 == 0 ? 0.375f : 1.5f;
        EXPECT_TRUE (instance.setValue (parameter.identifier, value));
        EXPECT_EQ (processor.getParameter (i), value);
        EXPECT_EQ (instance.getValue (parameter.identifier), value);
        EXPECT_EQ (instance.getText (parameter.identifier), processor.getParameterText (i));
    }

    const auto last = std::to_string (processor.getNumParameters() - 1);
    // Each string differs from a valid identifier in one way: empty, negative, one past the last
    // index, a leading zero, a plus sign, trailing text, a leading space, overflow, or a name
    // instead of an index.
    const std::string strangers[] { "",
                                    "-1",
                                    std::to_string (processor.getNumParameters()),
                                    "0" + last,
                                    "+1",
                                    "1x",
                                    " 1",
                                    "99999999999999999999",
                                    "time" };
    for (const auto& identifier : strangers)
    {
        EXPECT_FALSE (instance.setValue (identifier, 0.0f)) << '"' << identifier << '"';
        EXPECT_FALSE (instance.getValue (identifier).has_value()) << '"' << identifier << '"';
        EXPECT_FALSE (instance.getText (identifier).has_value()) << '"' << identifier << '"';
    }
    // Every value is still 0.375 or 1.5 from the first loop, so this proves that none of the
    // refused writes of 0 landed.
    for (int i = 0; i < processor.getNumParameters(); ++i)
        EXPECT_NE (processor.getParameter (i), 0.0f) << "parameter " << i;
}

TEST_P (AaxLayer, StateTravelsAsTheJuceChunk)
{
    auto& source = instance.getProcessor();
    ASSERT_EQ (instance.getNumChunks(), 1);
    EXPECT_EQ (instance.getChunkId (0), 0x6A756365u);
    // Chunk indices out of range give no ID.
    EXPECT_FALSE (instance.getChunkId (1).has_value());
    EXPECT_FALSE (instance.getChunkId (-1).has_value());

    for (int i = 0; i < source.getNumParameters(); ++i)
        source.setParameter (i, 0.9f / static_cast<float> (i + 2));
    const auto chunk = instance.getChunk (kStateChunkId);
    ASSERT_TRUE (chunk.has_value());
    juce::MemoryBlock direct;
    source.getStateInformation (direct);
    EXPECT_EQ (*chunk, direct);

    EffectInstance restored { zt::test::newProcessor() };
    // A wrong chunk ID is refused, and the check that follows shows it left the restored instance
    // at its defaults.
    EXPECT_FALSE (restored.setChunk (zt::fourCharCode ("elsE"), chunk->getData(), chunk->getSize()));
    EXPECT_FALSE (restored.getChunk (zt::fourCharCode ("elsE")).has_value());
    for (int i = 0; i < source.getNumParameters(); ++i)
        EXPECT_EQ (restored.getProcessor().getParameter (i),
                   restored.getProcessor().getParameterDefaultValue (i));

    // Only the right ID brings back every value the source held.
    EXPECT_TRUE (restored.setChunk (kStateChunkId, chunk->getData(), chunk->getSize()));
    for (int i = 0; i < source.getNumParameters(); ++i)
        EXPECT_EQ (restored.getProcessor().getParameter (i), source.getParameter (i)) << "parameter " << i;

    // A chunk the state reader refuses, or none at all, leaves every value alone.
    const char junk[] = "not a state block at all";
    // The call still reports success for the right ID; the loop below shows that nothing changed.
    EXPECT_TRUE (restored.setChunk (kStateChunkId, junk, sizeof (junk)));
    EXPECT_TRUE (restored.setChunk (kStateChunkId, nullptr, 0));
    for (int i = 0; i < source.getNumParameters(); ++i)
        EXPECT_EQ (restored.getProcessor().getParameter (i), source.getParameter (i)) << "parameter " << i;
}

// Each test instance is named after its row.
INSTANTIATE_TEST_SUITE_P (Plugin, AaxLayer, ::testing::ValuesIn (zt::test::rowsUnderTest (kRows)),
                          [] (const auto& row) { return std::string (row.param.name); });
