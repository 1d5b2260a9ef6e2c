#include "zthost/HostOrders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <regex>

namespace zthost
{
namespace
{
/** The plug-in's own chunk inside what the host saved. The framework's VST3 hosting keeps the component
    state as framework text in a binary XML block of its own, whose header looks like ours; the component
    state holds our chunk as it is. The LV2 hosting keeps it as the base64 text of the state property in
    its Turtle. */
std::optional<juce::MemoryBlock> chunkIn (const juce::MemoryBlock& saved)
{
    const auto* bytes = static_cast<const char*> (saved.getData());
    for (size_t i = 0; i + 9 <= saved.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
        {
            juce::MemoryBlock found (bytes + i, saved.getSize() - i);
            if (const auto host = juce::AudioProcessor::getXmlFromBinary (found.getData(),
                                                                          static_cast<int> (found.getSize()));
                host != nullptr && host->hasTagName ("VST3PluginState"))
            {
                juce::MemoryBlock component;
                if (const auto* text = host->getChildByName ("IComponent");
                    text == nullptr || !component.fromBase64Encoding (text->getAllSubText()))
                    return std::nullopt;
                return chunkIn (component);
            }
            return found;
        }

    static const std::regex literal { R"re("+([A-Za-z0-9+/=\s]+)"+\^\^xsd:base64Binary)re" };
    const auto text = saved.toString().toStdString();
    for (auto it = std::sregex_iterator (text.begin(), text.end(), literal); it != std::sregex_iterator();
         ++it)
    {
        juce::MemoryOutputStream decoded;
        if (juce::Base64::convertFromBase64 (decoded,
                                             juce::String ((*it)[1].str()).removeCharacters (" \t\r\n")) &&
            decoded.getDataSize() >= 9 && std::memcmp (decoded.getData(), "VC2!", 4) == 0)
            return decoded.getMemoryBlock();
    }
    return std::nullopt;
}

/** The values in the plug-in's own chunk, by name. */
std::map<juce::String, double> valuesIn (const juce::MemoryBlock& saved)
{
    std::map<juce::String, double> values;
    const auto chunk = chunkIn (saved);
    if (!chunk)
        return values;
    // The header's length field says where the text ends; a VST3 host's state goes on after it.
    const auto* bytes = static_cast<const std::uint8_t*> (chunk->getData());
    const auto length = static_cast<size_t> (bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes) + 8,
                                              static_cast<int> (std::min (length, chunk->getSize() - 8)));
    if (const auto element = juce::XmlDocument::parse (text))
        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (element->getAttributeName (i) != "presetName")
                values[element->getAttributeName (i)] = element->getAttributeValue (i).getDoubleValue();
    return values;
}

/** The plug-in's values that differ between two saved states beyond the LV2 host's rounding: it converts
    a value to its units and back. A state without our chunk differs in everything. */
juce::StringArray differingValues (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto first = valuesIn (a);
    const auto second = valuesIn (b);
    juce::StringArray names;
    if (first.empty() || second.empty())
        names.add ("(no chunk)");
    for (const auto& [name, value] : first)
        if (const auto other = second.find (name);
            other == second.end() || std::abs (other->second - value) > static_cast<double> (kTolerance))
            names.add (name + " " + juce::String (value, 6) + " / " +
                       (other == second.end() ? juce::String ("none") : juce::String (other->second, 6)));
    return names;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

class Orders
{
public:
    Orders (Formats& formatsToUse, const juce::PluginDescription& descriptionToUse, std::uint64_t seed)
        : formats (formatsToUse)
        , description (descriptionToUse)
        , random (static_cast<juce::int64> (seed))
    {
    }

    int run()
    {
        saveWithNoBlockSinceTheControlsWereSet();
        for (const bool fresh : { false, true })
            setControlsAfterARestore (fresh);
        if (faults.isEmpty())
        {
            std::printf ("host orders: no faults\n");
            return 0;
        }
        std::fflush (stdout);
        std::fprintf (stderr, "zthost: host orders failed: %s\n", faults.joinIntoString ("; ").toRawUTF8());
        return 1;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> prepared()
    {
        auto instance = newInstance (formats, description);
        prepareStereo (*instance);
        return instance;
    }

    void play (juce::AudioPluginInstance& instance)
    {
        juce::MidiBuffer midi;
        signal.fill (buffer);
        instance.processBlock (buffer, midi);
    }

    void setEverything (const juce::Array<juce::AudioProcessorParameter*>& parameters)
    {
        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());
    }

    void fault (const juce::String& what)
    {
        std::printf ("  FAULT: %s\n", what.toRawUTF8());
        faults.add (what);
    }

    /** The parameters a host automates and saves, without the format's own bypass. */
    static juce::Array<juce::AudioProcessorParameter*> parametersOf (juce::AudioPluginInstance& instance)
    {
        auto parameters = automatableParameters (instance);
        parameters.removeFirstMatchingValue (instance.getBypassParameter());
        return parameters;
    }

    /** Names the parameters whose host values differ beyond the host's rounding. */
    static juce::StringArray differing (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                        const std::vector<float>& shown, const std::vector<float>& wanted)
    {
        juce::StringArray names;
        for (size_t i = 0; i < wanted.size(); ++i)
            if (std::abs (shown[i] - wanted[i]) > kTolerance)
                names.add (parameters[static_cast<int> (i)]->getName (64) + " " + juce::String (shown[i], 4) +
                           " instead of " + juce::String (wanted[i], 4));
        return names;
    }

    /** A user turns knobs while nothing plays, reads their texts, and saves. Restoring the state, into the
        same instance after any control moved or into a fresh one, shows what the state holds, and the
        plug-in plays those values. A VST3 host saves what it shows; the framework's LV2 hosting saves its
        ports, which it writes only when it plays a block, so its state holds the controls of the last
        block, and then the plug-in must hold those too. */
    void saveWithNoBlockSinceTheControlsWereSet()
    {
        std::printf ("saving with no block played since the host set its controls\n");
        auto instance = prepared();
        const auto parameters = parametersOf (*instance);
        for (int block = 0; block < 4; ++block)
        {
            parameters[random.nextInt (parameters.size())]->setValue (random.nextFloat());
            play (*instance);
        }
        for (int round = 0; round < 3; ++round)
        {
            setEverything (parameters);
            for (auto* parameter : parameters)
                parameter->getCurrentValueAsText();
        }
        const auto saved = stateOf (*instance);
        const auto shown = hostValues (parameters);

        auto fresh = prepared();
        restore (*fresh, saved);
        const auto freshParameters = parametersOf (*fresh);
        const auto held = hostValues (freshParameters);
        if (const auto older = differing (parameters, held, shown); !older.isEmpty())
        {
            if (isLv2 (description))
                std::printf ("  the host saved its controls as of the last block: %s\n",
                             older.joinIntoString (", ").toRawUTF8());
            else
                fault ("the host saved values other than it showed: " + older.joinIntoString (", "));
        }

        for (int i = 0; i < parameters.size(); ++i)
        {
            auto* parameter = parameters[i];
            const auto wanted = held[static_cast<size_t> (i)];
            parameter->setValue (random.nextFloat());
            restore (*instance, saved);
            if (std::abs (parameter->getValue() - wanted) > kTolerance)
                fault ("after a restore " + quoted (parameter->getName (64)) + " shows " +
                       juce::String (parameter->getValue(), 4) + ", the saved state " +
                       juce::String (wanted, 4));
        }
        play (*instance);
        if (const auto stale = differing (parameters, hostValues (parameters), held); !stale.isEmpty())
            fault ("restoring into the same instance shows " + stale.joinIntoString (", "));

        play (*fresh);
        if (const auto stale = differing (freshParameters, hostValues (freshParameters), held);
            !stale.isEmpty())
            fault ("restoring into a fresh instance shows " + stale.joinIntoString (", "));
        // The plug-in plays what it restored: its own values after a block are the ones saved.
        if (const auto differs = differingValues (stateOf (*fresh), saved); !differs.isEmpty())
            fault ("after a restore and a block the plug-in holds values other than the saved ones: " +
                   differs.joinIntoString (", "));
    }

    /** A host loads a project or a preset and applies its automation before the next block: every control
        it sets after the restore counts, as in an instance that never saw the restore. */
    void setControlsAfterARestore (bool fresh)
    {
        std::printf ("setting every control after a restore into %s instance\n",
                     fresh ? "a fresh" : "the same");
        auto source = prepared();
        setEverything (parametersOf (*source));
        play (*source);
        const auto saved = stateOf (*source);

        auto other = fresh ? prepared() : nullptr;
        auto& target = fresh ? *other : *source;
        restore (target, saved);
        const auto parameters = parametersOf (target);
        std::vector<float> wanted;
        for (auto* parameter : parameters)
        {
            wanted.push_back (random.nextFloat());
            parameter->setValue (wanted.back());
        }
        play (target);

        // The reference hears the same controls in a block after one it has played: the framework's LV2
        // hosting restores an instance's state in prepareToPlay, so a first block follows a restore too.
        auto reference = prepared();
        play (*reference);
        const auto referenceParameters = parametersOf (*reference);
        for (size_t i = 0; i < wanted.size(); ++i)
            referenceParameters[static_cast<int> (i)]->setValue (wanted[i]);
        play (*reference);

        if (const auto stale =
                differing (parameters, hostValues (parameters), hostValues (referenceParameters));
            !stale.isEmpty())
            fault ("controls set after a restore show " + stale.joinIntoString (", "));
        if (const auto differs = differingValues (stateOf (target), stateOf (*reference)); !differs.isEmpty())
            fault (juce::String ("controls set after a restore into ") + (fresh ? "a fresh" : "the same") +
                   " instance did not all reach the plug-in: " + differs.joinIntoString (", "));
    }

    Formats& formats;
    const juce::PluginDescription& description;
    juce::Random random;
    juce::AudioBuffer<float> buffer { kNumChannels, kBlockSize };
    TestSignal signal;
    juce::StringArray faults;
};
} // namespace

int hostOrders (Formats& formats, const juce::String& target, std::uint64_t seed)
{
    const auto description = findPlugin (formats, target);
    std::printf ("host orders for %s (%s), seed %llu\n", description.name.toRawUTF8(),
                 description.pluginFormatName.toRawUTF8(), static_cast<unsigned long long> (seed));
    return Orders (formats, description, seed).run();
}
} // namespace zthost
