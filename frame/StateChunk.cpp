#include "frame/StateChunk.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zt::state
{
std::string formatNumber (double value)
{
    // Equivalent to "%.20g" in the C locale, whatever locale the host process runs in.
    std::array<char, 64> text {};
    const auto result =
        std::to_chars (text.data(), text.data() + text.size(), value, std::chars_format::general, 20);
    return { text.data(), result.ptr };
}

namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool startsWithWord (std::string_view text, std::string_view lowerCaseWord) noexcept
{
    if (text.size() < lowerCaseWord.size())
        return false;
    for (size_t i = 0; i < lowerCaseWord.size(); ++i)
        if ((text[i] | 0x20) != lowerCaseWord[i])
            return false;
    return true;
}

/** Where a run of digits starting at position ends. */
size_t endOfDigits (std::string_view text, size_t position) noexcept
{
    while (position < text.size() && isDigit (text[position]))
        ++position;
    return position;
}
/** Whether a number the conversion found out of range is too large (rather than too small) for a double:
    the power of ten of its first significant digit, plus its exponent, is above zero. Both are counted
    with saturation, so no digit run is too long. */
bool overflows (std::string_view number) noexcept
{
    constexpr std::int64_t limit = std::int64_t { 1 } << 40;
    const auto point = number.find_first_of (".eE");
    const auto integerDigits = std::min (point, number.size());
    std::int64_t power = 0;
    const auto firstSignificant = number.find_first_of ("123456789");
    const auto exponentMark = number.find_first_of ("eE");
    if (firstSignificant == std::string_view::npos || firstSignificant > exponentMark)
        return false;
    if (firstSignificant < integerDigits)
        power = static_cast<std::int64_t> (integerDigits - firstSignificant);
    else
        power = -static_cast<std::int64_t> (firstSignificant - integerDigits);

    std::int64_t exponent = 0;
    if (exponentMark != std::string_view::npos)
    {
        auto position = exponentMark + 1;
        const bool negativeExponent = number[position] == '-';
        if (number[position] == '-' || number[position] == '+')
            ++position;
        for (; position < number.size(); ++position)
            exponent = std::min (limit, exponent * 10 + (number[position] - '0'));
        if (negativeExponent)
            exponent = -exponent;
    }
    return power + exponent > 0;
}
/** The text with every character Unicode does not have (a surrogate, or a code point beyond U+10FFFF, which
    the framework's parser makes of a reference such as "&#99999999;") replaced by U+FFFD, so no ill-formed
    text leaves a chunk. */
juce::String withinUnicode (const juce::String& text)
{
    juce::String clean;
    clean.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool outside = c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff);
        clean += juce::String::charToString (outside ? 0xfffd : c);
    }
    return clean;
}
} // namespace

double readNumber (std::string_view text) noexcept
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    size_t position = 0;
    while (position < text.size() &&
           (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r')))
        ++position;

    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+'))
        negative = text[position++] == '-';
    const auto unsignedText = text.substr (position);

    if (startsWithWord (unsignedText, "inf"))
        return negative ? -infinity : infinity;
    if (startsWithWord (unsignedText, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    // The longest leading number: digits, a point, digits (at least one digit in all), then an exponent
    // only when it has digits of its own.
    const auto integerEnd = endOfDigits (unsignedText, 0);
    auto end = integerEnd;
    if (end < unsignedText.size() && unsignedText[end] == '.')
        end = endOfDigits (unsignedText, end + 1);
    const auto numberOfDigits = end - (end > integerEnd ? 1 : 0);
    if (numberOfDigits == 0)
        return 0.0;
    if (end < unsignedText.size() && (unsignedText[end] | 0x20) == 'e')
    {
        auto exponentStart = end + 1;
        if (exponentStart < unsignedText.size() &&
            (unsignedText[exponentStart] == '-' || unsignedText[exponentStart] == '+'))
            ++exponentStart;
        const auto exponentEnd = endOfDigits (unsignedText, exponentStart);
        if (exponentEnd > exponentStart)
            end = exponentEnd;
    }

    const auto number = unsignedText.substr (0, end);
    double magnitude = 0.0;
    const auto result =
        std::from_chars (number.data(), number.data() + number.size(), magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        magnitude = overflows (number) ? infinity : 0.0;
    return negative ? -magnitude : magnitude;
}

void write (juce::MemoryBlock& dest, const juce::String& rootTag, double version,
            const juce::String& presetName, std::span<const ParameterSpec> parameters,
            std::span<const float> values)
{
    juce::XmlElement xml (rootTag);
    xml.setAttribute ("pluginVersion", juce::String (formatNumber (version)));
    xml.setAttribute ("presetName", presetName);
    for (size_t i = 0; i < parameters.size() && i < values.size(); ++i)
        xml.setAttribute (parameters[i].name, juce::String (formatNumber (static_cast<double> (values[i]))));

    const auto text =
        xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
    const auto length = static_cast<std::uint32_t> (text.size());

    dest.setSize (text.size() + 9, false);
    auto* bytes = static_cast<char*> (dest.getData());
    const auto magic = juce::ByteOrder::swapIfBigEndian (kMagic);
    const auto lengthLE = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (bytes, &magic, 4);
    std::memcpy (bytes + 4, &lengthLE, 4);
    std::memcpy (bytes + 8, text.data(), text.size());
    bytes[8 + text.size()] = 0;
}

std::optional<Snapshot> read (const void* data, int size, const juce::String& rootTag,
                              std::span<const ParameterSpec> parameters)
{
    if (data == nullptr || size < 9)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    std::uint32_t magic = 0;
    std::int32_t length = 0;
    std::memcpy (&magic, bytes, 4);
    std::memcpy (&length, bytes + 4, 4);
    if (juce::ByteOrder::swapIfBigEndian (magic) != kMagic)
        return std::nullopt;
    length = juce::ByteOrder::swapIfBigEndian (length);
    if (length <= 0)
        return std::nullopt;

    // A length beyond the chunk is cut to the bytes present; the text also ends at a zero byte. Text that is
    // not UTF-8 does not parse: the framework's string and parser would read past its end.
    const auto textBytes = std::min (length, size - 8);
    if (!juce::CharPointer_UTF8::isValidString (bytes + 8, textBytes))
        return std::nullopt;
    const auto text = juce::String::fromUTF8 (bytes + 8, textBytes);

    // The framework's parser returns what it has read so far when a document stops in the middle of
    // an element; a cut-off chunk must restore nothing rather than zero the parameters it lost.
    if (!text.trimEnd().endsWithChar ('>'))
        return std::nullopt;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (rootTag))
        return std::nullopt;

    Snapshot snapshot;
    snapshot.presetName = withinUnicode (xml->getStringAttribute ("presetName"));
    snapshot.values.reserve (parameters.size());
    for (const auto& parameter : parameters)
        snapshot.values.push_back (
            static_cast<float> (readNumber (xml->getStringAttribute (parameter.name).toStdString())));
    return snapshot;
}
} // namespace zt::state
