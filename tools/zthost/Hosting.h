#pragma once
// What zthost needs to host one of our plug-ins through the framework's VST3 and LV2 hosting: finding it,
// making and preparing an instance, and reading what the host sees of its parameters.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace zthost
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kNumChannels = 2;
constexpr double kSignalSeconds = 3.0;

/** A host-visible value after a restore may differ from the saved one by this much: LV2 hosts see user
    units, and converting them back to 0..1 rounds in single precision. */
constexpr float kTolerance = 1.0e-6f;

/** Bad input: the tool answers it with one line and exit code 2. */
struct UsageError
{
    juce::String message;
};

/** A host could not get as far as a working instance. */
struct HostError
{
    juce::String message;
};

/** The two formats our plug-ins ship in; the manager owns them. */
struct Formats
{
    juce::AudioPluginFormatManager manager;
    juce::VST3PluginFormat* vst3 = nullptr;
    juce::LV2PluginFormat* lv2 = nullptr;

    Formats();
};

/** A fresh instance of the plug-in through the framework's hosting. */
std::unique_ptr<juce::AudioPluginInstance> newInstance (Formats& formats,
                                                        const juce::PluginDescription& description);

/** Gives an instance stereo in and stereo out and prepares it to play. */
void prepareStereo (juce::AudioPluginInstance& instance);

/** Finds the plug-in a command line names; bad input is a UsageError, an unusable bundle a HostError. */
juce::PluginDescription findPlugin (Formats& formats, const juce::String& target);

juce::String quoted (const juce::String& text);

/** The parameter's ID in the host: a VST3 parameter number, an LV2 parameter URI. */
juce::String hostId (const juce::AudioProcessorParameter& parameter);

bool isLv2 (const juce::PluginDescription& description);

/** The ID the plug-in gave an LV2 parameter. The framework's host names control ports "sym:<symbol>"
    (our bundles: the parameter's name) and patch parameters "des:<plug-in URI>:<ID>" (earlier builds);
    anything else yields an empty string. */
juce::String lv2ParameterId (const juce::String& hostIdentifier, const juce::PluginDescription& description);

/** The parameters a host automates and saves. A VST3 build that takes MIDI also shows 2048 stand-ins
    through which the host sends controllers; they are not automatable and belong to no state. */
juce::Array<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& instance);

/** What the host shows of each parameter, normalised as it sees it. */
std::vector<float> hostValues (const juce::Array<juce::AudioProcessorParameter*>& parameters);

/** Two sines, 440 Hz at -6 dBFS on the left and 660 Hz at -12 dBFS on the right. */
class TestSignal
{
public:
    void fill (juce::AudioBuffer<float>& buffer);

private:
    juce::int64 position = 0;
};

} // namespace zthost
