#include "lagwell/DelayEngine.h"

#include "frame/Arctangent.h"
#include "frame/Hermite.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// The fast paths of this file: when each is taken, and the plain path it falls back to. Both give the same
// bits, sample for sample; the golden renders and DelayEngineBlockSize.GivesTheBitsOfOneSampleBlocks hold
// them to it.
//
// - prepareHeld, a stretch shares the smoothed values: while the block's ramps hold; else prepareSamples on
//   every sample.
// - prepareHeld, the block's first sample joins the rest in the modulation: when its controls are the same
//   to the bit; else modulate for the first sample, then for the rest.
// - prepareSamples, one base delay for the run: without a glide and with a finite "time"; else baseDelay
//   and advanceSmoothing on every sample.
// - headOffsets, four offsets at a time: always, then lineOffset on every sample when "time" is locked or an
//   offset lies beyond the line.
// - crossFadeWeights, the triangle by its formula four at a time: whole fours; else the table. Skipped where
//   the modulation wrote the weights with the heads (ModulationSection::run says so).
// - readStretch and feedStretch, every read of a run before its writes: when clearReads finds a run of four
//   or more whose reads lie behind its writes; else interleaveStretch, read, filter and write sample by
//   sample.
// - readFour, four reads taking one load each: when all four lie inside the line; else fourAround, wrapping.
//   Where the four lie one sample apart, each point of the interpolation is one load instead.
// - feedStretch, filters unchecked: when every stored value is finite; else the run again from the same
//   states through filterSample<checked>.
// - feedStretch and mixStretch, four samples at a time: whole fours; else the one-float forms.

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

/** Beats per second per beat per minute, in single precision. */
constexpr float kBeatsPerSecondPerBpm = 0.01666666567f;

/** Tempos below this many beats per second are no usable tempo. */
constexpr float kSlowestBeatsPerSecond = 0.001f;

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

using zt::anyLane;
using zt::Float4;
using zt::Int4;

/** The Hermite reads of four successive samples, the first at write position `at`, each `offsets[k]` behind
    its own write position: in every lane the steps of the one-sample read. */
inline Float4 readFour (const float* line, std::int64_t at, const float* offsets) noexcept
{
    Float4 o;
    std::memcpy (&o, offsets, sizeof (o));
    // Offsets lie within the line's length, well inside what 32 bits hold.
    const Int4 whole = __builtin_convertvector(o, Int4);
    const Float4 x = __builtin_convertvector(whole, Float4) - o + 1.0f;

    // Positions fit 32 bits; when all four reads lie inside the line, each takes its four samples in one
    // load.
    const Int4 positions = (static_cast<std::int32_t> (at) + Int4 { 0, 1, 2, 3 } - whole) &
                           static_cast<std::int32_t> (DelayEngine::kLineMask);
    Float4 r0, r1, r2, r3;
    const Int4 inside =
        (positions >= 1) & (positions <= static_cast<std::int32_t> (DelayEngine::kLineLength - 3));
    if (zt::allLanes (inside)) [[likely]]
    {
        // Four reads one sample apart, as a delay that holds still or moves slowly gives them: each point of
        // the interpolation is one load, lane k the sample around position k.
        if (zt::allLanes (positions == positions[0] + Int4 { 0, 1, 2, 3 }))
        {
            const float* const p = line + positions[0];
            return zt::hermite (zt::loadFour (p - 1), zt::loadFour (p), zt::loadFour (p + 1),
                                zt::loadFour (p + 2), x);
        }
        std::memcpy (&r0, line + positions[0] - 1, sizeof (r0));
        std::memcpy (&r1, line + positions[1] - 1, sizeof (r1));
        std::memcpy (&r2, line + positions[2] - 1, sizeof (r2));
        std::memcpy (&r3, line + positions[3] - 1, sizeof (r3));
    }
    else
    {
        r0 = zt::fourAround<DelayEngine::kLineLength> (line, positions[0]);
        r1 = zt::fourAround<DelayEngine::kLineLength> (line, positions[1]);
        r2 = zt::fourAround<DelayEngine::kLineLength> (line, positions[2]);
        r3 = zt::fourAround<DelayEngine::kLineLength> (line, positions[3]);
    }
    return zt::hermiteOfFour (r0, r1, r2, r3, x);
}
/** Whether two sets of controls would move the modulation alike: every value the same to the bit. */
bool sameControls (const ModulationControls& a, const ModulationControls& b) noexcept
{
    const auto same = [] (float x, float y)
    { return std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y); };
    return same (a.speed, b.speed) && same (a.depth, b.depth) && same (a.phase, b.phase) &&
           same (a.envelope, b.envelope) && a.tempoLock == b.tempoLock && a.twoHeads == b.twoHeads &&
           a.stereo == b.stereo &&
           std::bit_cast<std::uint64_t> (a.sampleRate) == std::bit_cast<std::uint64_t> (b.sampleRate) &&
           same (a.beatsPerSecond, b.beatsPerSecond);
}

} // namespace

DelayEngine::DelayEngine (std::uint64_t seed)
    : modulator (Waveforms::shared(), seed)
    , lastStoredTime (std::numeric_limits<float>::quiet_NaN())
{
    smooth[kInGain] = 0.5f;
    smooth[kOutGain] = 0.5f;
}

void DelayEngine::populateRecordingsOnceWritten()
{
    for (auto& channel : channelState)
        channel.line.populateOnceWritten();
}

void DelayEngine::reset() noexcept
{
    // Only what was written since the last clear can be other than zero; pages never written stay untouched.
    for (auto& channel : channelState)
        channel.line.clear();
    filters = {};
    modulator.reset();
}

DelayEngine::BlockSettings DelayEngine::startBlock (Store store, int numSamples,
                                                    const zt::HostTime& host) noexcept
{
    const auto stored = [store] (ParameterIndex i) { return store[i].load (std::memory_order_relaxed); };

    BlockSettings block;
    block.sampleRate = zt::usableSampleRate (host.sampleRate);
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

    block.beatsPerSecond = beatsPerSecond (host.bpm);
    block.samplesPerBeat = static_cast<float> (fs / static_cast<double> (block.beatsPerSecond));
    block.timeLocked = smooth[kTimeTempoLock] >= 0.5f;
    block.dcCoefficient = 1.0 - 126.0 / fs;
    block.lowpass = FeedbackFilters::lowpassFor (static_cast<double> (smooth[kLowpassFreq]),
                                                 static_cast<double> (smooth[kResonance]), fs);
    block.highpass = FeedbackFilters::highpassFor (static_cast<double> (smooth[kHipassFreq]), fs);
    block.lowpassBypassed = smooth[kLowpassFreq] > 0.95f;
    return block;
}

inline float DelayEngine::lineOffset (float offset, const BlockSettings& block) noexcept
{
    if (block.timeLocked)
        offset = lockToBeat (offset, block.samplesPerBeat);
    if (std::abs (offset) < static_cast<float> (kLineLength)) [[likely]]
        return offset;
    return wrapOffset (offset);
}

float DelayEngine::wrapOffset (float offset) noexcept
{
    // Whole turns of the line read the same samples; an offset that is not finite reads 0 back.
    return std::isfinite (offset) ? std::fmod (offset, static_cast<float> (kLineLength)) : 0.0f;
}

std::int64_t DelayEngine::readPosition (float offset) const noexcept
{
    return (write - static_cast<std::int64_t> (offset)) & kLineMask;
}

float DelayEngine::readInterpolated (const float* line, std::int64_t at, float offset) noexcept
{
    const auto whole = static_cast<std::int64_t> (offset);
    const float x = static_cast<float> (whole) - offset + 1.0f;
    const auto p = (at - whole) & kLineMask;

    // One sample at a time: a read just behind the write position finds samples stored moments ago, which
    // a load of all four at once could not take straight from the stores.
    float y[4];
    if (p >= 1 && p + 2 < kLineLength) [[likely]]
    {
        for (int k = 0; k < 4; ++k)
            y[k] = line[p - 1 + k];
    }
    else
    {
        for (int k = 0; k < 4; ++k)
            y[k] = line[(p - 1 + k) & kLineMask];
    }
    return zt::hermite (y[0], y[1], y[2], y[3], x);
}

inline void DelayEngine::advanceSmoothing (Store store, bool addRamps) noexcept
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

ModulationControls DelayEngine::modulationControls (bool stereo, const BlockSettings& block) const noexcept
{
    ModulationControls controls;
    controls.speed = smooth[kModSpeed];
    controls.depth = smooth[kModDepth];
    controls.phase = smooth[kModPhase];
    controls.envelope = smooth[kEnvelopeMod];
    controls.tempoLock = smooth[kModTempoLock] >= 0.5f;
    controls.twoHeads = smooth[kTwoHead] > 0.5f;
    controls.stereo = stereo;
    controls.sampleRate = block.sampleRate;
    controls.beatsPerSecond = block.beatsPerSecond;
    return controls;
}

void DelayEngine::modulate (int from, int to, const ModulationControls& controls) noexcept
{
    auto& s = stretch;
    const ModulationOutputs out { { s.heads[0] + from, s.heads[1] + from },
                                  { s.heads[2] + from, s.heads[3] + from },
                                  { s.phases[0] + from, s.phases[1] + from },
                                  { s.phases[2] + from, s.phases[3] + from },
                                  s.envelope + from,
                                  { s.weights[0] + from, s.weights[1] + from },
                                  { s.weights[2] + from, s.weights[3] + from } };
    const bool weighted = modulator.run (s.x[0] + from, s.x[1] + from, to - from, controls, out);
    weightsModulated = weightsModulated && weighted;
}

template <bool stereo>
ModulationControls DelayEngine::prepareSamples (const float* left, const float* right, int from, int to,
                                                bool addRamps, bool modulated, Store store,
                                                const BlockSettings& block, float* inPeak) noexcept
{
    auto& s = stretch;

    // The smoothed values as they are now, held over the samples.
    const ModulationControls controls = modulationControls (stereo, block);
    const float inGain = inGainPower (smooth[kInGain], gainFor);
    const float outGain = outGainPower (smooth[kOutGain], gainFor);
    const float feedback =
        smooth[kFeedbackPolarity] < 0.5f ? -2.0f * smooth[kFeedback] : 2.0f * smooth[kFeedback];
    for (int j = from; j < to; ++j)
    {
        s.outGain[j] = outGain;
        s.feedback[j] = feedback;
        s.wet[j] = smooth[kWetDry];
    }

    // The gained inputs and their peaks, four samples at a time.
    Float4 peaksLeft = Float4 {} + inPeak[0];
    Float4 peaksRight = Float4 {} + inPeak[1];
    int j = from;
    for (; j + 4 <= to; j += 4)
    {
        Float4 xL = zt::loadFour (left + j) * inGain;
        Float4 xR = stereo ? zt::loadFour (right + j) * inGain : xL;
        zt::storeFour (s.x[0] + j, xL);
        zt::storeFour (s.x[1] + j, xR);
        peaksLeft = zt::raisedPeaks (peaksLeft, xL);
        peaksRight = zt::raisedPeaks (peaksRight, xR);
    }
    inPeak[0] = zt::peakOf (inPeak[0], peaksLeft);
    inPeak[1] = zt::peakOf (inPeak[1], peaksRight);
    for (; j < to; ++j)
    {
        const float xL = left[j] * inGain;
        const float xR = stereo ? right[j] * inGain : xL;
        s.x[0][j] = xL;
        s.x[1][j] = xR;
        inPeak[0] = std::max (inPeak[0], std::abs (xL));
        inPeak[1] = std::max (inPeak[1], std::abs (xR));
    }
    if (modulated)
        modulate (from, to, controls);

    // The base delay; without a glide, "time" stays as it is unless the stored value turns out not to be a
    // number: adding a step of +0 keeps a finite value other than -0, and the glide's end test then holds.
    const auto baseFor = [fs = block.sampleRate] (float time) { return baseDelayFor (time, fs); };
    j = from;
    const float time = smooth[kTime];
    if (!addRamps && std::bit_cast<std::uint32_t> (increments[kTime]) == 0 && std::isfinite (time) &&
        std::bit_cast<std::uint32_t> (time) != 0x80000000u)
    {
        // One look at the store serves the run: looks on every sample may all see what one sees.
        if (!std::isnan (store[kTime].load (std::memory_order_relaxed)))
        {
            std::fill (s.base + from, s.base + to, baseDelay (time, baseFor));
            j = to;
        }
    }
    for (; j < to; ++j)
    {
        s.base[j] = baseDelay (smooth[kTime], baseFor);
        advanceSmoothing (store, addRamps);
    }
    return controls;
}

template <bool stereo>
ModulationControls DelayEngine::prepareHeld (const float* left, const float* right, int first, int count,
                                             Store store, const BlockSettings& block, float* inPeak) noexcept
{
    // Only the block's first sample may still add a step of +0 to the smoothed values.
    if (first != 0 || count == 1)
        return prepareSamples<stereo> (left, right, 0, count, first == 0, true, store, block, inPeak);

    // The modulation takes the block's first sample with the rest when its controls come out the same.
    const ModulationControls atFirst =
        prepareSamples<stereo> (left, right, 0, 1, true, false, store, block, inPeak);
    const ModulationControls controls =
        prepareSamples<stereo> (left, right, 1, count, false, false, store, block, inPeak);
    if (sameControls (atFirst, controls))
    {
        modulate (0, count, controls);
    }
    else
    {
        modulate (0, 1, atFirst);
        modulate (1, count, controls);
    }
    return controls;
}

template <bool stereo>
void DelayEngine::headOffsets (int count, bool twoHeads, const BlockSettings& block) noexcept
{
    constexpr int numUsed = stereo ? 2 : 1;
    constexpr auto kLine = static_cast<float> (kLineLength);
    auto& s = stretch;
    for (int c = 0; c < numUsed; ++c)
        for (int head = 0; head < (twoHeads ? 2 : 1); ++head)
        {
            const int h = 2 * head + c;
            float* const offsets = s.offsets[h];
            Int4 beyond {};
            const int fours = count & ~3;
            for (int j = 0; j < fours; j += 4)
            {
                const Float4 base = zt::loadFour (s.base + j);
                const Float4 a = base + zt::loadFour (s.heads[h] + j) * base;
                const Float4 offset = a + 2.0f - a * zt::loadFour (s.envelope + j);
                zt::storeFour (offsets + j, offset);
                const Int4 magnitude = std::bit_cast<Int4> (offset) & 0x7fffffff;
                beyond |= !(std::bit_cast<Float4> (magnitude) < kLine);
            }
            for (int j = fours; j < count; ++j)
            {
                const float a = s.base[j] + s.heads[h][j] * s.base[j];
                offsets[j] = a + 2.0f - a * s.envelope[j];
                beyond[0] |= std::abs (offsets[j]) < kLine ? 0 : -1;
            }
            if (block.timeLocked || zt::anyLane (beyond)) [[unlikely]]
                for (int j = 0; j < count; ++j)
                    offsets[j] = lineOffset (offsets[j], block);
            if (twoHeads && !weightsModulated)
                crossFadeWeights (s.phases[h], s.weights[h], count);
        }
}

template <bool stereo>
void DelayEngine::prepareStretch (const float* const* inputs, int first, int count, Store store,
                                  const BlockSettings& block, float* inPeak) noexcept
{
    const float* const left = inputs[0] + first;
    const float* const right = inputs[stereo ? 1 : 0] + first;

    // While the ramps move, the smoothed values move on every sample; while they hold, the whole stretch
    // shares them.
    weightsModulated = true;
    ModulationControls controls;
    if (block.rampsMove)
        for (int j = 0; j < count; ++j)
            controls = prepareSamples<stereo> (left, right, j, j + 1, true, true, store, block, inPeak);
    else
        controls = prepareHeld<stereo> (left, right, first, count, store, block, inPeak);

    headOffsets<stereo> (count, controls.twoHeads, block);
}

void DelayEngine::crossFadeWeights (const float* phases, float* weights, int count) const noexcept
{
    // The triangle's entries four at a time, worked out rather than looked up: the entry `tableIndex` picks,
    // with the table's own formula. A phase outside the table reads entry 0.
    const int fours = count & ~3;
    for (int j = 0; j < fours; j += 4)
    {
        Float4 phase;
        std::memcpy (&phase, phases + j, sizeof (phase));
        const Int4 inside = (phase >= 0.0f) & (phase < static_cast<float> (Waveforms::kLength));
        const Int4 entry =
            __builtin_convertvector(phase, Int4) & static_cast<std::int32_t> (Waveforms::kMask) & inside;
        const Float4 weight = 1.0f + Waveforms::triangleEntry (__builtin_convertvector(entry, Float4));
        std::memcpy (weights + j, &weight, sizeof (weight));
    }
    for (int j = fours; j < count; ++j)
        weights[j] = 1.0f + Waveforms::triangleEntry (static_cast<float> (tableIndex (phases[j])));
}

int DelayEngine::clearReads (int from, int count, int numUsed, bool twoHeads) const noexcept
{
    // Sample r of a run reads from one sample before its position to two after, and the run wrote the r
    // samples 1 to r behind its write position; the first sample of a run reads nothing the run wrote. An
    // offset that is not a number counts as reaching.
    static constexpr auto kNearest = []
    {
        std::array<float, kStretch> nearest {};
        nearest[0] = -std::numeric_limits<float>::infinity();
        for (int r = 1; r < kStretch; ++r)
            nearest[static_cast<std::size_t> (r)] = static_cast<float> (r + 3);
        return nearest;
    }();
    const auto used = [numUsed, twoHeads] (int h) { return (h & 1) < numUsed && (h < 2 || twoHeads); };
    const int length = count - from;
    int r = 0;
    for (; r + 4 <= length; r += 4)
    {
        Float4 nearest;
        std::memcpy (&nearest, kNearest.data() + r, sizeof (nearest));
        Int4 reach {};
        for (int h = 0; h < 4; ++h)
            if (used (h))
            {
                Float4 o;
                std::memcpy (&o, stretch.offsets[h] + from + r, sizeof (o));
                reach |= !(o >= nearest);
            }
        if (anyLane (reach)) [[unlikely]]
            for (int k = 0; k < 4; ++k)
                if (reach[k] != 0)
                    return std::max (1, r + k);
    }
    for (; r < length; ++r)
        for (int h = 0; h < 4; ++h)
            if (used (h) && !(stretch.offsets[h][from + r] >= kNearest[static_cast<std::size_t> (r)]))
                return std::max (1, r);
    return length;
}

template <bool stereo>
void DelayEngine::readStretch (int from, int to, bool twoHeads) noexcept
{
    constexpr int numUsed = stereo ? 2 : 1;
    auto& s = stretch;
    for (int c = 0; c < numUsed; ++c)
    {
        const float* const line = channelState[static_cast<std::size_t> (c)].line.data();
        const float* const first = s.offsets[c];
        const float* const second = s.offsets[2 + c];
        float* const out = s.delayed[c];
        int j = from;
        if (twoHeads)
        {
            for (; j + 4 <= to; j += 4)
            {
                const auto at = (stretchWrite + j) & kLineMask;
                Float4 w1, w2;
                std::memcpy (&w1, s.weights[c] + j, sizeof (w1));
                std::memcpy (&w2, s.weights[2 + c] + j, sizeof (w2));
                const Float4 y =
                    0.5f * (readFour (line, at, first + j) * w1 + readFour (line, at, second + j) * w2);
                std::memcpy (out + j, &y, sizeof (y));
            }
            for (; j < to; ++j)
            {
                const auto at = (stretchWrite + j) & kLineMask;
                out[j] = 0.5f * (readInterpolated (line, at, first[j]) * s.weights[c][j] +
                                 readInterpolated (line, at, second[j]) * s.weights[2 + c][j]);
            }
        }
        else
        {
            for (; j + 4 <= to; j += 4)
            {
                const Float4 y = readFour (line, (stretchWrite + j) & kLineMask, first + j);
                std::memcpy (out + j, &y, sizeof (y));
            }
            for (; j < to; ++j)
                out[j] = readInterpolated (line, (stretchWrite + j) & kLineMask, first[j]);
        }
    }
}

template <bool stereo>
inline void DelayEngine::filterInput (int j) noexcept
{
    constexpr int right = stereo ? 1 : 0;
    auto& s = stretch;
    const float feedback = s.feedback[j];
    s.filterIn[j] = Double2 { static_cast<double> (feedback * s.delayed[0][j] + s.x[0][j]),
                              static_cast<double> (feedback * s.delayed[right][j] + s.x[right][j]) };
}

template <bool stereo>
void DelayEngine::filterInputs (int from, int to) noexcept
{
    // Four samples at a time, each lane the one-sample form's float steps.
    constexpr int right = stereo ? 1 : 0;
    auto& s = stretch;
    int j = from;
    for (; j + 4 <= to; j += 4)
    {
        const Float4 feedback = zt::loadFour (s.feedback + j);
        const Float4 left = feedback * zt::loadFour (s.delayed[0] + j) + zt::loadFour (s.x[0] + j);
        const Float4 other = feedback * zt::loadFour (s.delayed[right] + j) + zt::loadFour (s.x[right] + j);
        for (int k = 0; k < 4; ++k)
            s.filterIn[j + k] = Double2 { static_cast<double> (left[k]), static_cast<double> (other[k]) };
    }
    for (; j < to; ++j)
        filterInput<stereo> (j);
}

template <bool stereo, bool checked>
inline void DelayEngine::filterSample (FeedbackFilters& f, int j, const BlockSettings& block) noexcept
{
    // In mono the right lane runs along on the left's values and keeps its state as it was.
    [[maybe_unused]] FeedbackFilters before;
    if constexpr (!stereo)
        before = f;

    auto& s = stretch;
    const float feedback = s.feedback[j];
    const Double2 in = s.filterIn[j];
    const Double2 low = f.lowpass.process (in, block.lowpass);
    Double2 v = f.highpass.process (block.lowpassBypassed ? in : low, block.highpass);
    if (feedback > 1.0f)
        v = f.dcBlocker.process (v, block.dcCoefficient);

    float stored[2] { static_cast<float> (v[0]), static_cast<float> (v[1]) };

    // A filter state that is not finite would never recover, and a line sample that is not finite would
    // return with every pass of the feedback: both start again from silence.
    if constexpr (checked)
        for (int c = 0; c < 2; ++c)
            if (!std::isfinite (stored[c])) [[unlikely]]
            {
                f.lowpass.clear (c);
                f.highpass.clear (c);
                f.dcBlocker.clear (c);
                stored[c] = 0.0f;
            }
    s.stored[0][j] = stored[0];
    s.stored[1][j] = stored[1];

    if constexpr (!stereo)
    {
        f.lowpass.restore (1, before.lowpass);
        f.highpass.restore (1, before.highpass);
        f.dcBlocker.restore (1, before.dcBlocker);
    }
}

bool DelayEngine::storedFinite (int from, int to) const noexcept
{
    // Both lanes are filtered, so both are looked at: an infinite or NaN value has every exponent bit set.
    Int4 exponents {};
    int j = from;
    for (; j + 4 <= to; j += 4)
        for (int c = 0; c < 2; ++c)
        {
            Int4 v;
            std::memcpy (&v, stretch.stored[c] + j, sizeof (v));
            exponents |= (v & 0x7f800000) == 0x7f800000;
        }
    bool finite = !anyLane (exponents);
    for (; j < to; ++j)
        finite = finite && std::isfinite (stretch.stored[0][j]) && std::isfinite (stretch.stored[1][j]);
    return finite;
}

template <bool stereo>
void DelayEngine::feedStretch (int from, int to, const BlockSettings& block) noexcept
{
    constexpr int numUsed = stereo ? 2 : 1;
    // The filters run without looking at what they give; only if something was not finite is the run made
    // again, from the same states, with every sample looked at.
    filterInputs<stereo> (from, to);
    FeedbackFilters f = filters;
    for (int j = from; j < to; ++j)
        filterSample<stereo, false> (f, j, block);
    if (!storedFinite (from, to)) [[unlikely]]
    {
        f = filters;
        for (int j = from; j < to; ++j)
            filterSample<stereo, true> (f, j, block);
    }
    filters = f;

    for (int c = 0; c < numUsed; ++c)
    {
        float* const line = channelState[static_cast<std::size_t> (c)].line.data();
        const float* const stored = stretch.stored[c];
        int j = from;
        for (; j + 4 <= to; j += 4)
        {
            Float4 v;
            std::memcpy (&v, stored + j, sizeof (v));
            const Float4 y = zt::arctangent (v) + zt::kRecordOffset;
            const auto at = (stretchWrite + j) & kLineMask;
            if (at + 4 <= kLineLength) [[likely]]
                std::memcpy (line + at, &y, sizeof (y));
            else
                for (int k = 0; k < 4; ++k)
                    line[(at + k) & kLineMask] = y[k];
        }
        for (; j < to; ++j)
            line[(stretchWrite + j) & kLineMask] = zt::arctangent (stored[j]) + zt::kRecordOffset;
    }
}

template <bool stereo>
void DelayEngine::interleaveStretch (int from, int to, bool twoHeads, const BlockSettings& block) noexcept
{
    constexpr int numUsed = stereo ? 2 : 1;
    auto& s = stretch;
    for (int j = from; j < to; ++j)
    {
        const auto at = (stretchWrite + j) & kLineMask;
        for (int c = 0; c < numUsed; ++c)
        {
            const float* const line = channelState[static_cast<std::size_t> (c)].line.data();
            s.delayed[c][j] = readInterpolated (line, at, s.offsets[c][j]);
            if (twoHeads)
            {
                const float second = readInterpolated (line, at, s.offsets[2 + c][j]);
                s.delayed[c][j] = 0.5f * (s.delayed[c][j] * s.weights[c][j] + second * s.weights[2 + c][j]);
            }
        }
        filterInput<stereo> (j);
        filterSample<stereo, true> (filters, j, block);
        for (int c = 0; c < numUsed; ++c)
            channelState[static_cast<std::size_t> (c)].line[at] =
                zt::arctangent (s.stored[c][j]) + zt::kRecordOffset;
    }
}

template <bool stereo>
void DelayEngine::loopStretch (int count) noexcept
{
    constexpr int numUsed = stereo ? 2 : 1;
    for (int j = 0; j < count; ++j)
    {
        const auto at = (stretchWrite + j) & kLineMask;
        const auto from = (at - static_cast<std::int64_t> (stretch.offsets[0][j])) & kLineMask;
        for (int c = 0; c < numUsed; ++c)
        {
            auto& line = channelState[static_cast<std::size_t> (c)].line;
            stretch.delayed[c][j] = line[from];
            line[at] = stretch.delayed[c][j];
        }
    }
}

void DelayEngine::mixStretch (float* const* outputs, int first, int count, int numUsed,
                              float* outPeak) noexcept
{
    const auto& s = stretch;
    const int fours = count & ~3;
    for (int c = 0; c < numUsed; ++c)
    {
        float* const out = outputs[c] + first;
        Float4 peaks = Float4 {} + outPeak[c];
        for (int j = 0; j < fours; j += 4)
        {
            Float4 gain, wet, x, delayed;
            std::memcpy (&gain, s.outGain + j, sizeof (gain));
            std::memcpy (&wet, s.wet + j, sizeof (wet));
            std::memcpy (&x, s.x[c] + j, sizeof (x));
            std::memcpy (&delayed, s.delayed[c] + j, sizeof (delayed));
            const Float4 y = gain * ((1.0f - wet) * x + wet * delayed);
            std::memcpy (out + j, &y, sizeof (y));
            peaks = zt::raisedPeaks (peaks, y);
        }
        float peak = zt::peakOf (outPeak[c], peaks);
        for (int j = fours; j < count; ++j)
        {
            const float y = s.outGain[j] * ((1.0f - s.wet[j]) * s.x[c][j] + s.wet[j] * s.delayed[c][j]);
            peak = std::max (peak, std::abs (y));
            out[j] = y;
        }
        outPeak[c] = peak;
    }
}

template <bool stereo>
void DelayEngine::renderSamples (float* const* outputs, int numSamples, Store store,
                                 const BlockSettings& block, float* inPeak, float* outPeak) noexcept
{
    constexpr int numUsed = stereo ? 2 : 1;
    const bool twoHeads = smooth[kTwoHead] > 0.5f;
    const bool frozen = smooth[kFreeze] >= 0.5f;
    for (int first = 0; first < numSamples; first += kStretch)
    {
        const int count = std::min (kStretch, numSamples - first);
        stretchWrite = write;
        prepareStretch<stereo> (outputs, first, count, store, block, inPeak);

        if (frozen)
        {
            loopStretch<stereo> (count);
        }
        else
        {
            // Runs whose reads all lie behind what they write take every read first; a run cut short by a
            // read that reaches what it wrote goes sample by sample.
            for (int from = 0; from < count;)
            {
                const int to = from + clearReads (from, count, numUsed, twoHeads);
                if (to - from >= 4)
                {
                    readStretch<stereo> (from, to, twoHeads);
                    feedStretch<stereo> (from, to, block);
                }
                else
                {
                    interleaveStretch<stereo> (from, to, twoHeads, block);
                }
                from = to;
            }
        }

        mixStretch (outputs, first, count, numUsed, outPeak);

        write = (write + count) & kLineMask;
    }
}

void DelayEngine::process (const zt::AudioBlock& io, Store store, const zt::HostTime& host) noexcept
{
    const int numSamples = io.numSamples;
    const BlockSettings block = startBlock (store, numSamples, host);

    float* const left = io.channels != nullptr && io.numInputs > 0 ? io.channels[0] : nullptr;
    const bool stereo = left != nullptr && io.numInputs == 2;
    float* const outputs[2] = { left, stereo ? io.channels[1] : nullptr };
    const int numUsed = stereo ? 2 : 1;

    BlockPeaks peaks = blockPeaks();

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
            renderSamples<true> (outputs, numSamples, store, block, peaks.in, peaks.out);
        else
            renderSamples<false> (outputs, numSamples, store, block, peaks.in, peaks.out);
    }

    for (const auto i : kRamped)
        smooth[i] = store[i].load (std::memory_order_relaxed);

    storePeaks (peaks);
}
} // namespace lagwell
