/*
 * Finds the plug-in to test, from a .vst3 bundle directory, an LV2 bundle directory or an LV2 URI,
 * and creates instances of it at the fixed kSampleRate and kBlockSize. Formats registers one VST3
 * and one LV2 format with a manager that findPlugin and newInstance both use; a caller then runs
 * prepareStereo, which sets the bus layout before prepareToPlay. The remaining helpers read
 * parameters in the host's order, map host identifiers to LV2 ones, and fill buffers with a
 * two-tone signal whose phase carries across calls.
 */
#include "zthost/Hosting.h"

#include <cmath>
#include <regex>
#include <span>

namespace zthost
{
namespace
{
/** The URIs a bundle's manifest declares as plug-ins (the subjects typed lv2:Plugin). */
juce::StringArray pluginUrisInManifest (const juce::File& manifest)
{
    // Only full URIs in angle brackets followed by "a lv2:Plugin" match; matches are kept in file
    // order and callers use the first.
    static const std::regex declaration { R"(<([^<>\s]+)>\s+a\s+lv2:Plugin\b)" };
    const auto text = manifest.loadFileAsString().toStdString();
    juce::StringArray uris;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), declaration); it != std::sregex_iterator();
         ++it)
        uris.add (juce::String ((*it)[1].str()));
    return uris;
}

bool looksLikeUri (const juce::String& text)
{
    return text.contains ("://") || text.startsWith ("urn:");
}

std::optional<juce::PluginDescription> firstOf (juce::AudioPluginFormat& format,
                                                const juce::String& fileOrUri)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrUri);
    if (found.isEmpty())
        return std::nullopt;
    return *found[0];
}

/** The framework's LV2 hosting reads only the standard folders, not LV2_PATH: hand it that path. */
void searchLv2Path (juce::LV2PluginFormat& lv2)
{
    // LV2_PATH entries are colon-separated; empty ones are skipped and relative ones resolve
    // against the working directory.
    juce::FileSearchPath path;
    for (const auto& dir :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}), ":", {}))
        if (dir.isNotEmpty())
            path.add (juce::File::getCurrentWorkingDirectory().getChildFile (dir));
    if (path.getNumPaths() > 0)
        lv2.searchPathsForPlugins (path, false, false);
}

juce::PluginDescription findLv2Bundle (juce::LV2PluginFormat& lv2, const juce::File& bundle)
{
    const auto uris = pluginUrisInManifest (bundle.getChildFile ("manifest.ttl"));
    if (uris.isEmpty())
        throw HostError { "no plug-in found: " + bundle.getFullPathName() + "/manifest.ttl declares none" };
    const auto& uri = uris[0];

    // The framework has read the standard folders already; a copy of the same plug-in installed there
    // wins over the bundle asked for, and the host would test the wrong build.
    const auto parent = bundle.getParentDirectory();
    const auto defaults = lv2.getDefaultLocationsToSearch();
    bool inStandardFolder = false;
    for (int i = 0; i < defaults.getNumPaths(); ++i)
        inStandardFolder = inStandardFolder || defaults[i] == parent;
    // If the URI already resolves before the bundle's folder was added, the standard folder's copy
    // would be the one loaded, so this stops instead.
    if (!inStandardFolder && firstOf (lv2, uri))
        throw HostError { uri + " is also installed in a standard LV2 folder (" + defaults.toString() +
                          "), which hides " + bundle.getFullPathName() };

    // Adding the bundle's parent folder lets the framework find the requested bundle.
    if (!inStandardFolder)
        lv2.searchPathsForPlugins (juce::FileSearchPath (parent.getFullPathName()), false, false);
    if (auto description = firstOf (lv2, uri))
        return *description;
    throw HostError { "no plug-in found: the LV2 host cannot load " + uri + " from " +
                      bundle.getFullPathName() };
}

} // namespace

Formats::Formats()
{
    // The manager takes ownership of both formats; the raw pointers stay for calls that need a
    // specific format.
    vst3 = new juce::VST3PluginFormat();
    lv2 = new juce::LV2PluginFormat();
    manager.addFormat (vst3);
    manager.addFormat (lv2);
}

std::unique_ptr<juce::AudioPluginInstance> newInstance (Formats& formats,
                                                        const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = formats.manager.createPluginInstance (description, kSampleRate, kBlockSize, error);
    if (instance == nullptr)
        throw HostError { "cannot create an instance: " + (error.isNotEmpty() ? error : "no reason given") };
    return instance;
}

void prepareStereo (juce::AudioPluginInstance& instance)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout must be accepted before prepareToPlay; a plug-in without stereo in and out cannot
    // be tested.
    if (!instance.setBusesLayout (stereo))
        throw HostError { "the plug-in does not accept stereo in, stereo out" };
    instance.prepareToPlay (kSampleRate, kBlockSize);
}

juce::PluginDescription findPlugin (Formats& formats, const juce::String& target)
{
    // A relative target resolves against the working directory; an absolute one stays as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (target);
    if (file.isDirectory())
    {
        if (file.hasFileExtension ("vst3"))
        {
            if (auto description = firstOf (*formats.vst3, file.getFullPathName()))
                return *description;
            throw HostError { "no plug-in found in " + file.getFullPathName() };
        }
        if (file.getChildFile ("manifest.ttl").existsAsFile())
            return findLv2Bundle (*formats.lv2, file);
        throw UsageError { file.getFullPathName() + " is neither a .vst3 bundle nor an LV2 bundle" };
    }
    if (file.existsAsFile())
        throw UsageError { file.getFullPathName() + " is a file; give the plug-in's bundle directory" };
    // Only after the directory and file cases fail is the target treated as an LV2 URI, searched
    // in LV2_PATH and the standard folders.
    if (!looksLikeUri (target))
        throw UsageError { "no such file or directory: " + target };

    searchLv2Path (*formats.lv2);
    if (auto description = firstOf (*formats.lv2, target))
        return *description;
    throw HostError { "no plug-in found: " + target + " is not in LV2_PATH or the standard LV2 folders" };
}

//==============================================================================
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String hostId (const juce::AudioProcessorParameter& parameter)
{
    // Parameters that are not hosted parameters have no identifier and give an empty string.
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return {};
}

bool isLv2 (const juce::PluginDescription& description)
{
    return description.pluginFormatName == juce::LV2PluginFormat::getFormatName();
}

juce::String lv2ParameterId (const juce::String& hostIdentifier, const juce::PluginDescription& description)
{
    // "sym:gain" and "des:<fileOrIdentifier>:gain" both give "gain"; any other form gives an empty
    // string.
    for (const auto& prefix : { juce::String ("sym:"), "des:" + description.fileOrIdentifier + ":" })
        if (hostIdentifier.startsWith (prefix))
            return hostIdentifier.substring (prefix.length());
    return {};
}

juce::Array<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter->isAutomatable())
            result.add (parameter);
    return result;
}

// Values stay in the order of the given parameters, so callers can compare two lists index by
// index.
std::vector<float> hostValues (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());
    return values;
}

void TestSignal::fill (juce::AudioBuffer<float>& buffer)
{
    // position keeps counting across calls, so consecutive blocks continue both sines without a
    // jump; channel 0 gets 440 Hz at 0.5 and channel 1 gets 660 Hz at 0.25, so the buffer needs at
    // least two channels.
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        const auto t = static_cast<double> (position) / kSampleRate;
        buffer.setSample (
            0, i, static_cast<float> (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)));
        buffer.setSample (
            1, i, static_cast<float> (0.25 * std::sin (juce::MathConstants<double>::twoPi * 660.0 * t)));
    }
}
} // namespace zthost
