/*
 * Runs one input file through a processor block by block and writes the result, including a tail
 * after the input ends. renderFile checks the input's rate and picks the output channel count from
 * the processor's channel configurations. Before prepareToPlay it sets the bus layout, the
 * optional fixed-tempo play head and the block size. The loop then gathers the MIDI due at the
 * current sample, reads input (zeros once it runs out), processes the block and decides frame by
 * frame whether the tail is over. A stop request or a bad setting throws before commit runs;
 * release and play-head detaching happen only on the normal path.
 */
#include "tools/render/Renderer.h"

#include "tools/render/Plugins.h"

#include <algorithm>
#include <cmath>

namespace render
{
namespace
{
/** A transport that plays from the start of the render at a fixed tempo in 4/4. */
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double bpmToUse, double sampleRateToUse)
        : bpm (bpmToUse)
        , sampleRate (sampleRateToUse)
    {
    }

    void moveTo (std::int64_t sample) noexcept { position = sample; }

    // Derives every field from the sample set by moveTo: at 120 bpm, sample 96000 at 48000 Hz is 2
    // s, which is quarter note 4.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto seconds = static_cast<double> (position) / sampleRate;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature {});
        info.setTimeInSamples (position);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (seconds * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }

private:
    const double bpm;
    const double sampleRate;
    // Set to the first sample of each block before processBlock runs.
    std::int64_t position = 0;
};

constexpr double kLowestSampleRate = 8000.0;
constexpr double kHighestSampleRate = 384000.0;

/** The longest automatic tail, whatever the processor reports, and a note when the bound is ours. */
std::int64_t autoTailBound (zt::FrameProcessor& processor, double sampleRate, std::vector<std::string>& notes)
{
    const auto reported = processor.getTailLengthSeconds();
    auto seconds = reported;
    const auto name = processor.getName().toStdString();
    const auto cap = std::to_string (static_cast<int> (kAutoTailCapSeconds)) + " s";
    if (!std::isfinite (reported) || reported > kAutoTailCapSeconds * 10.0)
    {
        seconds = kAutoTailCapSeconds;
        notes.push_back (name + " reports an endless tail; the automatic tail stops after at most " + cap);
    }
    else if (!(reported >= 0.0))
    {
        seconds = kAutoTailCapSeconds;
        notes.push_back (name + " reports no usable tail length; the automatic tail stops after at most " +
                         cap);
    }
    return static_cast<std::int64_t> (std::ceil (seconds * sampleRate));
}
} // namespace

// The first configuration with a matching input count wins. Without a match, the error lists every
// configuration in the form "1 in 2 out or 2 in 2 out".
int outputChannelsFor (zt::FrameProcessor& processor, int inputChannels)
{
    std::string offered;
    for (const auto& config : processor.getIdentity().channelConfigurations)
    {
        if (config.inputs == inputChannels)
            return config.outputs;
        offered += (offered.empty() ? "" : " or ") + std::to_string (config.inputs) + " in " +
                   std::to_string (config.outputs) + " out";
    }
    throw RenderError { processor.getName().toStdString() + " takes " + offered + ", not " +
                        std::to_string (inputChannels) + " input channels" };
}

RenderResult renderFile (zt::FrameProcessor& processor, const RenderJob& job, const RenderWatch& watch)
{
    InputFile input (job.input);
    RenderResult result;
    result.sampleRate = input.sampleRate();
    result.inputChannels = input.channels();
    result.inputFrames = input.frames();
    if (result.sampleRate < kLowestSampleRate || result.sampleRate > kHighestSampleRate)
        throw RenderError { std::string ("'") + job.input.string() + "' runs at " +
                            std::to_string (input.sampleRate()) +
                            " Hz; the renderer takes 8000 to 384000 Hz" };

    const auto ins = input.channels();
    const auto outs = outputChannelsFor (processor, ins);
    result.outputChannels = outs;
    // canonicalChannelSet turns a channel count into a layout (1 mono, 2 stereo), so the buses
    // match the file.
    const juce::AudioProcessor::BusesLayout layout { { juce::AudioChannelSet::canonicalChannelSet (ins) },
                                                     { juce::AudioChannelSet::canonicalChannelSet (outs) } };
    if (!processor.setBusesLayout (layout))
        throw RenderError { processor.getName().toStdString() + " refused " + std::to_string (ins) + " in " +
                            std::to_string (outs) + " out" };

    const auto messages =
        job.midiFile ? readMidiFile (*job.midiFile, input.sampleRate()) : std::vector<TimedMessage> {};
    if (!messages.empty() && !processor.acceptsMidi())
        throw RenderError { processor.getName().toStdString() + " takes no MIDI" };

    const auto sampleRate = input.sampleRate();
    std::optional<FixedTempoPlayHead> playHead;
    if (job.tempo)
        playHead.emplace (*job.tempo, sampleRate);
    // The play head is a local of this function, so it is attached here and detached after the
    // loop.
    processor.setPlayHead (playHead ? &*playHead : nullptr);
    const auto blockSize = job.blockSize;
    if (blockSize < 1 || blockSize > kLargestBlockSize)
        throw RenderError { "blocks of " + std::to_string (blockSize) + " samples: the renderer takes 1 to " +
                            std::to_string (kLargestBlockSize) };
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::int64_t tailFrames = 0;
    // A fixed tail rounds to the nearest frame and an automatic tail gets an upper bound. Any
    // other mode leaves 0, so output stops at the end of the input.
    if (job.tail.mode == Tail::Mode::fixed)
        tailFrames = static_cast<std::int64_t> (std::llround (job.tail.seconds * sampleRate));
    else if (job.tail.mode == Tail::Mode::automatic)
        tailFrames = autoTailBound (processor, sampleRate, result.notes);
    const auto quietFrames = static_cast<std::int64_t> (std::llround (kAutoTailQuietSeconds * sampleRate));
    const auto threshold = static_cast<float> (juce::Decibels::decibelsToGain (kAutoTailThresholdDecibels));

    OutputFile output (job.output, outs, sampleRate, job.format);
    // Both buffers hold max(ins, outs) channels, so a processor can write more outputs than it has
    // inputs in place. interleaved serves as input with stride ins and as output with stride outs.
    juce::AudioBuffer<float> buffer (std::max (ins, outs), blockSize);
    std::vector<float> interleaved (static_cast<size_t> (blockSize * std::max (ins, outs)));
    juce::MidiBuffer midi;
    size_t nextMessage = 0;

    std::int64_t position = 0;
    std::optional<std::int64_t> inputEnd;
    std::int64_t quietRun = 0;
    bool finished = false;
    while (!finished)
    {
        if (watch.stop != nullptr && *watch.stop != 0)
            throw Interrupted {};

        // The messages due now open the block, and the block ends where the next one falls, so every message
        // acts from its own sample on.
        midi.clear();
        // Every message at or before the block start goes at offset 0, and the next message cuts
        // the block short. With blockSize 512, position 1000 and a message at 1100, the block is
        // 100 samples. Because due messages are consumed first, length is at least 1.
        for (; nextMessage < messages.size() && messages[nextMessage].sample <= position; ++nextMessage)
            midi.addEvent (messages[nextMessage].message, 0);
        auto length = static_cast<std::int64_t> (blockSize);
        if (nextMessage < messages.size())
            length = std::min (length, messages[nextMessage].sample - position);

        std::int64_t got = 0;
        if (!inputEnd)
        {
            // A short read fixes inputEnd; after that the input is never read again and got stays
            // 0, so the fill below zeroes the whole block.
            got = input.read (interleaved.data(), length);
            if (got < length)
                inputEnd = position + got;
        }
        std::fill (interleaved.begin() + static_cast<std::ptrdiff_t> (got * ins), interleaved.end(), 0.0f);
        const auto numSamples = static_cast<int> (length);
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        // Clearing also zeroes the output-only channels, so the processor sees silence there.
        buffer.clear();
        for (int channel = 0; channel < ins; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, interleaved[static_cast<size_t> (i * ins + channel)]);

        if (playHead)
            playHead->moveTo (position);
        processor.processBlock (buffer, midi);
        if (watch.afterBlock)
            watch.afterBlock (processor, position, numSamples);

        // How much of the block belongs in the output: all of it while the input lasts, then the tail.
        std::int64_t keep = length;
        // quietRun counts consecutive quiet frames from the first block on, so a quiet stretch at
        // the end of the input already counts toward the tail. Frames before inputEnd are always
        // kept.
        for (int i = 0; i < numSamples; ++i)
        {
            float peak = 0.0f;
            for (int channel = 0; channel < outs; ++channel)
                peak = std::max (peak, std::abs (buffer.getSample (channel, i)));
            quietRun = peak < threshold ? quietRun + 1 : 0;

            const auto sample = position + i;
            if (!inputEnd || sample < *inputEnd)
                continue;
            // The tail ends at the first frame past inputEnd + tailFrames, or, for automatic
            // tails, at the frame that makes quietFrames + 1 quiet frames in a row. That frame is
            // not kept, so exactly quietFrames quiet frames close the file. A 2 s fixed tail at
            // 48000 Hz after input ending at 10000 keeps frames up to 105999.
            const bool tailOver = sample >= *inputEnd + tailFrames ||
                                  (job.tail.mode == Tail::Mode::automatic && quietRun >= quietFrames + 1);
            if (tailOver)
            {
                keep = i;
                finished = true;
                break;
            }
        }

        for (int channel = 0; channel < outs; ++channel)
            for (std::int64_t i = 0; i < keep; ++i)
                interleaved[static_cast<size_t> (i * outs + channel)] =
                    buffer.getSample (channel, static_cast<int> (i));
        output.write (interleaved.data(), keep);
        position += keep;

        if (watch.progress)
        {
            // Once an automatic tail has begun, its length is unknown, so 0 switches the bar to
            // its tail display; before that, the estimate includes the tail bound.
            const auto expected =
                job.tail.mode == Tail::Mode::automatic && inputEnd ? 0 : result.inputFrames + tailFrames;
            watch.progress (position, expected);
        }
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    output.commit();
    result.outputFrames = position;
    // The input frame count is replaced by the number of frames actually read, which can differ
    // from what input.frames() returned.
    result.inputFrames = inputEnd.value_or (position);
    result.clippedSamples = output.clippedSamples();
    return result;
}
} // namespace render
