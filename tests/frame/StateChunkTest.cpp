/*
 * Tests the state chunk that getStateInformation writes and setStateInformation reads. The chunk
 * holds four magic bytes, a four-byte little-endian text length, one line of XML whose root
 * carries every parameter as an attribute, and a closing zero byte. The tests also cover the
 * number writer and reader the chunk uses and the escaping of the preset name, and check that a
 * restore either applies a whole valid chunk or changes nothing. The helpers build chunks by hand,
 * with any text, length field and magic, so that malformed chunks can be fed to restore.
 */
#include "frame/StateChunk.h"
#include "FrameFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using zt::test::FixtureProcessor;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::string xmlTextOf (const juce::MemoryBlock& chunk)
{
    // Skips the eight header bytes and the closing zero, so the chunk must be at least nine bytes
    // long.
    return { static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9 };
}

/** A chunk around any text, with the length field given or taken from the text. */
juce::MemoryBlock chunkAround (const std::string& text, std::optional<std::int32_t> lengthField = {},
                               std::uint32_t magic = zt::state::kMagic)
{
    // The block is nine bytes longer than the text to make room for the header and the terminator;
    // it starts zeroed, so its last byte is already the zero.
    juce::MemoryBlock block (text.size() + 9, true);
    auto* bytes = static_cast<char*> (block.getData());
    const auto length = lengthField.value_or (static_cast<std::int32_t> (text.size()));
    std::memcpy (bytes, &magic, 4);
    std::memcpy (bytes + 4, &length, 4);
    std::memcpy (bytes + 8, text.data(), text.size());
    return block;
}

void restore (juce::AudioProcessor& p, const juce::MemoryBlock& chunk)
{
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}
} // namespace

struct NumberCase
{
    double value;
    const char* text;
};

TEST (StateChunk, WritesNumbersWithTwentySignificantDigits)
{
    // The cases follow one rule: up to 20 significant digits with trailing zeros dropped, in plain
    // form while the decimal exponent lies from -4 to 19 and in exponent form outside that range,
    // so 0.0001 stays plain but 1e-5 and 1e20 do not.
    const NumberCase cases[] {
        { 0.5, "0.5" },
        { 0.0, "0" },
        { 1.0, "1" },
        { 2.0, "2" },
        { -4.25, "-4.25" },
        { 0.91, "0.91000000000000003109" },
        { static_cast<double> (0.3f), "0.30000001192092895508" },
        { static_cast<double> (0.15f), "0.15000000596046447754" },
        { 1.0e-5, "1.0000000000000000818e-05" },
        { 0.0001, "0.00010000000000000000479" },
        { 1.0e20, "1e+20" },
        { 12345678901234567890.0, "12345678901234567168" },
        { static_cast<double> (std::numeric_limits<float>::max()), "3.4028234663852885981e+38" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zt::state::formatNumber (c.value), c.text) << c.value;
}

TEST (StateChunk, ReadsTheLongestLeadingNumberOfAnyLength)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const std::string zeros (5000, '0');
    const std::string digits = [&]
    {
        std::string d;
        for (int i = 0; i < 4000; ++i)
            d += static_cast<char> ('0' + i % 10);
        return d;
    }();
    // Each text is read only as far as it still forms a number: "1e" and "1e+" stop before the e,
    // "0x1A" stops after the 0, and "7 8" stops after the 7. Thousands of digits must still round
    // correctly, with the exponent offset by the digit positions: "0." + 5000 zeros + "5e5001" is
    // 5 * 10^-5001 * 10^5001 = 5.
    const std::pair<std::string, double> cases[] {
        { "0.5", 0.5 },
        { " \t\n-2.5e1xyz", -25.0 },
        { "+3", 3.0 },
        { "5.", 5.0 },
        { "-.5", -0.5 },
        { "1e", 1.0 },
        { "1e+", 1.0 },
        { "2E-2", 0.02 },
        { "7 8", 7.0 },
        { "0x1A", 0.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { ".", 0.0 },
        { "-", 0.0 },
        { "e5", 0.0 },
        { "-Inf", -inf },
        { "infinity", inf },
        { "0.30000001192092895508", static_cast<double> (0.3f) },
        { "0.91000000000000003109", 0.91 },
        { "1" + zeros, inf },
        { "-1" + zeros + ".5", -inf },
        { "0.25" + zeros + "junk", 0.25 },
        { "0." + zeros + "1", 0.0 },
        { "1" + zeros + "e-5000", 1.0 },
        { "0." + zeros + "5e5001", 5.0 },
        { "1e" + zeros + "1", 10.0 },
        { "1e9" + zeros, inf },
        { "1e-" + digits, 0.0 },
        { "-1e-" + zeros + "9", -1.0e-9 },
        { "-1e-9" + zeros, -0.0 },
        { "0e" + digits, 0.0 },
        { digits + "e-3999", 0.12345678901234567890123456789 },
    };
    for (const auto& [text, value] : cases)
    {
        const auto read = zt::state::readNumber (text);
        // Bits are compared so that a negative underflow such as "-1e-9" followed by 5000 zeros,
        // which must give -0.0, is told apart from 0.0.
        EXPECT_EQ (std::bit_cast<std::uint64_t> (read), std::bit_cast<std::uint64_t> (value))
            << text.substr (0, 40) << " read as " << read;
    }
    // NaN is checked separately, since no bit pattern is fixed for it.
    EXPECT_TRUE (std::isnan (zt::state::readNumber ("-NaN")));
}

TEST (StateChunk, LongDigitRunsInAttributesAndHostTextsReadWithoutOverflow)
{
    const std::string zeros (5000, '0');
    FixtureProcessor p;
    restore (p, chunkAround ("<fixture presetName=\"long\" time=\"1" + zeros + "\" mix=\"0.25" + zeros +
                             "\" switch=\"1e" + zeros + "9\"/>"));
    EXPECT_EQ (p.getPresetName(), "long");
    EXPECT_EQ (p.getParameter (0), std::numeric_limits<float>::infinity());
    EXPECT_EQ (p.getParameter (1), 0.25f);
    EXPECT_EQ (p.getParameter (2), 1.0e9f) << "zeros lead the exponent";

    // A host's typed text goes the same way: "mix" is in percent.
    auto* mix = p.getParameters()[1];
    if (mix == nullptr)
        FAIL();
    // The text is read in percent: 25 becomes 0.25 through mix's inverse, and the trailing " %" is
    // ignored as text after the number.
    EXPECT_EQ (mix->getValueForText ("25.0" + zeros + " %"), 0.25f);
    EXPECT_EQ (mix->getValueForText ("9" + zeros), std::numeric_limits<float>::infinity());
    EXPECT_EQ (mix->getValueForText ("loud"), 0.0f);
}

TEST (StateChunk, LayoutIsMagicLengthOneLineDocumentAndZero)
{
    FixtureProcessor p;
    const auto chunk = stateOf (p);
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData());

    ASSERT_GE (chunk.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    const auto length =
        static_cast<std::uint32_t> (bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
    // The length counts only the XML text, which is the chunk size less the 8 header bytes and the
    // closing zero.
    EXPECT_EQ (length, chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);
    // Attributes follow pluginVersion and presetName in table order. time's 0.3 is a float widened
    // to double, so it needs all twenty digits to read back as the same float.
    EXPECT_EQ (xmlTextOf (chunk), R"(<fixture pluginVersion="2" presetName="" time="0.30000001192092895508" )"
                                  R"(mix="0.5" switch="0"/>)");

    juce::MemoryBlock reused;
    // A block already holding 10000 bytes must come out equal to a fresh one, so the writer sets
    // the size rather than appending.
    reused.setSize (10000, true); // whatever the block held is replaced
    p.getStateInformation (reused);
    EXPECT_EQ (reused, chunk);
}

TEST (StateChunk, RoundTripRestoresEverySingleExactly)
{
    // The values include a float just above 1, one near the negative limit and a subnormal, and
    // each must survive the text bit for bit; the three parameters get the value, its negation and
    // its half.
    const float values[] { 0.1f, std::nextafter (1.0f, 2.0f), -3.0e38f, 1.0e-40f, 7.0f };
    for (const float value : values)
    {
        FixtureProcessor source;
        source.setParameter (0, value);
        source.setParameter (1, -value);
        source.setParameter (2, value * 0.5f);

        FixtureProcessor target;
        restore (target, stateOf (source));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (std::bit_cast<std::uint32_t> (target.getParameter (i)),
                       std::bit_cast<std::uint32_t> (source.getParameter (i)))
                << "value " << value << " parameter " << i;
    }
}

TEST (StateChunk, PresetNameIsEscapedToAsciiAndReadBackUnchanged)
{
    const auto name = juce::String::fromUTF8 ("a \"b\" & c \xc3\xa9 <d> ^`\n");
    juce::MemoryBlock chunk;
    const float values[] { 0.3f, 0.5f, 0.0f };
    zt::state::write (chunk, "fixture", 2.0, name, zt::test::kFixtureParameters, values);

    const auto text = xmlTextOf (chunk);
    // Characters with a meaning in XML become named entities; the newline, ^, ` and anything
    // beyond ASCII become decimal references.
    EXPECT_NE (text.find (R"(presetName="a &quot;b&quot; &amp; c &#233; &lt;d&gt; &#94;&#96;&#10;")"),
               std::string::npos)
        << text;
    for (const unsigned char c : text)
        EXPECT_LT (c, 128u);

    FixtureProcessor p;
    restore (p, chunk);
    EXPECT_EQ (p.getPresetName(), name);
    // Restoring and then saving again gives the same bytes, so the escaped name reads back
    // unchanged.
    EXPECT_EQ (stateOf (p), chunk);
}

TEST (StateChunk, CharacterReferencesOutsideUnicodeRestoreAsReplacementCharacters)
{
    FixtureProcessor p;
    // In turn the references are one past the last Unicode code point, a surrogate, a 32-bit hex
    // value, a decimal too large for 32 bits, and zero. Each except the zero becomes U+FFFD, the
    // zero leaves nothing, and the valid é reference is kept.
    restore (
        p,
        chunkAround (
            R"(<fixture presetName="a&#1114112;b&#55296;c&#xFFFFFFFF;d&#999999999999;e&#0;f&#233;" time="0.5"/>)"));
    const auto replacement = juce::String::charToString (0xfffd);
    EXPECT_EQ (p.getPresetName(), "a" + replacement + "b" + replacement + "c" + replacement + "d" +
                                      replacement + "ef" + juce::String::charToString (0xe9));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (p.getPresetName().toRawUTF8(), -1));
    EXPECT_EQ (p.getParameter (0), 0.5f);

    FixtureProcessor q;
    restore (q, stateOf (p));
    EXPECT_EQ (stateOf (q), stateOf (p));
}

TEST (StateChunk, RestoreMatchesTheRootTagInAnyCaseOnly)
{
    for (const char* tag : { "fixture", "FIXTURE", "FiXtUrE" })
    {
        FixtureProcessor p;
        restore (
            p, chunkAround (std::string ("<") + tag + R"( presetName="x" time="0.25" mix="1" switch="1"/>)"));
        EXPECT_EQ (p.getPresetName(), "x") << tag;
        EXPECT_EQ (p.getParameter (0), 0.25f) << tag;
    }
}

TEST (StateChunk, RestoreSetsMissingAttributesToZeroAndIgnoresUnknownOnes)
{
    FixtureProcessor p;
    restore (p, chunkAround (R"(<fixture presetName="old" mix="0.75" switch="1"/>)"));
    // This second restore replaces everything the first one set. time reads 0 from "abc", so the
    // differently cased Time="0.9" is not used for it, and pluginVersion and extra are passed
    // over.
    restore (p, chunkAround (R"(<fixture pluginVersion="9" mix=" 0.25" Time="0.9" time="abc" extra="1"/>)"));
    EXPECT_EQ (p.getPresetName(), "");
    EXPECT_EQ (p.getParameter (0), 0.0f) << "a non-number reads as 0";
    EXPECT_EQ (p.getParameter (1), 0.25f) << "leading white space is skipped";
    EXPECT_EQ (p.getParameter (2), 0.0f) << "missing means 0, not the default";
}

TEST (StateChunk, LengthFieldBeyondTheChunkIsCutToTheBytesPresent)
{
    FixtureProcessor p;
    restore (p, chunkAround (R"(<fixture presetName="cut" time="0.125"/>)", 1 << 30));
    EXPECT_EQ (p.getPresetName(), "cut");
    EXPECT_EQ (p.getParameter (0), 0.125f);

    // The text ends at a zero byte inside the declared length.
    std::string withZero = R"(<fixture presetName="z" time="0.5"/>)";
    // The string constructor with a count keeps the embedded zero, where a plain literal would end
    // at it.
    withZero += std::string ("\0garbage", 8);
    restore (p, chunkAround (withZero));
    EXPECT_EQ (p.getPresetName(), "z");
}

TEST (StateChunk, AnyFailedCheckLeavesEverythingUnchanged)
{
    const std::string good = R"(<fixture presetName="new" time="1" mix="1" switch="1"/>)";
    const auto shortChunk = [&]
    {
        auto c = chunkAround (good);
        c.setSize (8);
        return c;
    }();
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "8 bytes", shortChunk },
        { "wrong magic", chunkAround (good, {}, 0x21324357) },
        { "zero length", chunkAround (good, 0) },
        { "negative length", chunkAround (good, -5) },
        { "cut off inside an attribute", chunkAround (good.substr (0, 35)) },
        { "cut off inside the element", chunkAround (good.substr (0, good.size() - 2)) },
        { "not XML", chunkAround ("fixture presetName=new") },
        { "foreign root tag", chunkAround (R"(<delay presetName="new" time="1"/>)") },
        { "empty text", chunkAround ("") },
    };

    for (const auto& [what, chunk] : cases)
    {
        FixtureProcessor p;
        // Each case starts from a restored known state, so a partial apply would show up in the
        // saved chunk.
        restore (p, chunkAround (R"(<fixture presetName="kept" time="0.5" mix="0.25" switch="0.75"/>)"));
        const auto before = stateOf (p);
        restore (p, chunk);
        EXPECT_EQ (stateOf (p), before) << what;
        p.setStateInformation (nullptr, 100);
        EXPECT_EQ (stateOf (p), before) << "null data";
    }
}

TEST (StateChunk, RestoreUpdatesHostViewsWithoutGestures)
{
    FixtureProcessor p;
    zt::test::ListenerLog log;
    p.addListener (&log);
    restore (p, chunkAround (R"(<fixture presetName="" time="0.125" mix="0.5" switch="1"/>)"));
    EXPECT_EQ (log.gestures, 0);
    // Restore tells listeners about each of the three parameters in index order with its new
    // stored value, but opens no gestures.
    ASSERT_EQ (log.changes.size(), 3u);
    EXPECT_EQ (log.changes[0], std::make_pair (0, 0.125f));
    EXPECT_EQ (log.changes[2], std::make_pair (2, 1.0f));
    p.removeListener (&log);
}
