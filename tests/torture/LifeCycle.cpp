#include "frame/FrameProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

/** The plug-in's factory, as every format's client calls it. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

/** How long a write from the audio thread may take to reach the host before the run counts as failed: a
    guard against a hang, far beyond the notification period. */
constexpr int kDeliveryTimeoutMs = 60000;

/** The framework's message loop on a thread of its own, started after the framework and stopped before it
    shuts down, as the LV2 and VST3 clients run it on Linux; the host's thread is another one. */
class MessageThread final : public juce::Thread
{
public:
    MessageThread()
        : juce::Thread ("message loop")
    {
        startThread();
        running.wait (-1);
    }

    ~MessageThread() override
    {
        juce::MessageManager::getInstance()->stopDispatchLoop();
        stopThread (-1);
    }

    /** Runs a function on the message thread and waits until it has run. */
    void call (std::function<void()> function)
    {
        juce::WaitableEvent done;
        juce::MessageManager::callAsync (
            [&]
            {
                function();
                done.signal();
            });
        done.wait (-1);
    }

private:
    void run() override
    {
        auto* messages = juce::MessageManager::getInstance();
        messages->setCurrentThreadAsMessageThread();
        running.signal();
        messages->runDispatchLoop();
    }

    juce::WaitableEvent running;
};

/** The host's side of the parameter traffic: what the message thread tells it about the audio thread's
    writes, and whether anything reaches it from a processor that is gone. */
class HostSide final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int, float) override
    {
        // A restore tells the host from the host's own thread; only the message thread's news count here.
        if (!juce::MessageManager::existsAndIsCurrentThread())
            return;
        if (processor != alive.load())
            ++late;
        delivered.signal();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<juce::AudioProcessor*> alive { nullptr };
    std::atomic<int> late { 0 };
    juce::WaitableEvent delivered;
};

/** What one run counts, for its summary line. */
struct Counts
{
    int cycles = 0;
    int frameStarts = 0;
    int deliveriesAwaited = 0;
    int editors = 0;
};

/** Plays blocks as the host's audio thread does, each carrying parameter writes that the host is to hear
    of: MIDI notes for a plug-in that takes them (its engine turns them into parameter writes), direct
    writes from the audio thread otherwise. */
void playBlocks (juce::AudioProcessor& processor, zt::FrameProcessor& frame, int cycle, int blocks)
{
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.013f * static_cast<float> (i + b * kBlockSize)));
        midi.clear();
        const int note = 36 + (cycle * 7 + b) % 48;
        if (processor.acceptsMidi())
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, note - 1), kBlockSize / 2);
        }
        else
        {
            const int index = (cycle + b) % frame.getNumParameters();
            frame.setParameterNotifyingHostFromAudioThread (index, static_cast<float> (note % 10) * 0.1f);
        }
        processor.processBlock (buffer, midi);
    }
}

/** One instance's life as a host leads it, on the host's thread: create, prepare, play, save (and now and
    then restore, wait for the host to hear of the writes, or open and close the editor on the message
    thread), and destroy with writes still waiting to reach the host. Returns what failed, or nothing. */
std::string liveOnce (int cycle, HostSide& host, MessageThread& messages, Counts& counts)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* frame = dynamic_cast<zt::FrameProcessor*> (processor.get());
    if (frame == nullptr)
        return "the factory made no processor of the frame";
    host.alive = processor.get();
    processor->addListener (&host);
    processor->setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
    processor->prepareToPlay (kSampleRate, kBlockSize);

    const bool awaitDelivery = cycle % 8 == 3;
    host.delivered.reset();
    playBlocks (*processor, *frame, cycle, 2 + cycle % 5);
    if (awaitDelivery)
    {
        if (!host.delivered.wait (kDeliveryTimeoutMs))
            return "a write from the audio thread never reached the host";
        ++counts.deliveriesAwaited;
    }

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    if (cycle % 2 == 1)
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    if (cycle % 16 == 5)
    {
        // The editor lives on the message thread only; the host destroys the processor right after closing
        // it.
        messages.call (
            [&]
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
                if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
                    timer->timerCallback();
                processor->editorBeingDeleted (editor.get());
            });
        ++counts.editors;
    }

    playBlocks (*processor, *frame, cycle + 1, 1);
    processor.reset();
    host.alive = nullptr;
    ++counts.cycles;
    return {};
}
} // namespace

/** Creates, plays, saves and destroys instance after instance on the host's thread while the framework's
    message loop runs on another, bringing the framework up and down again between groups of instances as
    a host does that keeps one instance at a time. Under ThreadSanitizer any unsynchronised access is a
    report; in any build a notification that reaches the host from a destroyed instance is a failure. */
int main (int argc, char** argv)
{
    const int cycles = argc > 1 ? std::max (1, std::atoi (argv[1])) : 2000;
    HostSide host;
    Counts counts;
    while (counts.cycles < cycles)
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        MessageThread messages;
        ++counts.frameStarts;
        const int instances = 1 + (counts.frameStarts * 5) % 8;
        for (int i = 0; i < instances && counts.cycles < cycles; ++i)
        {
            const auto failure = liveOnce (counts.cycles, host, messages, counts);
            if (!failure.empty())
            {
                std::fprintf (stderr, "life cycle %d: %s\n", counts.cycles, failure.c_str());
                return 1;
            }
        }
    }
    if (host.late > 0)
    {
        std::fprintf (stderr, "%d notifications reached the host from destroyed instances\n",
                      host.late.load());
        return 1;
    }
    std::printf ("%d life cycles in %d framework starts: %d awaited deliveries, %d editors\n", counts.cycles,
                 counts.frameStarts, counts.deliveriesAwaited, counts.editors);
    return 0;
}
