#include "zthost/LifeCycles.h"

#include "Torture.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

namespace zthost
{
namespace
{
/** Destroys an instance on the message thread, as hosts do, and waits for it. The framework's hosting
    delivers an instance's parameter and restart callbacks on that thread, and taking the instance apart on
    another thread while one is delivered corrupts the host's own memory. */
struct DestroyedOnMessageThread
{
    void operator() (juce::AudioPluginInstance* instance) const
    {
        juce::WaitableEvent destroyed;
        juce::MessageManager::callAsync (
            [instance, &destroyed]
            {
                delete instance;
                destroyed.signal();
            });
        destroyed.wait();
    }
};

/** One instance's life on the host's thread: created, given stereo, prepared, played for a few blocks that
    carry parameter changes the plug-in reports back from its audio thread (MIDI notes for a plug-in that
    takes them, the host's automation otherwise), saved, now and then restored, and destroyed on the message
    thread. */
void liveOnce (Formats& formats, const juce::PluginDescription& description, int cycle)
{
    const std::unique_ptr<juce::AudioPluginInstance, DestroyedOnMessageThread> instance {
        newInstance (formats, description).release()
    };
    prepareStereo (*instance);

    const auto parameters = automatableParameters (*instance);
    juce::AudioBuffer<float> buffer (kNumChannels, kBlockSize);
    juce::MidiBuffer midi;
    TestSignal signal;
    // Every fourth instance plays in real time, long enough for the plug-in's message thread to pass the
    // parameter changes on while it lives; the others live only as long as processing takes.
    const bool realTime = cycle % 4 == 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int b = 0; b < 2 + cycle % 5; ++b)
    {
        if (realTime)
            juce::Time::waitForMillisecondCounter (
                static_cast<juce::uint32> (start + 1000.0 * b * kBlockSize / kSampleRate));
        signal.fill (buffer);
        midi.clear();
        const int note = 36 + (cycle * 7 + b) % 48;
        if (instance->acceptsMidi())
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, note - 1), kBlockSize / 2);
        }
        else if (!parameters.isEmpty())
        {
            parameters[(cycle + b) % parameters.size()]->setValue (static_cast<float> (note % 10) * 0.1f);
        }
        instance->processBlock (buffer, midi);
    }

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    if (cycle % 2 == 1)
        instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    instance->releaseResources();
}
} // namespace

/** Plays torture episodes through the format's wrapper, a fresh instance each; the wrapper's own
    allocations are the host's business, so only the audio checks apply. */
int torture (Formats& formats, const Options& options)
{
    const auto description = findPlugin (formats, options.target);
    zt::torture::Subject subject;
    subject.create = [&formats, &description]() -> std::unique_ptr<juce::AudioProcessor>
    { return newInstance (formats, description); };
    subject.meters = [] (juce::AudioProcessor&) { return std::array<float, 4> {}; };
    subject.hostedThroughFormat = true;

    for (int e = 0; e < options.tortureEpisodes; ++e)
    {
        const auto seed = *options.tortureSeed + static_cast<std::uint64_t> (e);
        std::printf ("torture seed %llu: ", static_cast<unsigned long long> (seed));
        std::fflush (stdout);
        const auto failure = zt::torture::runEpisode (subject, seed, options.tortureBlocks);
        std::printf ("%s\n", failure.empty() ? "ok" : failure.c_str());
        if (!failure.empty())
        {
            std::fflush (stdout);
            std::fprintf (stderr, "zthost: torture seed %llu failed: %s\n",
                          static_cast<unsigned long long> (seed), failure.c_str());
            return kExitCheckFailed;
        }
    }
    return 0;
}

/** Runs instance life cycles on a host thread of their own while the main thread runs the message loop, as a
    host with its own engine thread does; the framework's hosting takes creation and destruction to the
    message thread where the format wants it there, and the plug-in sees a thread that is not its own. */
int lifeCycles (Formats& formats, const Options& options)
{
    const auto description = findPlugin (formats, options.target);
    juce::String failure;
    int lived = 0;
    std::thread host (
        [&]
        {
            try
            {
                for (; lived < *options.lifeCycles; ++lived)
                    liveOnce (formats, description, lived);
            }
            catch (const HostError& e)
            {
                failure = e.message;
            }
            catch (const std::exception& e)
            {
                failure = e.what();
            }
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    host.join();

    std::printf ("%d life cycles of %s (%s)\n", lived, description.name.toRawUTF8(),
                 description.pluginFormatName.toRawUTF8());
    if (failure.isEmpty())
        return 0;
    std::fflush (stdout);
    std::fprintf (stderr, "zthost: life cycle %d failed: %s\n", lived, failure.toRawUTF8());
    return kExitCheckFailed;
}
} // namespace zthost
