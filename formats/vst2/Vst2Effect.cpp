// The plug-in message thread below reaches the framework's X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "formats/vst2/Vst2Effect.h"

#include "formats/common/EditorHolder.h"
#include "formats/common/HostPlayHead.h"

#include "frame/FrameProcessor.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zt::vst2
{
namespace
{
/** The largest block the processor is prepared for; longer host blocks run through it in pieces. */
constexpr int kMaxPiece = 8192;
/** Bytes of MIDI one block holds (about 700 short messages); events beyond it are dropped. */
constexpr int kMidiBytes = 8192;
/** What one short message costs in a MIDI buffer: its position, its size and up to three bytes. */
constexpr int kMidiEventBytes = static_cast<int> (sizeof (std::int32_t) + sizeof (std::uint16_t)) + 3;

/** The tail-size answer for "no tail at all"; 0 would mean "unknown". */
constexpr std::intptr_t kNoTail = 1;

/** A tail in seconds as the tail-size answer, in samples: kNoTail for none, the largest answer for a tail
    that never ends, otherwise the samples rounded up (at least 2, so no tail is mistaken for none). */
std::intptr_t tailSamples (double seconds, double sampleRate)
{
    // Traces: 0.5 s at 48000 Hz gives 24000. 0.00001 s at 44100 Hz gives ceil (0.441) = 1, raised
    // to 2. Zero, a negative value or NaN gives kNoTail.
    constexpr auto kEndless = static_cast<double> (std::numeric_limits<std::int32_t>::max());
    if (!(seconds > 0.0))
        return kNoTail;
    const double samples = std::ceil (seconds * sampleRate);
    // Written as !(samples < kEndless) so that an infinite product, or NaN from one, also counts
    // as a tail that never ends.
    if (!(samples < kEndless))
        return std::numeric_limits<std::int32_t>::max();
    return std::max (std::intptr_t { 2 }, static_cast<std::intptr_t> (samples));
}

// Writes at most bytes bytes, terminator included. A null destination writes nothing.
void copyText (void* destination, const juce::String& text, int bytes)
{
    if (destination != nullptr)
        text.copyToUTF8 (static_cast<char*> (destination), static_cast<size_t> (bytes));
}

/** One capability query and how the identity answers it. */
struct CapabilityRow
{
    const char* query;
    // A pointer to a bool member of the identity, read through .* in canDo.
    bool PluginIdentity::*declared; ///< nullptr: always supported.
};

// canDo answers 1 for a listed query whose row has no flag or whose flag is set, and -1 when the
// flag is clear. Unlisted queries get 0. The three spellings of each MIDI query answer alike.
constexpr CapabilityRow kCapabilities[] = {
    { "receiveVstEvents", &PluginIdentity::receivesMidi },
    { "receiveVstMidiEvent", &PluginIdentity::receivesMidi },
    { "receiveVstMidiEvents", &PluginIdentity::receivesMidi },
    { "sendVstEvents", &PluginIdentity::producesMidi },
    { "sendVstMidiEvent", &PluginIdentity::producesMidi },
    { "sendVstMidiEvents", &PluginIdentity::producesMidi },
    { "receiveVstTimeInfo", nullptr },
};

/** One plug-in instance as a VST2 host sees it: the record, and the processor and editor behind it. */
class Effect final : private juce::AudioProcessorListener
{
public:
    // record.object points back at this instance, so the static thunks can find it. Reserving
    // kMidiBytes up front matches the byte budget that takeEvents counts against.
    explicit Effect (HostCallback hostToUse)
        : host (hostToUse)
    {
        record.magic = kEffectMagic;
        record.object = this;
        record.dispatcher = &Effect::dispatchThunk;
        record.processAccumulating = &Effect::accumulateThunk;
        record.processReplacing = &Effect::replaceThunk;
        record.setParameter = &Effect::setParameterThunk;
        record.getParameter = &Effect::getParameterThunk;
        midi.ensureSize (kMidiBytes);
    }

    // The holder and the editor go before the processor they show. The listener is removed before
    // the processor is destroyed.
    ~Effect() override
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        holder.reset();
        editor.reset();
        if (processor != nullptr)
            processor->removeListener (this);
        processor.reset();
    }

    /** Takes over the processor and fills the record from it; false for a processor not on the frame. */
    bool attach (std::unique_ptr<juce::AudioProcessor> created)
    {
        // On failure frame is left null, and the processor is destroyed with the created
        // parameter.
        frame = dynamic_cast<FrameProcessor*> (created.get());
        if (frame == nullptr)
            return false;
        processor = std::move (created);

        const auto& identity = frame->getIdentity();
        // Each pin count is the largest among the configurations. For example, configurations 1→1
        // and 2→2 give 2 inputs and 2 outputs.
        int pinsIn = 0;
        int pinsOut = 0;
        for (const auto& configuration : identity.channelConfigurations)
        {
            pinsIn = std::max (pinsIn, configuration.inputs);
            pinsOut = std::max (pinsOut, configuration.outputs);
        }

        record.numPrograms = processor->getNumPrograms();
        record.numParams = frame->getNumParameters();
        record.numInputs = pinsIn;
        record.numOutputs = pinsOut;
        record.uniqueId = static_cast<std::int32_t> (fourCharCode (identity.pluginCode));
        record.version = versionNumber (identity.versionCode);
        // The latency is read once, when the processor is attached.
        record.initialDelay = processor->getLatencySamples();
        record.flags = flags::canReplacing | flags::programChunks;
        if (processor->hasEditor())
            record.flags |= flags::hasEditor;
        if (identity.isSynth)
            record.flags |= flags::isSynth;
        // Only a plug-in that falls silent with its input may be left unprocessed while the host stops.
        if (tailSamples (processor->getTailLengthSeconds(), sampleRate) == kNoTail)
            record.flags |= flags::noSoundInStop;

        // readTransport fills this play head at each block.
        processor->setPlayHead (&playHead);
        processor->addListener (this);
        // Prepares at the defaults (44100 Hz, 1024 samples), so the processor is ready even before
        // the host sets a rate or resumes.
        prepare();
        return true;
    }

    EffectRecord& getRecord() noexcept { return record; }

private:
    //==============================================================================
    static Effect* from (EffectRecord* effect) noexcept
    {
        // Gives null for a null record or for one whose object has been cleared, so the thunks
        // then do nothing.
        return effect != nullptr ? static_cast<Effect*> (effect->object) : nullptr;
    }

    static std::intptr_t dispatchThunk (EffectRecord* effect, std::int32_t opcode, std::int32_t index,
                                        std::intptr_t value, void* ptr, float opt)
    {
        auto* self = from (effect);
        if (self == nullptr)
            return 0;
        // close is handled here rather than in dispatch, because it deletes the instance and with
        // it the record that the host holds. object is cleared before the delete.
        if (opcode == op::close)
        {
            effect->object = nullptr;
            delete self;
            return 1;
        }
        return self->dispatch (opcode, index, value, ptr, opt);
    }

    // The replacing and accumulating entries differ only in how process writes the outputs.
    static void replaceThunk (EffectRecord* effect, float** inputs, float** outputs, std::int32_t frames)
    {
        if (auto* self = from (effect))
            self->process (inputs, outputs, frames, false);
    }

    static void accumulateThunk (EffectRecord* effect, float** inputs, float** outputs, std::int32_t frames)
    {
        if (auto* self = from (effect))
            self->process (inputs, outputs, frames, true);
    }

    // Both parameter entries work on normalised values through the frame; without an instance,
    // getParameter answers 0.
    static void setParameterThunk (EffectRecord* effect, std::int32_t index, float value)
    {
        if (auto* self = from (effect))
            self->frame->setParameter (index, value);
    }

    static float getParameterThunk (EffectRecord* effect, std::int32_t index)
    {
        auto* self = from (effect);
        return self != nullptr ? self->frame->getParameter (index) : 0.0f;
    }

    //==============================================================================
    std::intptr_t dispatch (std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                            float opt)
    {
        // Any opcode not listed below is answered with 0.
        switch (opcode)
        {
            // Nothing to do on open, since attach already prepared the processor.
            case op::open:
                return 0;
            case op::setProgram:
                processor->setCurrentProgram (static_cast<int> (value));
                return 0;
            case op::getProgram:
                return processor->getCurrentProgram();
            case op::setProgramName:
                if (ptr != nullptr)
                    processor->changeProgramName (processor->getCurrentProgram(),
                                                  juce::String::fromUTF8 (static_cast<const char*> (ptr)));
                return 0;
            case op::getProgramName:
                copyText (ptr, processor->getProgramName (processor->getCurrentProgram()), kProgramNameBytes);
                return 0;
            // Program indexes outside the count are refused with 0; a name that is copied returns
            // 1.
            case op::getProgramNameIndexed:
                if (index < 0 || index >= record.numPrograms)
                    return 0;
                copyText (ptr, processor->getProgramName (index), kProgramNameBytes);
                return 1;
            case op::getParamLabel:
                // No separate unit label is given: copying an empty string writes just the
                // terminator.
                copyText (ptr, {}, kParameterTextBytes);
                return 0;
            case op::getParamDisplay:
                copyText (ptr, frame->getParameterText (index), kParameterTextBytes);
                return 0;
            case op::getParamName:
                copyText (ptr, frame->getParameterName (index), kParameterTextBytes);
                return 0;
            case op::canBeAutomated:
                // Every parameter index within range can be automated.
                return index >= 0 && index < record.numParams ? 1 : 0;
            case op::stringToParameter:
                return textToParameter (index, static_cast<const char*> (ptr));
            case op::setSampleRate:
                // Rates that are not finite, not positive or unchanged are ignored.
                if (std::isfinite (opt) && opt > 0.0f && static_cast<double> (opt) != sampleRate)
                {
                    sampleRate = static_cast<double> (opt);
                    // Some hosts set the rate after they resumed the plug-in, between blocks (Audacity does
                    // for every effect it applies): it plays at the new rate from the next block on.
                    if (resumed)
                        prepare();
                }
                return 0;
            case op::setBlockSize:
                // Clamped to between 1 and kMaxPiece: 0 becomes 1, and 16384 becomes 8192. The
                // size takes effect at the next prepare.
                blockSize = static_cast<int> (std::clamp<std::intptr_t> (value, 1, kMaxPiece));
                return 0;
            case op::mainsChanged:
                // A nonzero value resumes and prepares the processor; zero suspends it and
                // releases its resources.
                resumed = value != 0;
                if (resumed)
                    prepare();
                else
                    processor->releaseResources();
                return 0;
            case op::getChunk:
                return getChunk (ptr);
            case op::setChunk:
                // A chunk larger than int can count is cut to int's maximum before it is handed
                // over.
                if (ptr == nullptr || value <= 0)
                    return 0;
                processor->setStateInformation (
                    ptr, static_cast<int> (std::min<std::intptr_t> (value, std::numeric_limits<int>::max())));
                return 1;
            case op::processEvents:
                return takeEvents (static_cast<const Events*> (ptr));
            case op::getInputProperties:
                return pinProperties (index, true, static_cast<PinProperties*> (ptr));
            case op::getOutputProperties:
                return pinProperties (index, false, static_cast<PinProperties*> (ptr));
            case op::getPlugCategory:
                return kCategoryEffect;
            case op::setSpeakerArrangement:
                // The input arrangement comes in value and the output arrangement in ptr.
                return arrange (reinterpret_cast<const SpeakerArrangementHead*> (value),
                                static_cast<const SpeakerArrangementHead*> (ptr));
            case op::getEffectName:
                copyText (ptr, processor->getName(), kEffectNameBytes);
                return 1;
            case op::getVendorString:
                copyText (ptr, frame->getIdentity().manufacturerName, kVendorBytes);
                return 1;
            case op::getProductString:
                copyText (ptr, processor->getName(), kVendorBytes);
                return 1;
            case op::getVendorVersion:
                return record.version;
            case op::canDo:
                return canDo (static_cast<const char*> (ptr));
            case op::vendorSpecific:
                // Only the content-scale request is answered; every other vendor request gets 0.
                return index == kScaleRequestIndex && value == kScaleRequestValue ? scaleEditor (opt) : 0;
            case op::getTailSize:
                return tailSamples (processor->getTailLengthSeconds(), sampleRate);
            case op::getVstVersion:
                return kInterfaceVersion;
            case op::editGetRect:
                return editorRect (static_cast<Rect**> (ptr));
            case op::editOpen:
                return openEditor (ptr);
            case op::editClose:
                return closeEditor();
            case op::editIdle:
            {
                // The host's editor idle call is where the framework's pending events are
                // processed.
                juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
                loop->processPendingEvents();
                return 0;
            }
            default:
                return 0;
        }
    }

    //==============================================================================
    void prepare()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        // The scratch buffer gets at least one channel and blockSize samples. It is not kept, its
        // extra space is cleared and it may reallocate.
        scratch.setSize (std::max ({ 1, record.numInputs, record.numOutputs }), blockSize, false, true,
                         false);
    }

    /** The host's transport for the block about to play. */
    void readTransport() noexcept
    {
        // The tempoValid bit in value asks the host to include the tempo. A null answer makes the
        // play head forget the transport.
        const auto answer = host (&record, hostOp::getTime, 0, timeFlags::tempoValid, nullptr, 0.0f);
        const auto* time = reinterpret_cast<const TimeInfo*> (answer);
        if (time == nullptr)
        {
            playHead.forget();
            return;
        }
        playHead.setPlaying ((time->flags & timeFlags::transportPlaying) != 0);
        playHead.setTimeInSamples (time->samplePos);
        playHead.setTempo ((time->flags & timeFlags::tempoValid) != 0 ? std::optional<double> (time->tempo)
                                                                      : std::nullopt);
    }

    void process (float** inputs, float** outputs, std::int32_t frames, bool accumulate) noexcept
    {
        // A null outputs array or no frames returns at once, without even reading the transport.
        if (outputs == nullptr || frames <= 0)
            return;
        readTransport();

        // Channel counts are limited to the scratch buffer's channels.
        const int ins = std::min (processor->getTotalNumInputChannels(), scratch.getNumChannels());
        const int outs = std::min (processor->getTotalNumOutputChannels(), scratch.getNumChannels());
        const int channels = std::max (ins, outs);

        // Runs in pieces no longer than the scratch buffer. For example, 2500 frames with
        // 1024-sample scratch run as 1024, 1024 and 452.
        for (int done = 0; done < frames;)
        {
            const int length = std::min (static_cast<int> (frames) - done, scratch.getNumSamples());
            for (int c = 0; c < channels; ++c)
            {
                float* to = scratch.getWritePointer (c);
                // Channels the host gives no input for, output-only channels included, are filled
                // with zeros.
                const float* from =
                    (inputs != nullptr && c < ins && c < record.numInputs) ? inputs[c] : nullptr;
                if (from != nullptr)
                    std::memcpy (to, from + done, sizeof (float) * static_cast<size_t> (length));
                else
                    std::fill (to, to + length, 0.0f);
            }

            // piece points into the scratch buffer without copying and covers only length samples.
            juce::AudioBuffer<float> piece (scratch.getArrayOfWritePointers(), channels, length);
            processor->processBlock (piece, midi);
            // All queued events go to the first piece, and later pieces of the same host block get
            // none. The byte budget restarts with the next event list.
            midi.clear();
            midiBytesUsed = 0;

            // Each host output pin is written. One that the processor lacks is zeroed when
            // replacing and left untouched when accumulating.
            for (int c = 0; c < record.numOutputs; ++c)
            {
                float* to = outputs[c];
                if (to == nullptr)
                    continue;
                to += done;
                const float* from = c < outs ? scratch.getReadPointer (c) : nullptr;
                if (accumulate)
                {
                    if (from != nullptr)
                        for (int i = 0; i < length; ++i)
                            to[i] += from[i];
                }
                else if (from != nullptr)
                    std::memcpy (to, from, sizeof (float) * static_cast<size_t> (length));
                else
                    std::fill (to, to + length, 0.0f);
            }
            done += length;
        }
    }

    /** Keeps the short channel messages of the host's list for the next block. */
    std::intptr_t takeEvents (const Events* events) noexcept
    {
        // A plug-in that does not receive MIDI takes no events and answers 0.
        if (events == nullptr || !frame->getIdentity().receivesMidi)
            return 0;
        const int count = std::max (0, events->numEvents);
        for (int e = 0; e < count; ++e)
        {
            const auto* event = events->events[e];
            if (event == nullptr || event->type != kMidiEventType)
                continue;
            const auto* message = reinterpret_cast<const MidiEvent*> (event);
            const auto status = static_cast<std::uint8_t> (message->midiData[0]);
            // Only channel messages, status 0x80 to 0xEF, are kept. Each costs kMidiEventBytes, 4
            // + 2 + 3 = 9 bytes, so the budget admits 910 per block; later messages are skipped.
            if (status < 0x80 || status >= 0xF0 || midiBytesUsed + kMidiEventBytes > kMidiBytes)
                continue;
            // The length follows from the status byte: 3 for a note on, 2 for a program change.
            const int size = juce::MidiMessage::getMessageLengthFromFirstByte (status);
            // Negative offsets are moved to the start of the block.
            midi.addEvent (message->midiData, size, std::max (0, message->deltaFrames));
            midiBytesUsed += kMidiEventBytes;
        }
        // Answers 1 even when some events were skipped.
        return 1;
    }

    std::intptr_t getChunk (void* ptr)
    {
        if (ptr == nullptr)
            return 0;
        // chunk is a member, so the pointer handed to the host stays valid until the next getChunk
        // or the end of this instance.
        processor->getStateInformation (chunk);
        *static_cast<void**> (ptr) = chunk.getData();
        return static_cast<std::intptr_t> (chunk.getSize());
    }

    std::intptr_t textToParameter (std::int32_t index, const char* text)
    {
        // An index outside the array gives nullptr, which is refused.
        auto* parameter = processor->getParameters()[index];
        if (parameter == nullptr || text == nullptr)
            return 0;
        // The parameter parses the text into a normalised value, which is then set through the
        // frame.
        frame->setParameter (index, parameter->getValueForText (juce::String::fromUTF8 (text)));
        return 1;
    }

    std::intptr_t pinProperties (std::int32_t index, bool input, PinProperties* properties)
    {
        if (properties == nullptr || index < 0 || index >= (input ? record.numInputs : record.numOutputs))
            return 0;
        const auto name = input ? frame->getInputChannelName (index) : frame->getOutputChannelName (index);
        const bool pair =
            input ? frame->isInputChannelStereoPair (index) : frame->isOutputChannelStereoPair (index);
        *properties = {};
        name.copyToUTF8 (properties->label, sizeof (properties->label));
        name.copyToUTF8 (properties->shortLabel, sizeof (properties->shortLabel));
        // Only the even channel of a stereo pair is flagged stereo. In a pair at pins 0 and 1, pin
        // 0 gets isStereo and pin 1 only isActive.
        properties->flags = pinFlags::isActive | (pair && index % 2 == 0 ? pinFlags::isStereo : 0);
        return 1;
    }

    /** Takes the channel configuration whose counts the host's arrangement asks for, if there is one. */
    std::intptr_t arrange (const SpeakerArrangementHead* in, const SpeakerArrangementHead* out)
    {
        // The first configuration whose input and output counts both match is tried.
        // canonicalChannelSet maps 2 to stereo. A layout the processor refuses answers 0; an
        // accepted one prepares the processor again for the new channel counts.
        if (in == nullptr || out == nullptr)
            return 0;
        for (const auto& configuration : frame->getIdentity().channelConfigurations)
        {
            if (configuration.inputs != in->numChannels || configuration.outputs != out->numChannels)
                continue;
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (configuration.inputs));
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (configuration.outputs));
            if (!processor->setBusesLayout (layout))
                return 0;
            prepare();
            return 1;
        }
        return 0;
    }

    std::intptr_t canDo (const char* query) const
    {
        // A null query is unknown, answered 0.
        if (query == nullptr)
            return 0;
        for (const auto& row : kCapabilities)
            if (std::strcmp (query, row.query) == 0)
                return row.declared == nullptr || frame->getIdentity().*row.declared ? 1 : -1;
        return 0;
    }

    //==============================================================================
    void ensureEditor()
    {
        // The editor is made on first need, at the scale stored so far. The resize callback asks
        // the host to resize only once the holder sits in its window.
        if (editor != nullptr || !processor->hasEditor())
            return;
        editor.reset (processor->createEditorIfNeeded());
        if (editor == nullptr)
            return;
        if (editorScale != 1.0f)
            editor->setScaleFactor (editorScale);
        holder = std::make_unique<formats::EditorHolder> (*editor);
        holder->onResize = [this] (int width, int height)
        {
            if (holder->isOnDesktop())
                host (&record, hostOp::sizeWindow, width, height, nullptr, 0.0f);
        };
    }

    /** Takes the host's content scale for the editor, now and for every editor opened later. */
    std::intptr_t scaleEditor (float factor)
    {
        // The factor is stored even without an editor, so the next editor made by ensureEditor
        // starts at it.
        if (!std::isfinite (factor) || factor <= 0.0f)
            return 0;
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        editorScale = factor;
        if (editor != nullptr)
            editor->setScaleFactor (editorScale);
        return 1;
    }

    // Makes the editor if needed, so the host can learn its size before opening it. rect is a
    // member, so the pointer handed back stays valid. Sizes are clamped to 0 through 32767 to fit
    // the 16-bit fields.
    std::intptr_t editorRect (Rect** answer)
    {
        if (answer == nullptr)
            return 0;
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        ensureEditor();
        if (editor == nullptr)
            return 0;
        const auto clampToShort = [] (int v) { return static_cast<std::int16_t> (std::clamp (v, 0, 32767)); };
        rect = { 0, 0, clampToShort (holder->getHeight()), clampToShort (holder->getWidth()) };
        *answer = &rect;
        return 1;
    }

    // Puts the holder into the host's window as a child.
    std::intptr_t openEditor (void* parentWindow)
    {
        if (parentWindow == nullptr)
            return 0;
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        ensureEditor();
        if (editor == nullptr)
            return 0;
        holder->setVisible (true);
        holder->addToDesktop (0, parentWindow);
        return 1;
    }

    // Destroys the holder and the editor. The next size query or open makes a new editor at the
    // stored scale.
    std::intptr_t closeEditor()
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        holder.reset();
        editor.reset();
        return 1;
    }

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Forwards each reported change to the host as automation, with the normalised value in
        // opt.
        host (&record, hostOp::automate, index, 0, nullptr, value);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        host (&record, hostOp::beginEdit, index, 0, nullptr, 0.0f);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        host (&record, hostOp::endEdit, index, 0, nullptr, 0.0f);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    //==============================================================================
    juce::ScopedJuceInitialiser_GUI framework;
    // Keeps the framework's message thread alive while any instance exists; the instances share
    // it.
    juce::SharedResourcePointer<juce::MessageThread> messageThread;

    HostCallback host;
    EffectRecord record;
    formats::HostPlayHead playHead;
    std::unique_ptr<juce::AudioProcessor> processor;
    FrameProcessor* frame = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<formats::EditorHolder> holder;
    float editorScale = 1.0f;
    Rect rect;

    // Defaults used until the host sets the rate and block size.
    double sampleRate = 44100.0;
    int blockSize = 1024;
    bool resumed = false;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    int midiBytesUsed = 0;
    juce::MemoryBlock chunk;
};
} // namespace

EffectRecord* createEffect (HostCallback host, const ProcessorFactory& makeProcessor)
{
    // A null callback, or a host that answers the version query with 0, gets no effect.
    if (host == nullptr || host (nullptr, hostOp::version, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;

    auto effect = std::make_unique<Effect> (host);
    {
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
        // The event loop is held while the processor is made and attached. On failure the
        // unique_ptr deletes the effect.
        if (!effect->attach (makeProcessor()))
            return nullptr;
    }
    // From here the host owns the instance through the record until it sends close.
    return &effect.release()->getRecord();
}
} // namespace zt::vst2
