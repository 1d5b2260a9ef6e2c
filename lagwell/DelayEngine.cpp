#include "lagwell/DelayEngine.h"

#include "frame/PeakMeter.h"
#include "frame/Arctangent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace lagwell
{
namespace
{
/** Parameters that ramp linearly to their stored values over each block. */
constexpr ParameterIndex kRamped[] { kInGain,   kOutGain,  kFeedback,    kWetDry,
                                     kModSpeed, kModDepth, kEnvelopeMod, kModPhase };

/** Parameters taken as they are at each block start. */
constexpr ParameterIndex kCopied[] { kModShape, kLowpassFreq,   kHipassFreq,   kResonance, kFeedbackPolarity,
                                     kFreeze,   kTimeTempoLock, kModTempoLock, kTwoHead };

/** pi in single precision, as the filter designs use it. */
constexpr double kPi = static_cast<double> (3.1415927f);

/** sqrt 2 in single precision: the high-pass damping. */
constexpr double kSqrt2 = static_cast<double> (1.41421354f);

/** Beats per second per beat per minute, in single precision. */
constexpr float kBeatsPerSecondPerBpm = 0.01666666567f;

/** Tempos below this many beats per second are no usable tempo. */
constexpr float kSlowestBeatsPerSecond = 0.001f;

/** Keeps the loop from storing exact zeros, which would drop into denormals. */
constexpr float kStoredOffset = 9.99999997e-07f;

/** Before a host sets a rate it may report 0, a negative or a non-finite value; the engine then uses 44.1
 * kHz. */
double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : DelayEngine::kFallbackSampleRate;
}

/** The host tempo in beats per second; 1 (60 bpm) when there is none or it is not a usable number. */
float beatsPerSecond (std::optional<double> bpm) noexcept
{
    if (!bpm.has_value())
        return 1.0f;
    const float bps = static_cast<float> (*bpm) * kBeatsPerSecondPerBpm;
    return bps >= kSlowestBeatsPerSecond && bps <= std::numeric_limits<float>::max() ? bps : 1.0f;
}

/** A gain from its normalised value: -20 dB to +20 dB as a linear factor. */
float gainFor (float v) noexcept
{
    return std::pow (10.0f, 2.0f * v - 1.0f);
}

/** The base delay in samples: 1 ms to 5 s for "time" 0 to 1. */
float baseDelayFor (float time, double fs) noexcept
{
    return static_cast<float> (fs * std::exp2 (12.28771 * static_cast<double> (time) - 9.965784));
}

/** The resonant low-pass for normalised cutoff v and resonance q. */
BiquadPair::Coefficients lowpassFor (double v, double q, double fs) noexcept
{
    const double cutoff = std::min (std::exp2 (v * 9.965784 + 4.321928), fs * 0.5);
    const double damping = (1.0 - q) * 1.3142135623730951 + 0.1;
    const double k = cutoff / fs;
    const double K = k >= 0.1 ? std::tan (kPi * (0.5 - k)) : 1.0 / (k * kPi);
    const auto a0 = static_cast<float> (1.0 / (1.0 + damping * K + K * K));

    BiquadPair::Coefficients c;
    c.b0 = static_cast<double> (a0);
    c.b1 = static_cast<double> (2.0f * a0);
    c.b2 = static_cast<double> (a0);
    c.a1 = static_cast<double> (static_cast<float> (2.0 * (1.0 - K * K) * static_cast<double> (a0)));
    c.a2 = static_cast<double> (static_cast<float> ((1.0 - damping * K + K * K) * static_cast<double> (a0)));
    return c;
}

/** The high-pass for normalised cutoff h, damped by sqrt 2. */
BiquadPair::Coefficients highpassFor (double h, double fs) noexcept
{
    const double cutoff = std::min (std::pow (10.0, 2.0 * h + 1.30103), fs * 0.5);
    const double c = std::tan (kPi * cutoff / fs);
    const auto g0 = static_cast<float> (1.0 / (1.0 + kSqrt2 * c + c * c));

    BiquadPair::Coefficients g;
    g.b0 = static_cast<double> (g0);
    g.b1 = static_cast<double> (-2.0f * g0);
    g.b2 = static_cast<double> (g0);
    g.a1 = static_cast<double> (static_cast<float> (2.0 * (c * c - 1.0) * static_cast<double> (g0)));
    g.a2 = static_cast<double> (static_cast<float> ((1.0 - kSqrt2 * c + c * c) * static_cast<double> (g0)));
    return g;
}
} // namespace

DelayEngine::DelayEngine (std::uint64_t seed)
    : modulator (Waveforms::shared(), seed)
    , triangle (Waveforms::shared().triangle())
    , lastStoredTime (std::numeric_limits<float>::quiet_NaN())
{
    smooth[kInGain] = 0.5f;
    smooth[kOutGain] = 0.5f;
}

void DelayEngine::prepare (double, int)
{
    reset();
}

void DelayEngine::reset() noexcept
{
    // Only what was written since the last clear can be other than zero; pages never written stay untouched.
    for (auto& channel : channelState)
        channel.line.clear();
    lowpass = {};
    highpass = {};
    dcBlocker = {};
    modulator.reset();
}

DelayEngine::BlockSettings DelayEngine::startBlock (Store store, int numSamples, std::optional<double> bpm,
                                                    double sampleRate) noexcept
{
    const auto stored = [store] (ParameterIndex i) { return store[i].load (std::memory_order_relaxed); };

    BlockSettings block;
    block.sampleRate = usableSampleRate (sampleRate);
    const double fs = block.sampleRate;

    // "time" glides over 0.1 s; the glide is planned again only when the stored value moves.
    const float storedTime = stored (kTime);
    if (!(storedTime == lastStoredTime))
    {
        lastStoredTime = storedTime;
        increments[kTime] =
            static_cast<float> (static_cast<double> (storedTime - smooth[kTime]) / (fs * 0.1));
    }

    if (numSamples > 0)
    {
        const float perSample = 1.0f / static_cast<float> (numSamples);
        for (const auto i : kRamped)
            increments[i] = (stored (i) - smooth[i]) * perSample;
    }
    for (const auto i : kRamped)
        block.rampsMove = block.rampsMove || std::bit_cast<std::uint32_t> (increments[i]) != 0;

    for (const auto i : kCopied)
        smooth[i] = stored (i);
    modulator.selectShape (smooth[kModShape]);

    block.beatsPerSecond = beatsPerSecond (bpm);
    block.samplesPerBeat = static_cast<float> (fs / static_cast<double> (block.beatsPerSecond));
    block.timeLocked = smooth[kTimeTempoLock] >= 0.5f;
    block.dcCoefficient = 1.0 - 126.0 / fs;
    block.lowpass =
        lowpassFor (static_cast<double> (smooth[kLowpassFreq]), static_cast<double> (smooth[kResonance]), fs);
    block.highpass = highpassFor (static_cast<double> (smooth[kHipassFreq]), fs);
    block.lowpassBypassed = smooth[kLowpassFreq] > 0.95f;
    return block;
}

float DelayEngine::readOffset (float base, float modulation, float envelope,
                               const BlockSettings& block) const noexcept
{
    const float a = base + modulation * base;
    float offset = a + 2.0f - a * envelope;
    if (block.timeLocked)
        offset = lockToBeat (offset, block.samplesPerBeat);

    // Whole turns of the line read the same samples; an offset that is not finite reads 0 back.
    constexpr auto kLine = static_cast<float> (kLineLength);
    if (std::abs (offset) < kLine)
        return offset;
    return std::isfinite (offset) ? std::fmod (offset, kLine) : 0.0f;
}

std::int64_t DelayEngine::readPosition (float offset) const noexcept
{
    return (write - static_cast<std::int64_t> (offset)) & kLineMask;
}

float DelayEngine::readInterpolated (const zt::RecordingBuffer& line, float offset) const noexcept
{
    const auto whole = static_cast<std::int64_t> (offset);
    const float x = static_cast<float> (whole) - offset + 1.0f;
    const auto p = (write - whole) & kLineMask;
    float y[4];
    if (p >= 1 && p + 2 < kLineLength)
    {
        std::copy_n (line.data() + p - 1, 4, y);
    }
    else
    {
        for (std::int64_t k = 0; k < 4; ++k)
            y[k] = line[(p - 1 + k) & kLineMask];
    }
    const float yBefore = y[0];
    const float y0 = y[1];
    const float y1 = y[2];
    const float y2 = y[3];
    const float c1 = 0.5f * (y1 - yBefore);
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - yBefore);
    const float c2 = yBefore - y0 + c1 - c3;
    return ((c3 * x + c2) * x + c1) * x + y0;
}

template <bool stereo>
void DelayEngine::feedLines (const float* x, const float* delayed, float feedback,
                             const BlockSettings& block) noexcept
{
    // In mono the right lane runs along on the left's values and keeps its state as it was.
    struct Filters
    {
        BiquadPair lowpass, highpass;
        DcBlockerPair dcBlocker;
    };
    [[maybe_unused]] Filters before;
    if constexpr (!stereo)
        before = { lowpass, highpass, dcBlocker };
    constexpr int right = stereo ? 1 : 0;

    const Double2 in { static_cast<double> (feedback * delayed[0] + x[0]),
                       static_cast<double> (feedback * delayed[right] + x[right]) };
    const Double2 low = lowpass.process (in, block.lowpass);
    Double2 v = highpass.process (block.lowpassBypassed ? in : low, block.highpass);
    if (feedback > 1.0f)
        v = dcBlocker.process (v, block.dcCoefficient);

    float stored[2] { static_cast<float> (v[0]), static_cast<float> (v[1]) };

    // A filter state that is not finite would never recover, and a line sample that is not finite would
    // return with every pass of the feedback: both start again from silence.
    for (int c = 0; c < 2; ++c)
        if (!std::isfinite (stored[c]))
        {
            lowpass.clear (c);
            highpass.clear (c);
            dcBlocker.clear (c);
            stored[c] = 0.0f;
        }

    const auto at = static_cast<std::size_t> (write);
    channelState[0].line[at] = zt::arctangent (stored[0]) + kStoredOffset;
    if constexpr (stereo)
    {
        channelState[1].line[at] = zt::arctangent (stored[1]) + kStoredOffset;
    }
    else
    {
        lowpass.restore (1, before.lowpass);
        highpass.restore (1, before.highpass);
        dcBlocker.restore (1, before.dcBlocker);
    }
}

void DelayEngine::advanceSmoothing (Store store, bool addRamps) noexcept
{
    if (addRamps)
        for (const auto i : kRamped)
            smooth[i] += increments[i];

    const float target = store[kTime].load (std::memory_order_relaxed);
    const float t = smooth[kTime];
    const float next = t + increments[kTime];
    if ((t - target) * (next - target) >= 0.0f)
    {
        smooth[kTime] = next;
    }
    else
    {
        smooth[kTime] = target;
        increments[kTime] = 0.0f;
    }
}

template <bool stereo>
void DelayEngine::renderSamples (float* const* outputs, int numSamples, Store store,
                                 const BlockSettings& block, float* inPeak, float* outPeak) noexcept
{
    constexpr int numUsed = stereo ? 2 : 1;
    for (int i = 0; i < numSamples; ++i)
    {
        const float inGain = inGainPower (smooth[kInGain], gainFor);
        const float outGain = outGainPower (smooth[kOutGain], gainFor);
        const float xL = outputs[0][i] * inGain;
        const float x[2] = { xL, stereo ? outputs[1][i] * inGain : xL };
        inPeak[0] = std::max (inPeak[0], std::abs (x[0]));
        inPeak[1] = std::max (inPeak[1], std::abs (x[1]));

        const bool twoHeads = smooth[kTwoHead] > 0.5f;
        ModulationControls controls;
        controls.speed = smooth[kModSpeed];
        controls.depth = smooth[kModDepth];
        controls.phase = smooth[kModPhase];
        controls.envelope = smooth[kEnvelopeMod];
        controls.tempoLock = smooth[kModTempoLock] >= 0.5f;
        controls.twoHeads = twoHeads;
        controls.stereo = stereo;
        controls.sampleRate = block.sampleRate;
        controls.beatsPerSecond = block.beatsPerSecond;
        const Modulation m = modulator.step (x[0], x[1], controls);

        const float base = baseDelay (smooth[kTime], [fs = block.sampleRate] (float time)
                                      { return baseDelayFor (time, fs); });
        const float feedback =
            smooth[kFeedbackPolarity] < 0.5f ? -2.0f * smooth[kFeedback] : 2.0f * smooth[kFeedback];
        const float wet = smooth[kWetDry];

        // Frozen, both lines loop at the left head's length, read without interpolation.
        const bool frozen = smooth[kFreeze] >= 0.5f;
        const auto frozenPosition =
            frozen
                ? static_cast<std::size_t> (readPosition (readOffset (base, m.head1[0], m.envelope, block)))
                : 0;

        float delayed[2] {};
        for (int c = 0; c < numUsed; ++c)
        {
            auto& channel = channelState[static_cast<std::size_t> (c)];
            if (frozen)
            {
                delayed[c] = channel.line[frozenPosition];
                channel.line[static_cast<std::size_t> (write)] = delayed[c];
                continue;
            }
            delayed[c] = readInterpolated (channel.line, readOffset (base, m.head1[c], m.envelope, block));
            if (twoHeads)
            {
                const float second =
                    readInterpolated (channel.line, readOffset (base, m.head2[c], m.envelope, block));
                delayed[c] = 0.5f * (delayed[c] * (1.0f + triangle[tableIndex (m.phase1[c])]) +
                                     second * (1.0f + triangle[tableIndex (m.phase2[c])]));
            }
        }
        if (!frozen)
            feedLines<stereo> (x, delayed, feedback, block);

        for (int c = 0; c < numUsed; ++c)
        {
            const float y = outGain * ((1.0f - wet) * x[c] + wet * delayed[c]);
            outPeak[c] = std::max (outPeak[c], std::abs (y));
            outputs[c][i] = y;
        }

        write = (write + 1) & kLineMask;
        advanceSmoothing (store, block.rampsMove || i == 0);
    }
}

void DelayEngine::process (float* const* channels, int numChannels, int numSamples, Store store,
                           std::optional<double> bpm, double sampleRate) noexcept
{
    const BlockSettings block = startBlock (store, numSamples, bpm, sampleRate);

    float* const left = channels != nullptr && numChannels > 0 ? channels[0] : nullptr;
    const bool stereo = left != nullptr && numChannels == 2;
    float* const outputs[2] = { left, stereo ? channels[1] : nullptr };
    const int numUsed = stereo ? 2 : 1;

    float inPeak[2] = { inPeaks[0].load (std::memory_order_relaxed),
                        inPeaks[1].load (std::memory_order_relaxed) };
    float outPeak[2] = { outPeaks[0].load (std::memory_order_relaxed),
                         outPeaks[1].load (std::memory_order_relaxed) };

    if (!(baseDelayRate == block.sampleRate))
    {
        baseDelay.forget();
        baseDelayRate = block.sampleRate;
    }
    if (left != nullptr && numSamples > 0)
    {
        for (int c = 0; c < numUsed; ++c)
            channelState[static_cast<std::size_t> (c)].line.wrote (write, numSamples);
    }

    if (left != nullptr)
    {
        if (stereo)
            renderSamples<true> (outputs, numSamples, store, block, inPeak, outPeak);
        else
            renderSamples<false> (outputs, numSamples, store, block, inPeak, outPeak);
    }

    for (const auto i : kRamped)
        smooth[i] = store[i].load (std::memory_order_relaxed);

    for (int c = 0; c < 2; ++c)
    {
        inPeaks[c].store (zt::decayedPeak (inPeak[c], kMeterDecay), std::memory_order_relaxed);
        outPeaks[c].store (zt::decayedPeak (outPeak[c], kMeterDecay), std::memory_order_relaxed);
    }
}
} // namespace lagwell
