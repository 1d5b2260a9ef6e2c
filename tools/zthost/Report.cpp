/*
 * Produces zthost's default report on one hosted instance. A Session finds the plug-in, creates
 * and prepares the instance, lists its parameters, and optionally loads a VST3 preset and applies
 * --set values. It then plays the test signal, optionally opens the editor, round-trips the state
 * and checks MIDI input, each step working on what the previous one left. A HostObserver on the
 * instance counts parameter callbacks by phase, Levels measures audio and Findings gathers faults.
 * Every fault is printed when found, but only --check turns a fault into exit code 1.
 */
#include "zthost/Report.h"

#include "formats/vst3/Vst3Preset.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <span>

namespace zthost
{
namespace
{
/** How long the message loop runs after a restore, so asynchronous updates reach the host. */
constexpr int kDispatchMilliseconds = 100;

/** Collects what --check would fail on; the report prints everything either way. */
class Findings
{
public:
    // Prints each fault at once, so it appears beside the report lines that led to it, and keeps
    // it for the summary.
    void add (const juce::String& what)
    {
        std::printf ("  FAULT: %s\n", what.toRawUTF8());
        faults.add (what);
    }

    bool empty() const { return faults.isEmpty(); }
    // Faults are joined with "; " so --check can report them all on a single stderr line.
    juce::String summary() const { return faults.joinIntoString ("; "); }

private:
    juce::StringArray faults;
};

//==============================================================================
/** Counts what the hosted plug-in tells the host about its parameters, by when it happens. */
class HostObserver final : public juce::AudioProcessorListener
{
public:
    // Callbacks in the before phase are ignored, so the --set values and the round trip's own
    // changes never count as restore traffic.
    enum class Phase
    {
        before,
        restoring,  // inside setStateInformation
        afterwards, // the blocks and the message loop after it
    };

    void setPhase (Phase p) { phase = p; }

    // Only counts; which parameter changed and to what is not kept.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (phase == Phase::restoring)
            ++valuesDuringRestore;
        else if (phase == Phase::afterwards)
            ++valuesAfterRestore;
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { countGesture(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { countGesture(); }

    // Counts only changes flagged as non-parameter state, and only from the restore on.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (phase != Phase::before && details.nonParameterStateChanged)
            ++dirtyMarks;
    }

    // Atomic because the plug-in may report from a thread other than the one that reads these
    // counts after the round trip.
    std::atomic<int> valuesDuringRestore { 0 }, valuesAfterRestore { 0 }, gestures { 0 }, dirtyMarks { 0 };

private:
    void countGesture()
    {
        if (phase != Phase::before)
            ++gestures;
    }

    // Written by the session between steps and read inside the callbacks, hence atomic as well.
    std::atomic<Phase> phase { Phase::before };
};

//==============================================================================
struct Levels
{
    // Largest absolute finite sample per channel; it starts at 0, so a silent channel stays 0.
    std::array<float, kNumChannels> peak {};
    std::array<double, kNumChannels> sumOfSquares {};
    // Frames per channel: each buffer adds its length once, not once per channel.
    juce::int64 frames = 0;
    // Non-finite samples of both channels together; they are left out of peak and sum, yet still
    // count in frames.
    juce::int64 nonFinite = 0;

    // Reads the first kNumChannels channels of the buffer, so the buffer must have at least that
    // many.
    void add (const juce::AudioBuffer<float>& buffer)
    {
        for (size_t channel = 0; channel < kNumChannels; ++channel)
            for (const auto sample : std::span (buffer.getReadPointer (static_cast<int> (channel)),
                                                static_cast<size_t> (buffer.getNumSamples())))
            {
                if (!std::isfinite (sample))
                {
                    ++nonFinite;
                    continue;
                }
                // Squares and sums in double, as the sum runs over many thousands of frames.
                const auto wide = static_cast<double> (sample);
                peak[channel] = std::max (peak[channel], std::abs (sample));
                sumOfSquares[channel] += wide * wide;
            }
        frames += buffer.getNumSamples();
    }

    juce::String describe() const
    {
        juce::String text;
        for (size_t channel = 0; channel < kNumChannels; ++channel)
        {
            // Example: a sine of peak 0.5 has rms 0.5 divided by the square root of 2, about
            // 0.354, which prints as -6.02 and -9.03 dBFS.
            const auto rms =
                frames > 0 ? std::sqrt (sumOfSquares[channel] / static_cast<double> (frames)) : 0.0;
            text << (channel == 0 ? "L" : "  R") << " peak " << decibels (peak[channel]) << " rms "
                 << decibels (rms);
        }
        return text;
    }

private:
    static juce::String decibels (double gain)
    {
        // Two decimals; a zero gain prints "silent" rather than any floor gainToDecibels would
        // give.
        return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain), 2) + " dBFS" : "silent";
    }
};

//==============================================================================
class Session
{
public:
    // Holds references, so formats and options must outlive the session.
    Session (Formats& formatsToUse, const Options& optionsToUse)
        : formats (formatsToUse)
        , options (optionsToUse)
    {
    }

    // A UsageError or HostError thrown by any step leaves run without a summary and reaches the
    // caller; the instance is then freed by its unique_ptr.
    int run()
    {
        description = findPlugin (formats, options.target);
        printDescription();
        createInstance();
        listParameters();
        loadPreset();
        applySettings();
        processTestSignal();
        if (options.editorMilliseconds)
            openEditor();
        roundTripState();
        checkMidiInput(); // last: the host hears of the switched step later, which the round trip would count
        closeEditor();
        instance->releaseResources();
        instance->removeListener (&observer);

        if (findings.empty())
        {
            std::printf ("check: no faults\n");
            return 0;
        }
        std::fflush (stdout);
        // Without --check, faults are printed but the exit code stays 0.
        if (!options.check)
            return 0;
        std::fprintf (stderr, "zthost: check failed: %s\n", findings.summary().toRawUTF8());
        return kExitCheckFailed;
    }

private:
    void printDescription() const
    {
        std::printf ("plug-in     %s by %s%s\n", description.name.toRawUTF8(),
                     description.manufacturerName.toRawUTF8(),
                     description.version.isNotEmpty() ? (", version " + description.version).toRawUTF8()
                                                      : "");
        std::printf ("format      %s, %d in, %d out, category %s\n", description.pluginFormatName.toRawUTF8(),
                     description.numInputChannels, description.numOutputChannels,
                     quoted (description.category).toRawUTF8());
        std::printf ("identifier  %s\n", description.createIdentifierString().toRawUTF8());
        // The bundle line appears only when the target names an existing directory; an LV2 URI
        // yields none.
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (options.target);
        if (bundle.isDirectory())
            std::printf ("bundle      %s\n", bundle.getFullPathName().toRawUTF8());
        // For LV2, fileOrIdentifier carries the plug-in's URI.
        if (isLv2 (description))
            std::printf ("URI         %s\n", description.fileOrIdentifier.toRawUTF8());
    }

    void createInstance()
    {
        instance = newInstance (formats, description);
        prepareStereo (*instance);
        // Added after preparation with the phase at before, so nothing is counted until the round
        // trip's restore.
        instance->addListener (&observer);
        // One stereo block, reused by every block the session plays.
        buffer.setSize (kNumChannels, kBlockSize);
    }

    void listParameters()
    {
        const auto& parameters = instance->getParameters();
        const auto* bypass = instance->getBypassParameter();
        std::printf ("parameters  %d\n", parameters.size());
        // A plug-in whose only parameter is the format's bypass counts as showing none: one
        // parameter plus a bypass passes, a lone bypass fails.
        if (parameters.size() == (bypass != nullptr ? 1 : 0))
            findings.add ("the plug-in shows no parameters of its own");

        int standIns = 0;
        for (auto* parameter : parameters)
        {
            if (!parameter->isAutomatable())
            {
                ++standIns;
                continue;
            }
            const auto index = parameter->getParameterIndex();
            const auto id = hostId (*parameter);
            const auto name = parameter->getName (1024);
            juce::String line;
            line << "  [" << index << "] id " << id << "  name " << quoted (name) << "  value "
                 << juce::String (parameter->getValue(), 6) << "  default "
                 << juce::String (parameter->getDefaultValue(), 6) << "  text "
                 << quoted (parameter->getCurrentValueAsText()) << "  text(0) "
                 << quoted (parameter->getText (0.0f, 1024)) << "  text(1) "
                 << quoted (parameter->getText (1.0f, 1024));
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                line << "  range " << ranged->getNormalisableRange().start << " .. "
                     << ranged->getNormalisableRange().end;
            if (parameter->getLabel().isNotEmpty())
                line << "  unit " << quoted (parameter->getLabel());
            if (parameter == bypass)
                line << "  (the format's bypass)";
            std::printf ("%s\n", line.toRawUTF8());

            // The bypass skips the ID checks below. For example, a VST3 parameter at index 3 must
            // have host ID "3".
            if (parameter == bypass)
                continue;
            // Saved projects address VST3 parameters by number and LV2 parameters by ID: both must stay
            // what earlier builds wrote.
            if (!isLv2 (description) && id != juce::String (index))
                findings.add ("VST3 parameter " + quoted (name) + " has ID " + id + ", not its index " +
                              juce::String (index));
            // lv2ParameterId recovers the ID from the host's form, so a port the host names
            // "sym:Gain" passes only for a parameter named Gain; an unknown form gives an empty ID
            // and fails.
            if (isLv2 (description) && lv2ParameterId (id, description) != name)
                findings.add ("LV2 parameter " + quoted (name) + " has ID " + quoted (id) +
                              ", not one made from its name");
        }
        if (standIns > 0)
            std::printf ("  (and %d MIDI controller stand-ins of the format, not automatable)\n", standIns);
    }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& key) const
    {
        for (auto* parameter : instance->getParameters())
        {
            const auto id = hostId (*parameter);
            if (parameter->getName (1024) == key || id == key || lv2ParameterId (id, description) == key)
                return parameter;
        }
        return nullptr;
    }

    /** The host's preset browser: the file goes to the VST3 build whole, and what the plug-in then saves
        must be the component state the file holds, byte for byte (its values and its preset name). */
    void loadPreset()
    {
        if (!options.preset)
            return;
        juce::MemoryBlock file;
        if (!options.preset->loadFileAsData (file))
            throw UsageError { "--preset: cannot read " + options.preset->getFullPathName() };
        // The component state the file holds; no value means the file is not a VST3 preset.
        const auto wanted = zt::vst3::componentStateOf (file);
        if (!wanted)
            throw UsageError { "--preset: " + options.preset->getFullPathName() + " is not a VST3 preset" };

        // Only a VST3 instance calls visitVST3Client. It hands the whole file to the plug-in, then
        // reads back the preset the host would now save.
        struct PresetOfClient final : juce::ExtensionsVisitor
        {
            explicit PresetOfClient (const juce::MemoryBlock& toLoad)
                : data (toLoad)
            {
            }
            void visitVST3Client (const VST3Client& client) override
            {
                isVst3 = true;
                loaded = client.setPreset (data);
                saved = client.getPreset();
            }
            // Refers to file, which lives until loadPreset returns.
            const juce::MemoryBlock& data;
            bool isVst3 = false, loaded = false;
            juce::MemoryBlock saved;
        } visitor (file);
        instance->getExtensions (visitor);
        // An LV2 instance never visits, so isVst3 stays false.
        if (!visitor.isVst3)
            throw UsageError { "--preset takes VST3 preset files, for a VST3 build" };
        if (!visitor.loaded)
        {
            findings.add ("the plug-in refused the preset " + options.preset->getFileName());
            return;
        }
        // Only component states are compared, so other parts of the two files may differ.
        const auto held = zt::vst3::componentStateOf (visitor.saved);
        // The preset name is looked up in at most 4096 bytes of the wanted component state, read
        // as UTF-8 from its ninth byte. Without a presetName attribute the name comes out empty.
        const auto text =
            juce::String::fromUTF8 (static_cast<const char*> (wanted->getData()) + 8,
                                    static_cast<int> (std::min<size_t> (wanted->getSize() - 8, 4096)));
        const auto name = text.fromFirstOccurrenceOf ("presetName=\"", false, false)
                              .upToFirstOccurrenceOf ("\"", false, false);
        std::printf ("preset      %s, named %s: loaded\n", options.preset->getFileName().toRawUTF8(),
                     quoted (name).toRawUTF8());
        if (!held || *held != *wanted)
            findings.add ("after loading " + options.preset->getFileName() +
                          " the plug-in saves a component state other than the file's");
        else
            std::printf ("  the plug-in now saves the file's component state, %d bytes\n",
                         static_cast<int> (held->getSize()));
        // Lists the values the preset left, to nine decimals.
        for (auto* parameter : automatableParameters (*instance))
            std::printf ("  %s = %s (%s)\n", parameter->getName (1024).toRawUTF8(),
                         juce::String (parameter->getValue(), 9).toRawUTF8(),
                         parameter->getCurrentValueAsText().toRawUTF8());
    }

    void applySettings()
    {
        // Settings apply in command-line order, so a later one for the same parameter wins.
        for (const auto& [key, value] : options.settings)
        {
            auto* parameter = parameterNamed (key);
            if (parameter == nullptr)
                throw UsageError { "--set: the plug-in has no parameter " + quoted (key) };
            // Notifies listeners, but the observer is still in its before phase and ignores this.
            parameter->setValueNotifyingHost (value);
            std::printf ("set         %s = %s (%s)\n", key.toRawUTF8(), juce::String (value, 6).toRawUTF8(),
                         parameter->getCurrentValueAsText().toRawUTF8());
        }
    }

    /** One block of the test signal through the plug-in, measured on the way in and out. */
    void processBlock (Levels& input, Levels& output)
    {
        // Fills the shared buffer with the next stretch of the test signal and plays it with an
        // empty MidiBuffer; the output is left in buffer.
        signal.fill (buffer);
        input.add (buffer);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        output.add (buffer);
    }

    void processBlock()
    {
        // Input levels are thrown away; the output adds to roundTripOutput, whose non-finite count
        // roundTripState reports.
        Levels input;
        processBlock (input, roundTripOutput);
    }

    void processTestSignal()
    {
        Levels input, output;
        // ceil(3 x 48000 / 512) = ceil(281.25) = 282 blocks, so 144384 frames, slightly more than
        // three seconds.
        const auto blocks = static_cast<int> (std::ceil (kSignalSeconds * kSampleRate / kBlockSize));
        juce::AudioBuffer<float> inputAudio (kNumChannels, blocks * kBlockSize);
        juce::AudioBuffer<float> outputAudio (kNumChannels, blocks * kBlockSize);
        for (int b = 0; b < blocks; ++b)
        {
            processBlock (input, output);
            // The block's output is left in the buffer; the input is made again below.
            for (int channel = 0; channel < kNumChannels; ++channel)
                outputAudio.copyFrom (channel, b * kBlockSize, buffer, channel, 0, kBlockSize);
        }
        if (options.audioFolder)
        {
            // A fresh TestSignal from position 0 reproduces what was played, since this pass is
            // the session signal's first use and that signal also started at 0.
            TestSignal again;
            again.fill (inputAudio);
            writeAudio (inputAudio, options.audioFolder->getChildFile ("input.wav"));
            writeAudio (outputAudio, options.audioFolder->getChildFile ("output.wav"));
            // Written after the preset, the settings and the test signal, before the round trip
            // changes anything.
            writeVst3Preset (options.audioFolder->getChildFile ("state.vstpreset"));
        }
        std::printf ("audio       %d blocks of %d frames at %g Hz, stereo\n", blocks, kBlockSize,
                     kSampleRate);
        std::printf ("  input     %s\n", input.describe().toRawUTF8());
        std::printf ("  output    %s\n", output.describe().toRawUTF8());
        if (output.nonFinite > 0)
            findings.add ("the output holds " + juce::String (output.nonFinite) + " non-finite samples");
    }

    /** A plug-in that takes MIDI must hear a note: brimmel switches a scale step and the octave, which its
        saved state then holds. */
    void checkMidiInput()
    {
        // Compares the whole saved state before and after one block holding a note-on of note 76
        // at velocity 100 on the first sample.
        if (!instance->acceptsMidi())
            return;
        juce::MemoryBlock before;
        instance->getStateInformation (before);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 76, static_cast<juce::uint8> (100)), 0);
        signal.fill (buffer);
        instance->processBlock (buffer, midi);
        juce::MemoryBlock after;
        instance->getStateInformation (after);
        std::printf ("midi        a note-on %s the state\n", after != before ? "changed" : "did not change");
        if (after == before)
            findings.add ("the plug-in takes MIDI but a note-on changed nothing in its state");
        // The earlier state goes back and one more block plays, so the instance is left as it was
        // before the note.
        instance->setStateInformation (before.getData(), static_cast<int> (before.getSize()));
        processBlock();
    }

    /** The state as a VST3 host saves it in a preset file; nothing for an LV2 build. */
    void writeVst3Preset (const juce::File& file)
    {
        struct PresetOfClient final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
            juce::MemoryBlock preset;
        } visitor;
        instance->getExtensions (visitor);
        // An LV2 build leaves preset empty, so no file is written; a failed write ends the report
        // with a HostError.
        if (!visitor.preset.isEmpty() &&
            !file.replaceWithData (visitor.preset.getData(), visitor.preset.getSize()))
            throw HostError { "cannot write " + file.getFullPathName() };
    }

    static void writeAudio (const juce::AudioBuffer<float>& audio, const juce::File& file)
    {
        // File::deleteFile also succeeds when there is no file. Deleting first keeps
        // FileOutputStream, which appends to an existing file, from adding to an old one.
        if (!file.getParentDirectory().createDirectory() || !file.deleteFile())
            throw HostError { "cannot write " + file.getFullPathName() };
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        // 32 bits per sample and no metadata; if no writer is made, the stream is still owned here
        // and is freed.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), kSampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
        // The writer flushes and closes the file when it goes out of scope.
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw HostError { "cannot write " + file.getFullPathName() };
    }

    void openEditor()
    {
        if (!instance->hasEditor())
            throw HostError { "the plug-in has no editor" };

        // The session takes ownership of whatever editor comes back.
        editor.reset (instance->createEditorIfNeeded());
        if (editor == nullptr)
            throw HostError { "the plug-in did not create its editor" };

        window = std::make_unique<juce::DocumentWindow> ("zthost", juce::Colours::black,
                                                         juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (true);
        // The window shows the editor without owning it and sizes itself to fit it.
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
        std::printf ("editor      %d x %d, open during the round trip\n", editor->getWidth(),
                     editor->getHeight());
    }

    void closeEditor()
    {
        // The content is detached before the window goes, then the editor is deleted, so the
        // window never holds a deleted component.
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        editor.reset();
    }

    void roundTripState()
    {
        // The state bytes and host-visible values are captured before anything changes;
        // savedValues is what the restore must bring back.
        const auto parameters = automatableParameters (*instance);
        std::printf ("state       save, change every parameter, restore\n");

        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        const auto savedValues = hostValues (parameters);

        // Each parameter is pushed to the far end: above 0.5 goes to 0 and anything else, 0.5
        // included, goes to 1. For example, 0.7 becomes 0 and 0.5 becomes 1.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
        processBlock(); // LV2 hands parameter changes to the plug-in in run()

        const auto changedValues = hostValues (parameters);
        // A value that moved by no more than kTolerance is a finding, since restoring it would
        // show nothing.
        for (size_t i = 0; i < changedValues.size(); ++i)
            if (std::abs (changedValues[i] - savedValues[i]) <= kTolerance)
                findings.add ("changing " + quoted (parameters[static_cast<int> (i)]->getName (1024)) +
                              " through the host did not move it, so restoring it proves nothing");
        juce::MemoryBlock changed;
        instance->getStateInformation (changed);
        if (changed == saved)
            findings.add ("the state did not change after changing every parameter");

        // The phases bracket the restore call, so callbacks inside it count apart from those after
        // it.
        observer.setPhase (HostObserver::Phase::restoring);
        instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        observer.setPhase (HostObserver::Phase::afterwards);
        // Measured before any block or message, this count is only printed and never becomes a
        // finding.
        const auto staleRightAfter = countMismatches (hostValues (parameters), savedValues);

        // LV2 reports restored values from run(); the loop delivers whatever the restore deferred, and a
        // further block carries what that produced, as it would while a host keeps playing.
        processBlock();
        // At least 100 ms, longer when --editor asks for more, so the editor stays up that long.
        dispatchMessages (std::max (kDispatchMilliseconds, options.editorMilliseconds.value_or (0)));
        processBlock();

        const auto restoredValues = hostValues (parameters);
        std::printf ("  host view stale right after the restore call: %d of %d; after blocks and the message "
                     "loop: %d\n",
                     staleRightAfter, parameters.size(), countMismatches (restoredValues, savedValues));
        std::printf ("  during the restore the host saw %d value changes; afterwards %d value changes, %d "
                     "gestures, %d non-parameter changes\n",
                     observer.valuesDuringRestore.load(), observer.valuesAfterRestore.load(),
                     observer.gestures.load(), observer.dirtyMarks.load());
        if (roundTripOutput.nonFinite > 0)
            findings.add ("the output during the round trip holds " +
                          juce::String (roundTripOutput.nonFinite) + " non-finite samples");

        // Only the values after the blocks and the message loop decide this finding.
        checkRestoredValues (parameters, savedValues, restoredValues);
        checkSilence();

        juce::MemoryBlock again;
        instance->getStateInformation (again);
        // The state saved after the restore must equal the restored bytes exactly.
        if (again != saved)
            findings.add ("the state saved after the restore differs from the state restored");
        else
            std::printf ("  state saved after the restore equals the state restored (%d bytes)\n",
                         static_cast<int> (saved.getSize()));
    }

    // Counts positions differing by more than kTolerance: 0.5 against 0.5000005 matches, but
    // against 0.5001 it does not. It expects b to be at least as long as a.
    static int countMismatches (const std::vector<float>& a, const std::vector<float>& b)
    {
        int count = 0;
        for (size_t i = 0; i < a.size(); ++i)
            count += std::abs (a[i] - b[i]) > kTolerance ? 1 : 0;
        return count;
    }

    // Names each parameter whose restored host value is off by more than kTolerance, with both
    // values to six decimals.
    void checkRestoredValues (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                              const std::vector<float>& saved, const std::vector<float>& restored)
    {
        juce::StringArray stale;
        for (size_t i = 0; i < saved.size(); ++i)
        {
            auto* parameter = parameters[static_cast<int> (i)];
            if (std::abs (restored[i] - saved[i]) > kTolerance)
                stale.add (parameter->getName (1024) + " " + juce::String (restored[i], 6) + " instead of " +
                           juce::String (saved[i], 6));
        }
        if (!stale.isEmpty())
            findings.add ("after the restore the host shows values other than the saved ones: " +
                          stale.joinIntoString (", "));
        else
            std::printf ("  host view matches the saved state for all %d parameters\n", parameters.size());
    }

    /** A restore must not look like a user's edit: no gesture ever, and (VST3) no edit pushed to the host
        once the restore call has returned. During the call the VST3 host refreshes its own view, and LV2
        plug-ins report values from run(), which hosts take as display updates. */
    void checkSilence()
    {
        // Gestures count from the restore on in both formats; edits after the call count only for
        // VST3.
        if (observer.gestures > 0)
            findings.add ("the restore sent " + juce::String (observer.gestures.load()) +
                          " parameter gesture messages to the host");
        if (!isLv2 (description) && observer.valuesAfterRestore > 0)
            findings.add ("after the restore the plug-in pushed " +
                          juce::String (observer.valuesAfterRestore.load()) +
                          " parameter edits to the host, which a host records as automation");
    }

    /** Runs the message loop for a while. A console app can do this once only: the loop's stop message
        ends every later loop too. */
    static void dispatchMessages (int milliseconds)
    {
        // The timer posts the stop after the delay, and runDispatchLoop delivers queued messages
        // until then.
        juce::Timer::callAfterDelay (milliseconds,
                                     [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    Formats& formats;
    const Options& options;
    Findings findings;
    HostObserver observer; // outlives the instance it listens to
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor; // deleted before the instance, the window first
    std::unique_ptr<juce::DocumentWindow> window;
    juce::AudioBuffer<float> buffer;
    // One signal for the whole session, so each block continues where the last one ended.
    TestSignal signal;
    // Output of the blocks played by processBlock(), across the round trip and the MIDI check.
    Levels roundTripOutput;
};
} // namespace

int report (Formats& formats, const Options& options)
{
    Session session (formats, options);
    return session.run();
}
} // namespace zthost
