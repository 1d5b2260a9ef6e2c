#include "frame/FrameProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>

/** The plug-in's factory, as every format's client calls it. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
/** Values an automation lane of a confused host sends: ordinary ones and every kind of wild one. */
float automationValue (std::mt19937& random)
{
    static const float wild[] = { -1.0f,
                                  2.0f,
                                  1e30f,
                                  -1e30f,
                                  std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  1e-40f };
    if (random() % 4 != 0)
        return static_cast<float> (random() % 10001) / 10000.0f;
    return wild[random() % std::size (wild)];
}

/** Editors the message thread opens and closes at the least, however quickly the blocks are played. */
constexpr int kMinimumEditors = 12;

/** The host's audio thread: blocks of changing sizes, at least the given number and until the editors are
    through. */
void playBlocks (juce::AudioProcessor& processor, int blocks, const std::atomic<bool>& editorsDone,
                 std::atomic<bool>& done)
{
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    for (int b = 0; b < blocks || !editorsDone; ++b)
    {
        const int n = 1 + (b * 397) % 1024;
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.01f * static_cast<float> (i + b)));
        midi.clear();
        if (b % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, static_cast<juce::uint8> (100)), 0);
        processor.processBlock (buffer, midi);
    }
    done = true;
}

/** A host thread writing automation through every path the frame offers. */
void automate (zt::FrameProcessor& processor, unsigned seed, const std::atomic<bool>& done)
{
    std::mt19937 random (seed);
    const int n = processor.getNumParameters();
    while (!done)
    {
        const auto index = static_cast<int> (random() % static_cast<unsigned> (n));
        const float value = automationValue (random);
        switch (random() % 3)
        {
            case 0:
                processor.setParameter (index, value);
                break;
            case 1:
                processor.setParameterNotifyingHost (index, value);
                break;
            default:
                processor.setScaledParameter (index, processor.getParameterMin (index) + value);
                break;
        }
        static_cast<void> (processor.getParameterText (index));
        std::this_thread::yield();
    }
}

/** A host thread saving and restoring the state, sometimes a damaged copy of it. */
void saveAndRestore (juce::AudioProcessor& processor, const std::atomic<bool>& done)
{
    std::mt19937 random (7);
    while (!done)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (random() % 3 == 0 && state.getSize() > 0)
            static_cast<char*> (state.getData())[random() % state.getSize()] ^= 0x5a;
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        std::this_thread::yield();
    }
}

/** The message thread: opens the editor, lets it refresh and paint, and closes it, again and again. */
int openAndCloseEditors (juce::AudioProcessor& processor, std::atomic<bool>& editorsDone,
                         const std::atomic<bool>& done)
{
    int editors = 0;
    while (!done)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        if (editor == nullptr)
        {
            editorsDone = true;
            return editors;
        }
        for (int tick = 0; tick < 3; ++tick)
        {
            if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
                timer->timerCallback();
            static_cast<void> (editor->createComponentSnapshot (editor->getLocalBounds()));
        }
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        if (++editors >= kMinimumEditors)
            editorsDone = true;
    }
    return editors;
}
} // namespace

/** Plays a processor on one thread while others automate its parameters, save and restore its state, and
    open, refresh and close its editor. Under ThreadSanitizer any unsynchronised access is a report. */
int main (int argc, char** argv)
{
    const int blocks = argc > 1 ? std::max (1, std::atoi (argv[1])) : 400;
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* frame = dynamic_cast<zt::FrameProcessor*> (processor.get());
    if (frame == nullptr)
        return 1;
    processor->setRateAndBufferSizeDetails (48000.0, 1024);
    processor->prepareToPlay (48000.0, 1024);

    std::atomic<bool> done { false };
    std::atomic<bool> editorsDone { false };
    std::thread audio (playBlocks, std::ref (*processor), blocks, std::cref (editorsDone), std::ref (done));
    std::thread automation1 (automate, std::ref (*frame), 1u, std::cref (done));
    std::thread automation2 (automate, std::ref (*frame), 2u, std::cref (done));
    std::thread state (saveAndRestore, std::ref (*processor), std::cref (done));
    const int editors = openAndCloseEditors (*processor, editorsDone, done);

    audio.join();
    automation1.join();
    automation2.join();
    state.join();
    std::printf ("at least %d blocks played while %d editors opened and closed\n", blocks, editors);
    return 0;
}
