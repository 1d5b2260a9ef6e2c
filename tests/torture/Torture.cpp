/*
 * Runs seeded episodes of host abuse against a processor that a Subject creates. Between blocks an
 * Episode writes parameters, sometimes wild ones, through every path. It also re-prepares, offers
 * odd layouts, changes the play head's tempo and restores damaged state chunks. Each block then
 * gets a random size, channel count, input and MIDI. After each block it checks that processBlock
 * did not allocate (for an in-process plug-in). Once input and parameters have been ordinary for
 * one non-empty block, output and meters must be finite. A seeded Dice is the only source of
 * chance, so printing the seed before each episode lets any failure be replayed.
 */
#include "Torture.h"

#include "AllocationCounter.h"
#include "frame/FrameProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zt::torture
{
namespace
{
// The buffer is allocated once at this size. processOneBlock never asks for more than this many
// samples, so its setSize calls can reuse that storage.
constexpr int kMaxBlock = 8192;
constexpr int kMaxChannels = 4;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/** Loudest input still counted as ordinary programme material (+60 dBFS); louder input is abuse. */
constexpr float kSaneInput = 1000.0f;

/** Once input and parameters are ordinary again, the first block may still carry the ramps from the bad
    values; every block after it must be finite. */
constexpr int kRecoveryBlocks = 1;

// prepare picks from this table 80% of the time; otherwise the rate is uniform between 8000 and
// 384000 Hz.
const double kSampleRates[] = { 8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0, 48000.0,
                                88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
// Includes 0: prepare raises a 0 to 1 for the prepared maximum, but processOneBlock still plays
// empty blocks.
const int kBlockSizes[] = { 0,   1,   2,    3,    5,    7,    13,   31,   64,   127, 128,
                            509, 512, 1021, 1024, 2039, 2048, 4093, 4096, 8191, 8192 };
// Zero, negative zero, negatives, denormals down to the smallest double, huge values, NaN and both
// infinities, next to ordinary tempos.
const double kTempos[] = { 120.0,
                           60.0,
                           20.0,
                           999.0,
                           0.0,
                           -120.0,
                           -0.0,
                           1e-30,
                           1e-300,
                           4.9e-324,
                           1e30,
                           1e300,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };

/** The episode's only source of chance, so a seed replays exactly. */
class Dice
{
public:
    // Seeding mt19937_64 with the episode's seed makes every later draw, and so the whole episode,
    // repeatable.
    explicit Dice (std::uint64_t seed)
        : engine (seed)
    {
    }

    // Takes the engine's output modulo n, giving 0..n-1; n must be at least 1.
    int below (int n) { return static_cast<int> (engine() % static_cast<std::uint64_t> (n)); }
    bool chance (double p) { return unit() < p; }
    // The top 53 bits scaled by 2^-53 give a double in [0, 1); the largest draw, 2^53 - 1, lands
    // just below 1.
    double unit() { return static_cast<double> (engine() >> 11) * 0x1.0p-53; }
    // Uniform from lo towards hi; hi itself is reached only through float rounding.
    float between (float lo, float hi) { return lo + static_cast<float> (unit()) * (hi - lo); }

    // The array's size is deduced from its type, so every element of a fixed table is equally
    // likely.
    template <typename T, std::size_t N>
    const T& pick (const T (&table)[N])
    {
        return table[below (static_cast<int> (N))];
    }

private:
    std::mt19937_64 engine;
};

// A normalised parameter value counts as sane only when finite and within 0..1; NaN fails
// isfinite, and -0.0 passes because it compares equal to 0.0.
bool sane (float v)
{
    return std::isfinite (v) && v >= 0.0f && v <= 1.0f;
}

/** A play head that answers with a chosen tempo (or none), and lets the episode act while a block runs. */
class TorturePlayHead final : public juce::AudioPlayHead
{
public:
    // failing gives the processor no position at all, noTempo a position without a tempo, tempo
    // one carrying bpm.
    enum class Answer
    {
        failing,
        noTempo,
        tempo
    };

    Answer answer = Answer::tempo;
    double bpm = 120.0;
    std::function<void()> whileProcessing;

    // Called by the processor from inside processBlock, so whileProcessing runs on the audio
    // thread mid-block, before the answer is built.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (whileProcessing)
            whileProcessing();
        if (answer == Answer::failing)
            return {};
        PositionInfo info;
        if (answer == Answer::tempo)
            info.setBpm (bpm);
        return info;
    }
};

/** One seeded run of host abuse against a fresh processor, checked after every block. */
class Episode
{
public:
    // frame stays null when the processor is not a FrameProcessor; the frame-only paths then fall
    // back to the juce parameter objects or are skipped.
    Episode (const Subject& subjectIn, std::uint64_t seed)
        : subject (subjectIn)
        , dice (seed)
        , buffer (kMaxChannels, kMaxBlock)
    {
        processor = subject.create();
        frame = dynamic_cast<zt::FrameProcessor*> (processor.get());
        // Reserves room for MIDI event bytes up front, before addMidi fills the buffer for each
        // block.
        midi.ensureSize (8192);
        // The hook captures this, and playHead is a member, so the hook never outlives the episode
        // it calls into.
        playHead.whileProcessing = [this] { actWhileProcessing(); };
    }

    /** Plays the episode; returns an empty string or what failed, with the block it failed in. */
    std::string play (int blocks)
    {
        // Read once per play; parameterIndex, calmDown and the store checks all take their range
        // from it.
        numParameters = processor->getParameters().size();
        wild = dice.chance (0.5);
        // About 30% of in-process episodes start playing without prepareToPlay, until hostActions
        // happens to call prepare. A format-hosted subject is always prepared first.
        if (dice.chance (0.7) || subject.hostedThroughFormat)
            prepare();

        // The loop stops at the first failure; block is a member so fail can name the block it
        // happened in.
        for (block = 0; block < blocks && failure.empty(); ++block)
        {
            hostActions();
            if (failure.empty())
                processOneBlock();
        }
        // Resources are released even after a failure, so the processor is stopped before it is
        // destroyed.
        processor->releaseResources();
        return failure;
    }

    long long samples() const { return samplesProcessed; }
    long long longestRecovery() const { return longestRecoverySamples; }

private:
    // Keeps only the first failure; later ones in the same episode are dropped.
    void fail (const std::string& what)
    {
        if (failure.empty())
            failure = "block " + std::to_string (block) + ": " + what;
    }

    //==============================================================================
    static juce::AudioProcessor::BusesLayout layoutOf (int ins, int outs)
    {
        // One input and one output bus with JUCE's canonical set for each channel count, from 0
        // channels upwards.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));
        return layout;
    }

    /** The configurations the plug-in declares, or for a hosted one those its layout check accepts. */
    std::vector<zt::ChannelConfiguration> configurations() const
    {
        // A frame processor declares its configurations in its identity, and those are the ones
        // offered.
        if (frame != nullptr)
            return { frame->getIdentity().channelConfigurations.begin(),
                     frame->getIdentity().channelConfigurations.end() };
        // Without a frame, the three common layouts are probed and only those the layout check
        // accepts are kept.
        std::vector<zt::ChannelConfiguration> accepted;
        for (const zt::ChannelConfiguration config :
             { zt::ChannelConfiguration { 1, 1 }, { 1, 2 }, { 2, 2 } })
            if (processor->checkBusesLayoutSupported (layoutOf (config.inputs, config.outputs)))
                accepted.push_back (config);
        return accepted;
    }

    void prepare()
    {
        // A format wants its plug-in stopped before the layout changes, as hosts do.
        if (subject.hostedThroughFormat)
            processor->releaseResources();
        const auto configs = configurations();
        if (!configs.empty())
        {
            const auto& config =
                configs[static_cast<std::size_t> (dice.below (static_cast<int> (configs.size())))];
            layoutIns = config.inputs;
            layoutOuts = config.outputs;
            // A format wrapper may accept a layout in its check that it cannot switch to; it keeps its own.
            if (!processor->setBusesLayout (layoutOf (layoutIns, layoutOuts)) && frame != nullptr)
                fail ("a declared channel configuration " + std::to_string (layoutIns) + " in, " +
                      std::to_string (layoutOuts) + " out was refused");
            // The channel totals are read back rather than taken from the chosen configuration,
            // because a wrapper may keep its own layout; processOneBlock sizes the buffer from
            // these.
            layoutIns = processor->getTotalNumInputChannels();
            layoutOuts = processor->getTotalNumOutputChannels();
        }

        sampleRate = dice.chance (0.8) ? dice.pick (kSampleRates) : 8000.0 + dice.unit() * 376000.0;
        // Half the time a table size, with 0 raised to 1; otherwise uniform over 1..8192.
        maxBlock = dice.chance (0.5) ? std::max (1, dice.pick (kBlockSizes)) : 1 + dice.below (kMaxBlock);
        processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor->prepareToPlay (sampleRate, maxBlock);
    }

    /** Offers channel layouts the plug-in does not declare; each must be refused and change nothing. */
    void offerOddLayout()
    {
        // Counts 0..8 on each side, so most offers are layouts no plug-in declares.
        const int ins = dice.below (9);
        const int outs = dice.below (9);
        const bool accepted = processor->checkBusesLayoutSupported (layoutOf (ins, outs));
        // A processor without a frame declares nothing to compare with, so only the check itself
        // is exercised.
        if (frame == nullptr)
            return;

        bool declared = false;
        for (const auto& config : frame->getIdentity().channelConfigurations)
            declared = declared || (config.inputs == ins && config.outputs == outs);
        // The check must match the declaration exactly: refusing a declared layout fails, and so
        // does accepting an undeclared one.
        if (accepted != declared)
            fail ("the layout check answers wrongly for " + std::to_string (ins) + " in, " +
                  std::to_string (outs) + " out");
    }

    //==============================================================================
    float parameterValue()
    {
        // Edges of the range and a denormal, all inside 0..1.
        static const float inRange[] = { 0.0f, 1.0f, 0.5f, 1e-40f, 0.25f, 0.999f };
        // Just outside the range, far outside it, both infinities, both signs of NaN, and a
        // denormal.
        static const float outside[] = { -0.01f, 1.01f, -1.0f, 2.0f,  1e30f, -1e30f,
                                         kInf,   -kInf, kNaN,  -kNaN, 1e-40f };
        // A tame episode always writes in range; a wild one still does half the time, and in-range
        // values are a uniform draw 70% of the time.
        if (!wild || dice.chance (0.5))
            return dice.chance (0.7) ? static_cast<float> (dice.unit()) : dice.pick (inRange);
        return dice.pick (outside);
    }

    int parameterIndex()
    {
        static const int oddIndices[] = { -1, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max() };
        // 95% of indices are valid; the rest are one past the end, -1, or the extreme ints.
        if (dice.chance (0.95))
            return dice.below (numParameters);
        return dice.chance (0.5) ? numParameters : dice.pick (oddIndices);
    }

    void writeParameter()
    {
        const int index = parameterIndex();
        const float value = parameterValue();
        // Only the parameter-object paths are guarded by valid; the frame's index operations
        // receive bad indices too.
        const bool valid = index >= 0 && index < numParameters;
        // Without a frame only the parameter-object path (case 3) is possible.
        switch (frame != nullptr ? dice.below (4) : 3)
        {
            case 0:
                frame->setParameter (index, value);
                break;
            case 1:
                frame->setParameterNotifyingHost (index, value);
                break;
            case 2:
            {
                // The scaled path, as the AudioUnit host writes it: inside the scaled range unless wild.
                const float lo = frame->getParameterMin (index);
                const float hi = frame->getParameterMax (index);
                // Tame: lo + (hi - lo) * value stays inside the scaled range, e.g. lo 0, hi 10,
                // value 0.3 gives 3. Wild: value * (hi - lo) * 3, e.g. value 2 over 0..10 gives
                // 60.
                frame->setScaledParameter (index, wild ? value * (hi - lo) * 3.0f : lo + (hi - lo) * value);
                break;
            }
            default:
                if (auto* parameter = valid ? processor->getParameters()[index] : nullptr)
                    parameter->setValueNotifyingHost (value);
                break;
        }
        // Reading the value back as text and as a scaled value runs the conversion paths on
        // whatever was just stored.
        if (auto* parameter = valid ? processor->getParameters()[index] : nullptr)
            static_cast<void> (parameter->getCurrentValueAsText());
        if (frame != nullptr)
            static_cast<void> (frame->getScaledParameter (index));
    }

    /** A stored value as a host reads it: through the frame's index operations or the parameter object. */
    float stored (int i) const
    {
        // Reads through the same kind of path that store writes through, so checkRoundTrip
        // compares like with like.
        if (frame != nullptr)
            return frame->getParameter (i);
        auto* parameter = processor->getParameters()[i];
        return parameter != nullptr ? parameter->getValue() : 0.0f;
    }

    void store (int i, float value)
    {
        if (frame != nullptr)
            frame->setParameter (i, value);
        else if (auto* parameter = processor->getParameters()[i])
            parameter->setValue (value);
    }

    /** Brings every parameter back inside 0..1, as a host does when automation returns to normal. */
    void calmDown()
    {
        // Replaces only the values outside 0..1 or not finite, each with a fresh uniform draw;
        // values already in range are kept.
        for (int i = 0; i < numParameters; ++i)
            if (!sane (stored (i)))
                store (i, static_cast<float> (dice.unit()));
    }

    void setTempo()
    {
        // One draw in five removes the play head, one makes it fail, one drops the tempo, and two
        // give a tempo.
        switch (dice.below (5))
        {
            case 0:
                processor->setPlayHead (nullptr);
                return;
            case 1:
                playHead.answer = TorturePlayHead::Answer::failing;
                break;
            case 2:
                playHead.answer = TorturePlayHead::Answer::noTempo;
                break;
            default:
                playHead.answer = TorturePlayHead::Answer::tempo;
                // 70% from the abusive tempo table; otherwise an ordinary tempo between 20 and 300
                // bpm.
                playHead.bpm = dice.chance (0.7) ? dice.pick (kTempos) : 20.0 + dice.unit() * 280.0;
                break;
        }
        // The play head is installed again after its answer changes, so a processor that had none
        // gets it back.
        processor->setPlayHead (&playHead);
    }

    //==============================================================================
    /** A saved chunk, often damaged the ways broken builds and disks damage them. */
    juce::MemoryBlock chunk()
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        std::string bytes (static_cast<const char*> (state.getData()), state.getSize());
        // Writes the value little-endian into bytes 4..7, only when the chunk has at least 8
        // bytes; e.g. 0x7fffffff becomes ff ff ff 7f.
        const auto setLength = [&bytes] (std::uint32_t length)
        {
            if (bytes.size() >= 8)
                for (int i = 0; i < 4; ++i)
                    bytes[static_cast<std::size_t> (4 + i)] = static_cast<char> ((length >> (8 * i)) & 0xff);
        };

        // Cases 7 to 9 fall to the default and leave the chunk intact, so 30% of restores get an
        // undamaged chunk.
        switch (dice.below (10))
        {
            case 0:
                // Truncates the chunk to a random length from empty up to its full size.
                bytes.resize (static_cast<std::size_t> (dice.below (static_cast<int> (bytes.size()) + 1)));
                break;
            case 1:
                // One to eight flips, each XOR with 1..255, so every flip changes the byte it
                // lands on.
                for (int flips = 1 + dice.below (8); flips > 0 && !bytes.empty(); --flips)
                    bytes[static_cast<std::size_t> (dice.below (static_cast<int> (bytes.size())))] ^=
                        static_cast<char> (1 + dice.below (255));
                break;
            case 2:
                if (!bytes.empty())
                    bytes[0] = 'X';
                break;
            case 3:
                setLength (dice.chance (0.5) ? 0xffffffffu : 0x7fffffffu);
                break;
            case 4:
                setLength (0);
                break;
            case 5:
            {
                // Inserting right after the first '<' spoils the first tag name, if the chunk
                // holds markup at all.
                const auto tag = bytes.find ('<');
                if (tag != std::string::npos)
                    bytes.insert (tag + 1, dice.chance (0.5) ? "x" : "delay");
                break;
            }
            case 6:
            {
                // A non-numeric or extreme attribute value in place of a number.
                static const char* const junk[] = { "abc",  "",     "1e999", "nan", "-inf",
                                                    "0x10", "1e30", "-1e30", " 7",  "&amp;" };
                // Starting 12 characters past presetName skips its own =" (the name plus those two
                // characters), so the first =" found opens the next attribute's value. When
                // presetName is absent, npos plus 12 wraps around to 11.
                const auto equals = bytes.find ("=\"", bytes.find ("presetName") + 12);
                if (equals != std::string::npos)
                {
                    // Replaces what lies between the quotes, so a="0.5" becomes for example
                    // a="nan"; nothing changes when no closing quote follows.
                    const auto close = bytes.find ('"', equals + 2);
                    if (close != std::string::npos)
                        bytes.replace (equals + 2, close - equals - 2, dice.pick (junk));
                }
                break;
            }
            default:
                break;
        }
        return { bytes.data(), bytes.size() };
    }

    void restoreState()
    {
        const auto state = chunk();
        // The processor gets the chunk's exact size, including a truncated or empty one.
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    /** An undamaged chunk restores every parameter exactly. */
    void checkRoundTrip()
    {
        std::vector<float> before;
        for (int i = 0; i < numParameters; ++i)
            before.push_back (stored (i));
        // Skipped when any value is not finite, since NaN never compares equal to itself and would
        // fail the exact comparison below.
        for (const float v : before)
            if (!std::isfinite (v))
                return;

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        // Restored values must match bit for bit, not just approximately.
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        for (int i = 0; i < numParameters; ++i)
            if (stored (i) != before[static_cast<std::size_t> (i)])
                fail ("parameter " + std::to_string (i) + " does not survive a save and restore");
    }

    //==============================================================================
    void addMidi (int n)
    {
        // Cleared for every block; 70% of blocks carry no MIDI at all.
        midi.clear();
        if (!dice.chance (0.3))
            return;

        for (int events = 1 + dice.below (6); events > 0; --events)
        {
            // 10% of events sit past the block's end, at n..n+99. max(n, 1) keeps below valid for
            // an empty block, placing such events at 0.
            const int position = dice.chance (0.9) ? dice.below (std::max (n, 1)) : n + dice.below (100);
            const auto channel = static_cast<std::uint8_t> (dice.below (16));
            switch (dice.below (8))
            {
                case 0:
                    // channel is 0..15 as a status nibble, so 1 + channel gives JUCE's 1..16.
                    midi.addEvent (juce::MidiMessage::noteOn (1 + channel, dice.below (128),
                                                              static_cast<std::uint8_t> (dice.below (128))),
                                   position);
                    break;
                case 1:
                    midi.addEvent (juce::MidiMessage::noteOff (1 + channel, dice.below (128)), position);
                    break;
                case 2:
                {
                    // A raw note-on for note 127 with velocity zero, built from bytes rather than
                    // through JUCE's constructor.
                    const std::uint8_t note127Silent[] = { static_cast<std::uint8_t> (0x90 | channel), 127,
                                                           0 };
                    midi.addEvent (note127Silent, 3, position);
                    break;
                }
                case 3:
                    // All sixteen channels receive all-notes-off at the same sample position.
                    for (int c = 1; c <= 16; ++c)
                        midi.addEvent (juce::MidiMessage::allNotesOff (c), position);
                    break;
                case 4:
                {
                    // Running status: data bytes without a status byte of their own.
                    const std::uint8_t running[] = { static_cast<std::uint8_t> (dice.below (128)),
                                                     static_cast<std::uint8_t> (dice.below (128)) };
                    midi.addEvent (running, 2, position);
                    break;
                }
                case 5:
                {
                    std::uint8_t sysex[64] = { 0xf0 };
                    // Lengths run from 2 to 63 bytes, always starting F0 and ending F7; at length
                    // 2 the message is just F0 F7.
                    const int length = 2 + dice.below (62);
                    for (int i = 1; i < length - 1; ++i)
                        sysex[i] = static_cast<std::uint8_t> (dice.below (128));
                    sysex[length - 1] = 0xf7;
                    midi.addEvent (sysex, length, position);
                    break;
                }
                case 6:
                {
                    const std::uint8_t clock[] = { 0xf8 };
                    midi.addEvent (clock, 1, position);
                    break;
                }
                default:
                {
                    // Any status byte 0x80..0xff followed by two bytes that may have their top bit
                    // set.
                    const std::uint8_t junk[] = { static_cast<std::uint8_t> (0x80 + dice.below (128)),
                                                  static_cast<std::uint8_t> (dice.below (256)),
                                                  static_cast<std::uint8_t> (dice.below (256)) };
                    midi.addEvent (junk, 3, position);
                    break;
                }
            }
        }
    }

    /** Fills the block's input; returns whether it is ordinary programme material. */
    bool fillInput (int channels, int n)
    {
        // Kinds 0 to 5 are ordinary and always possible; kinds 6 to 8 (NaN, infinities, ±1e30)
        // occur only in wild episodes.
        const int kind = dice.below (wild ? 9 : 6);
        // Mostly up to full scale; otherwise 100 (kSaneInput * 0.1, +40 dBFS), which is loud but
        // still counted as ordinary input.
        const float amplitude = dice.chance (0.8) ? dice.between (0.0f, 1.0f) : kSaneInput * 0.1f;
        const float step = dice.between (0.0001f, 0.5f);
        for (int c = 0; c < channels; ++c)
        {
            float* out = buffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
            {
                float v = 0.0f;
                switch (kind)
                {
                    case 0:
                        break;
                    case 1:
                    case 2:
                        // Adding the channel index shifts each channel's phase, so the channels
                        // differ.
                        v = amplitude * std::sin (step * static_cast<float> (i + c));
                        break;
                    case 3:
                        v = dice.between (-amplitude, amplitude);
                        break;
                    case 4:
                        // Denormal samples of both signs.
                        v = dice.chance (0.5) ? 1e-40f : -1e-42f;
                        break;
                    case 5:
                        // A single impulse at the block's first sample, silence after it.
                        v = i == 0 ? amplitude : 0.0f;
                        break;
                    case 6:
                        v = dice.chance (0.05) ? kNaN : amplitude;
                        break;
                    case 7:
                        v = dice.chance (0.02) ? (dice.chance (0.5) ? kInf : -kInf) : amplitude;
                        break;
                    default:
                        // Only 10% of these samples are +1e30; the rest are -1e30.
                        v = dice.chance (0.1) ? 1e30f : -1e30f;
                        break;
                }
                out[i] = v;
            }
        }
        // Only kinds 0 to 5 count as ordinary input for the recovery check.
        return kind < 6;
    }

    bool storeIsSane()
    {
        for (int i = 0; i < numParameters; ++i)
            if (!sane (stored (i)))
                return false;
        return true;
    }

    //==============================================================================
    /** What a host and its other threads do between two blocks. */
    void hostActions()
    {
        // 8% of gaps flip wild mode; leaving it pulls every stray parameter back into range, as a
        // host would.
        if (dice.chance (0.08))
        {
            wild = !wild;
            if (!wild)
                calmDown();
        }
        if (dice.chance (0.03))
            prepare();
        // Odd layouts and round trips are tried only on in-process subjects.
        if (dice.chance (0.02) && !subject.hostedThroughFormat)
            offerOddLayout();
        // 20% of gaps carry one to six parameter writes.
        for (int writes = dice.chance (0.2) ? 1 + dice.below (6) : 0; writes > 0; --writes)
            writeParameter();
        if (dice.chance (0.05))
            setTempo();
        if (dice.chance (0.03))
            restoreState();
        if (dice.chance (0.01) && !subject.hostedThroughFormat)
            checkRoundTrip();
        // Decided per block and used up by the play head's first getPosition call, so at most one
        // action happens per block.
        actInBlock = dice.chance (0.1);
    }

    /** Runs on the audio thread from inside processBlock: a parameter write or a restore mid-block. */
    void actWhileProcessing()
    {
        if (!actInBlock)
            return;
        actInBlock = false;
        // The nested counter takes the counts while it lives, so allocations made by the host's
        // own action stay out of processOneBlock's verdict.
        const zt::test::ScopedAllocationCounter hostsOwn;
        if (dice.chance (0.2))
            restoreState();
        else
            writeParameter();
        // Marks the block unclean: its parameters changed under the processor.
        changedInBlock = true;
    }

    void processOneBlock()
    {
        // 70% of sizes come from the table, including 0; the rest are uniform over 0..kMaxBlock.
        int n = dice.chance (0.7) ? dice.pick (kBlockSizes) : dice.below (kMaxBlock + 1);
        // A format-hosted subject never gets more samples than it was prepared for.
        if (subject.hostedThroughFormat)
            n = std::min (n, maxBlock);

        // Mostly the layout's channels; sometimes a host that passes fewer or more.
        int channels = std::max (layoutIns, layoutOuts);
        // 5% of in-process blocks have 0 to kMaxChannels channels, whatever the layout is.
        if (dice.chance (0.05) && !subject.hostedThroughFormat)
            channels = dice.below (kMaxChannels + 1);
        buffer.setSize (channels, n, false, false, true);
        const bool inputSane = fillInput (channels, n);
        addMidi (n);

        const bool saneBefore = storeIsSane();
        changedInBlock = false;
        std::size_t allocations = 0;
        {
            // Scoped so that only processBlock's own allocations are counted.
            const zt::test::ScopedAllocationCounter counter;
            processor->processBlock (buffer, midi);
            allocations = counter.count();
        }
        samplesProcessed += n;
        if (allocations != 0 && !subject.hostedThroughFormat)
            fail ("processBlock allocated " + std::to_string (allocations) + " times in a block of " +
                  std::to_string (n));

        // A block is clean only when its input was ordinary, parameters were sane before and
        // after, and nothing changed mid-block.
        const bool clean = inputSane && saneBefore && storeIsSane() && !changedInBlock;
        if (!clean)
        {
            // Any unclean block restarts the recovery count from zero.
            cleanBlocks = 0;
            cleanSamples = 0;
            return;
        }

        std::string notFinite;
        for (int c = 0; c < channels && notFinite.empty(); ++c)
            for (int i = 0; i < n && notFinite.empty(); ++i)
                if (!std::isfinite (buffer.getSample (c, i)))
                    notFinite = "output channel " + std::to_string (c) + " sample " + std::to_string (i) +
                                " is " + std::to_string (buffer.getSample (c, i));
        const auto meters = subject.meters (*processor);
        for (std::size_t m = 0; m < meters.size() && notFinite.empty(); ++m)
            if (!std::isfinite (meters[m]))
                notFinite = "meter " + std::to_string (m) + " is " + std::to_string (meters[m]);
        const bool finite = notFinite.empty();

        // cleanBlocks counts the non-empty clean blocks before this one. After an upset, the first
        // clean block may be non-finite; from the second on, any non-finite output or meter fails.
        if (cleanBlocks >= kRecoveryBlocks && !finite)
            fail (notFinite + " after " + std::to_string (cleanSamples) +
                  " samples of finite input and parameters (block of " + std::to_string (n) + ", " +
                  std::to_string (channels) + " channels, " + std::to_string (sampleRate) + " Hz)");
        // Records how many clean samples preceded the first finite non-empty block after a
        // non-finite one. E.g. a clean 512-sample block that is still non-finite, then a finite
        // one, records 512.
        if (!finite)
            recovering = true;
        else if (recovering && n > 0)
        {
            recovering = false;
            longestRecoverySamples = std::max (longestRecoverySamples, cleanSamples);
        }
        // Empty blocks add nothing to either count, so they cannot use up the grace block.
        if (n > 0)
            ++cleanBlocks;
        cleanSamples += n;
    }

    const Subject& subject;
    Dice dice;
    std::unique_ptr<juce::AudioProcessor> processor;
    zt::FrameProcessor* frame = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    TorturePlayHead playHead;

    int numParameters = 0;
    int layoutIns = 2;
    int layoutOuts = 2;
    double sampleRate = 0.0;
    int maxBlock = kMaxBlock;
    bool wild = false;
    bool actInBlock = false;
    bool changedInBlock = false;
    bool recovering = false;
    int block = 0;
    // Starts at the int maximum, so an episode that begins clean must be finite from its first
    // block.
    long long cleanBlocks = std::numeric_limits<int>::max();
    long long cleanSamples = 0;
    long long samplesProcessed = 0;
    long long longestRecoverySamples = 0;
    std::string failure;
};

/** The allocation counter must see an allocation, or every "no allocation" verdict would be empty. */
bool counterWorks()
{
    const zt::test::ScopedAllocationCounter counter;
    // The volatile pointer keeps the allocation and the free from being optimised away, so the
    // counter must see them.
    auto* volatile probe = new int (1);
    delete probe;
    return counter.count() > 0;
}

struct Options
{
    std::uint64_t firstSeed = 1;
    long long episodes = 20;
    int blocks = 300;
    bool single = false;
};

// Every option takes a value. A missing value or an unknown option yields nullopt, and malformed
// numbers throw from the std::sto functions.
std::optional<Options> parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--seed")
        {
            // --seed also sets one episode, but a later --episodes still overrides that, because
            // options apply in order.
            options.firstSeed = std::stoull (value);
            options.episodes = 1;
            options.single = true;
        }
        else if (arg == "--first-seed")
            options.firstSeed = std::stoull (value);
        else if (arg == "--episodes")
            options.episodes = std::stoll (value);
        else if (arg == "--blocks")
            options.blocks = std::stoi (value);
        else
            return std::nullopt;
    }
    return options;
}
} // namespace

// Plays one episode without bringing up the framework or checking the allocation counter, unlike
// runFromCommandLine.
std::string runEpisode (const Subject& subject, std::uint64_t seed, int blocks)
{
    Episode episode (subject, seed);
    return episode.play (blocks);
}

int runFromCommandLine (const Subject& subject, int argc, char** argv)
{
    std::optional<Options> options;
    try
    {
        options = parse (argc, argv);
    }
    catch (const std::exception&)
    {
        // Numbers that fail to parse or are out of range count as bad usage, like a missing value.
        options.reset();
    }
    // Exit code 2 marks bad usage; 1 marks a failed counter check or failed episodes.
    if (!options || options->episodes < 1 || options->blocks < 1)
    {
        std::fprintf (stderr,
                      "usage: %s [--episodes E] [--blocks B] [--first-seed S] | --seed S [--blocks B]\n"
                      "Runs E seeded episodes of B blocks each (seeds S, S+1, ...); --seed replays one.\n",
                      argv[0]);
        return 2;
    }
    // Checked before any episode, so every allocation verdict rests on a counter shown to count.
    if (!counterWorks())
    {
        std::fprintf (stderr, "%s: the allocation counter sees nothing\n", argv[0]);
        return 1;
    }

    // One framework start serves every episode; each gets a fresh processor.
    const juce::ScopedJuceInitialiser_GUI framework;
    long long failures = 0;
    long long samples = 0;
    long long longestRecovery = 0;
    for (long long e = 0; e < options->episodes; ++e)
    {
        // Seeds run consecutively from firstSeed, so each printed seed replays its episode alone.
        const auto seed = options->firstSeed + static_cast<std::uint64_t> (e);
        // Printed first, so a crash or a hang still names its seed.
        std::printf ("seed %llu: ", static_cast<unsigned long long> (seed));
        std::fflush (stdout);

        Episode episode (subject, seed);
        const auto failure = episode.play (options->blocks);
        samples += episode.samples();
        // The summary reports the worst recovery over all episodes.
        longestRecovery = std::max (longestRecovery, episode.longestRecovery());
        if (failure.empty())
            std::printf ("ok\n");
        else
        {
            ++failures;
            std::printf ("FAILED at %s\n  replay: %s --seed %llu --blocks %d\n", failure.c_str(), argv[0],
                         static_cast<unsigned long long> (seed), options->blocks);
        }
    }

    std::printf ("%lld episodes of %d blocks, %lld samples per channel, %lld failed; after bad input or "
                 "parameters, output was finite again within %lld samples (the first ordinary block)\n",
                 options->episodes, options->blocks, samples, failures, longestRecovery);
    return failures == 0 ? 0 : 1;
}
} // namespace zt::torture
