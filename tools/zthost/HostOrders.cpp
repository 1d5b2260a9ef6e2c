#include "zthost/HostOrders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <regex>

namespace zthost
{
namespace
{
/** The plug-in's own chunk inside what the host saved: a VST3 host keeps it as it is, an LV2 host as the
    base64 text of the state property in its Turtle. */
std::optional<juce::MemoryBlock> chunkIn (const juce::MemoryBlock& saved)
{
    const auto* bytes = static_cast<const char*> (saved.getData());
    for (size_t i = 0; i + 9 <= saved.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
            return juce::MemoryBlock (bytes + i, saved.getSize() - i);

    static const std::regex literal { R"re("([A-Za-z0-9+/=\s]+)"\^\^xsd:base64Binary)re" };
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

    /** A user turns knobs while nothing plays, reads their texts, and saves: the saved state must hold
        what the host shows, for the host and for the plug-in. Restoring it, into the same instance after
        any control moved or into a fresh one, shows those values again and plays them. */
    void saveWithNoBlockSinceTheControlsWereSet()
    {
        std::printf ("saving with no block played since the host set its controls\n");
        auto instance = prepared();
        const auto parameters = automatableParameters (*instance);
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

        for (auto* parameter : parameters)
        {
            const auto before = parameter->getValue();
            parameter->setValue (random.nextFloat());
            restore (*instance, saved);
            if (std::abs (parameter->getValue() - before) > kTolerance)
                fault ("after a restore " + quoted (parameter->getName (64)) + " shows " +
                       juce::String (parameter->getValue(), 4) + ", the saved state " +
                       juce::String (before, 4));
        }
        play (*instance);
        if (const auto stale = differing (parameters, hostValues (parameters), shown); !stale.isEmpty())
            fault ("restoring into the same instance shows " + stale.joinIntoString (", "));

        auto fresh = prepared();
        restore (*fresh, saved);
        play (*fresh);
        const auto freshParameters = automatableParameters (*fresh);
        if (const auto stale = differing (freshParameters, hostValues (freshParameters), shown);
            !stale.isEmpty())
            fault ("restoring into a fresh instance shows " + stale.joinIntoString (", "));
        // The plug-in plays what it restored: its own chunk after a block equals the one saved.
        if (chunkIn (stateOf (*fresh)) != chunkIn (saved))
            fault ("the plug-in's saved values differ from what the host saved beside them");
    }

    /** A host loads a project or a preset and applies its automation before the next block: every control
        it sets after the restore counts, as in an instance that never saw the restore. */
    void setControlsAfterARestore (bool fresh)
    {
        std::printf ("setting every control after a restore into %s instance\n",
                     fresh ? "a fresh" : "the same");
        auto source = prepared();
        setEverything (automatableParameters (*source));
        play (*source);
        const auto saved = stateOf (*source);

        auto other = fresh ? prepared() : nullptr;
        auto& target = fresh ? *other : *source;
        restore (target, saved);
        const auto parameters = automatableParameters (target);
        std::vector<float> wanted;
        for (auto* parameter : parameters)
            wanted.push_back (random.nextFloat());
        for (size_t i = 0; i < wanted.size(); ++i)
            parameters[static_cast<int> (i)]->setValue (wanted[i]);
        play (target);

        auto reference = prepared();
        const auto referenceParameters = automatableParameters (*reference);
        for (size_t i = 0; i < wanted.size(); ++i)
            referenceParameters[static_cast<int> (i)]->setValue (wanted[i]);
        play (*reference);

        if (const auto stale =
                differing (parameters, hostValues (parameters), hostValues (referenceParameters));
            !stale.isEmpty())
            fault ("controls set after a restore show " + stale.joinIntoString (", "));
        const auto held = chunkIn (stateOf (target));
        if (!held || held != chunkIn (stateOf (*reference)))
            fault (
                juce::String ("controls set after a restore into ") + (fresh ? "a fresh" : "the same") +
                " instance did not reach the plug-in: its state differs from that of an instance set alike");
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
