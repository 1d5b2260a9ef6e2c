#include "frame/StateChunk.h"

#include <array>
#include <charconv>
#include <cstring>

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
    snapshot.presetName = xml->getStringAttribute ("presetName");
    snapshot.values.reserve (parameters.size());
    for (const auto& parameter : parameters)
        snapshot.values.push_back (static_cast<float> (xml->getDoubleAttribute (parameter.name, 0.0)));
    return snapshot;
}
} // namespace zt::state
