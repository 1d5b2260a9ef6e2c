#include "tamblor/FlipEngine.h"

#include "frame/Lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// The fast path of this file: four samples at once in lanes, when the block's ramps hold, tempo lock stays as
// it was, no segment starts within the four and no read or write wraps or reaches what the four write; else
// sample by sample. Both give the same bits; the golden renders and FlipEngine.OutputDoesNotDependOnBlockSize
// hold them to it. A block whose reads may reach further back than what was played since the rings were
// silent runs in a build of its own, which takes silence for such a read instead of reading the ring there
// (four at once only where each head's four reads lie all on one side); every other block runs the plain
// build. The golden renders, each starting on fresh rings and one resetting them, hold that build to the same
// bits.

namespace tamblor
{
namespace
{
/** Half of the ring less the margin: what one segment and the crossfade after it may read back together. */
constexpr float kHalfReach = static_cast<float> ((FlipEngine::kRingLength - FlipEngine::kReachMargin) / 2);

/** Lag of the oldest sample the ring still holds; one more would read the sample just written. */
constexpr std::int64_t kMaxLag = FlipEngine::kRingLength - 1;

constexpr float kNotCached = std::numeric_limits<float>::quiet_NaN();

/** The largest magnitude recorded: the output gain (up to 10) and the crossfade sum (two terms) leave it
    below the largest float. */
constexpr float kLoudestRecorded = std::numeric_limits<float>::max() / 100.0f;

/** What a sample puts into a ring: silence for one that is not finite, which could not come back from the
    ring for 2^21 samples; kept within kLoudestRecorded, one played back at the largest output gain stays
    finite. */
float recordable (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -kLoudestRecorded, kLoudestRecorded) : 0.0f;
}

/** The same for four samples, each as on its own. */
zt::Float4 recordable (zt::Float4 x) noexcept
{
    const zt::Int4 finite = (std::bit_cast<zt::Int4> (x) & 0x7fffffff) < 0x7f800000;
#if defined(__SSE2__)
    // The larger of x and the floor, then the smaller of that and the ceiling: where they are equal either is
    // the same float, and a lane that is not a number is zeroed below whatever they give.
    const __m128 low = _mm_max_ps (std::bit_cast<__m128> (x), _mm_set1_ps (-kLoudestRecorded));
    const auto clamped = std::bit_cast<zt::Float4> (_mm_min_ps (low, _mm_set1_ps (kLoudestRecorded)));
#else
    const zt::Float4 low = x < -kLoudestRecorded ? zt::Float4 {} - kLoudestRecorded : x;
    const zt::Float4 clamped = kLoudestRecorded < low ? zt::Float4 {} + kLoudestRecorded : low;
#endif
    return std::bit_cast<zt::Float4> (std::bit_cast<zt::Int4> (clamped) & finite);
}

/** Samples per beat, or 0 when the host gave no usable tempo, in which case tempo lock keeps the unlocked
    length (no tempo, a tempo that is not finite and positive, or a beat that overflows or vanishes). */
float beatLength (std::optional<double> bpm, double sampleRate) noexcept
{
    if (!bpm.has_value() || !(*bpm > 0.0))
        return 0.0f;

    const float beat = static_cast<float> (60.0 * sampleRate) * static_cast<float> (1.0 / *bpm);
    return std::isfinite (beat) && beat > 0.0f ? beat : 0.0f;
}
} // namespace

FlipEngine::FlipEngine()
    : leftRing (kRingLength)
    , rightRing (kRingLength)
{
}

void FlipEngine::populateRecordingsOnceWritten()
{
    leftRing.populateOnceWritten();
    rightRing.populateOnceWritten();
}

void FlipEngine::reset() noexcept
{
    leftRing.clear();
    rightRing.clear();
    heads.recorded = 0;
}

float FlipEngine::segmentLength (float t, float o, bool locked, float beat, double sampleRate) noexcept
{
    auto length = static_cast<float> (std::pow (10.0, 2.0 * static_cast<double> (t) - 1.0) * sampleRate);

    // Halving or doubling only ends for a finite positive beat and length.
    if (locked && beat > 0.0f && length > 0.0f && length <= std::numeric_limits<float>::max())
    {
        float beats = beat;
        if (beats > length)
        {
            while (beats > length)
                beats *= 0.5f;
        }
        else
        {
            while (beats < length)
                beats *= 2.0f;
        }

        if (static_cast<double> (beats) < 0.05 * sampleRate)
            beats = static_cast<float> (0.05 * sampleRate);
        if (static_cast<double> (beats) > 20.0 * sampleRate)
            beats = static_cast<float> (20.0 * sampleRate);
        length = beats;
    }

    // By its last sample a segment of length L reads 2 (L + 1) behind the write index, and while it fades
    // out it reads up to 2 o L further; a crossfade longer than a segment ends at the next flip, so o counts
    // at most once. Limiting 2 (1 + o) (L + 1) to the ring less the margin keeps both reads on recorded
    // input. A NaN length takes the limit as well, so the segment counter always reaches it.
    const float reachOverlap = o < 1.0f ? std::max (o, 0.0f) : 1.0f;
    const float maxLength = kHalfReach / (1.0f + reachOverlap) - 1.0f;
    return length <= maxLength ? length : maxLength;
}

inline float FlipEngine::nextSample (float* ring, const Heads& h, float in, float inGain, float outGain,
                                     float& inPeak, float& outPeak, bool newRecorded,
                                     bool oldRecorded) noexcept
{
    const float x = in * inGain;
    inPeak = std::max (inPeak, std::abs (x));
    ring[h.writeIndex] = recordable (x);
    const float newer = newRecorded ? ring[h.newIndex] : 0.0f;
    const float older = oldRecorded ? ring[h.oldIndex] : 0.0f;

    // The fading-out term and the sum are taken in double precision.
    const float fadingIn = newer * h.fade * outGain;
    const auto y = static_cast<float> (static_cast<double> (fadingIn) + (1.0 - static_cast<double> (h.fade)) *
                                                                            static_cast<double> (older) *
                                                                            static_cast<double> (outGain));
    outPeak = std::max (outPeak, std::abs (y));
    return y;
}

inline void FlipEngine::advance (Heads& h, float length, float fadeStep) noexcept
{
    const float keptFade = std::min (h.fade + fadeStep, 1.0f);

    // The length limit keeps steady segments clear of the ring's end; when the settings change mid-segment,
    // the segment still fading out could reach past it, so the next one starts early instead.
    const bool fadingOutWouldWrap = keptFade < 1.0f && h.oldLag + 2 > kMaxLag;

    if (static_cast<float> (h.counter) >= length || fadingOutWouldWrap)
    {
        h.oldIndex = h.newIndex - 1;
        h.newIndex = h.writeIndex;
        h.counter = 0;
        h.oldLag = h.newLag + 2;
        h.newLag = 1;
        h.fade = std::min (fadeStep, 1.0f);
    }
    else
    {
        --h.newIndex;
        --h.oldIndex;
        ++h.counter;
        h.newLag += 2;
        h.oldLag += 2;
        h.fade = keptFade;
    }

    h.newIndex &= kRingMask;
    h.oldIndex &= kRingMask;
    h.writeIndex = (h.writeIndex + 1) & kRingMask;
}

FlipTargets FlipEngine::targetsIn (Store store) noexcept
{
    const auto stored = [store] (ParameterIndex index)
    { return store[index].load (std::memory_order_relaxed); };
    return { stored (kFlipTime), stored (kOverlap), stored (kInGain), stored (kOutGain) };
}

void FlipEngine::process (const zt::AudioBlock& io, Store store, const zt::HostTime& host) noexcept
{
    const FlipTargets targets = targetsIn (store);
    BlockPeaks peaks = blockPeaks();
    // Until the reads of a block all lie within what was played since the rings were silent, a head that
    // reaches further back reads silence without touching the ring: lags grow by at most 2 a sample, what is
    // recorded by 1.
    if (io.numSamples > 0)
    {
        if (std::max (heads.newLag, heads.oldLag) + io.numSamples > heads.recorded) [[unlikely]]
            render<true> (io, store, host, targets, peaks);
        else
            render<false> (io, store, host, targets, peaks);
    }
    previous = targets;
    storePeaks (peaks);
}

template <bool young>
void FlipEngine::render (const zt::AudioBlock& io, Store store, const zt::HostTime& host,
                         const FlipTargets& targets, BlockPeaks& peaks) noexcept
{
    const std::atomic<float>& tempoLock = store[kTempoLock];
    const int numSamples = io.numSamples;
    const double sr = zt::usableSampleRate (host.sampleRate);
    const float beat = beatLength (host.bpm, sr);

    float* const left = io.channels != nullptr && io.numInputs > 0 ? io.channels[0] : nullptr;
    float* const right = io.channels != nullptr && io.numInputs > 1 ? io.channels[1] : nullptr;

    float* const inPeak = peaks.in;
    float* const outPeak = peaks.out;

    if (numSamples > 0)
    {
        // A ramp never sets out from a value that is not finite, or its whole block would be NaN: after a
        // block of such targets the engine may not play again until the host has set valid ones (while the
        // host bypasses it, say), and then it starts at them.
        FlipTargets ramp = previous;
        for (auto field :
             { &FlipTargets::flipTime, &FlipTargets::overlap, &FlipTargets::inGain, &FlipTargets::outGain })
            if (!std::isfinite (ramp.*field))
                ramp.*field = targets.*field;
        const auto n = static_cast<float> (numSamples);
        const float flipTimeStep = (targets.flipTime - ramp.flipTime) / n;
        const float overlapStep = (targets.overlap - ramp.overlap) / n;
        const float inGainStep = (targets.inGain - ramp.inGain) / n;
        const float outGainStep = (targets.outGain - ramp.outGain) / n;

        // The powers of ten are recomputed only when their inputs move; a NaN input never matches.
        float cachedInGain = kNotCached;
        float cachedOutGain = kNotCached;
        float cachedFlipTime = kNotCached;
        float cachedOverlap = kNotCached;
        bool cachedLocked = false;
        float inGain = 1.0f;
        float outGain = 1.0f;
        float length = 0.0f;
        float fadeStep = 1.0f;

        // The heads and the peaks live in locals for the block, so they stay in registers.
        Heads h = heads;
        const std::int64_t firstWrite = h.writeIndex;
        float inPeakLeft = inPeak[0], inPeakRight = inPeak[1];
        float outPeakLeft = outPeak[0], outPeakRight = outPeak[1];
        float* const leftRecording = leftRing.data();
        float* const rightRecording = rightRing.data();
        // With every step exactly 0 the ramps hold still (adding 0 leaves a value as it was, or turns -0 into
        // +0, which compares and computes alike), so after the first sample only tempo lock can move.
        const bool held =
            flipTimeStep == 0.0f && overlapStep == 0.0f && inGainStep == 0.0f && outGainStep == 0.0f;
        const std::int64_t recordedBefore = h.recorded;

        // One sample: the ramps, the cached powers and length, both channels, the heads.
        const auto oneSample = [&](int i) __attribute__ ((always_inline))
        {
            const bool moving = !held || i == 0;
            if (moving && ramp.inGain != cachedInGain)
            {
                cachedInGain = ramp.inGain;
                inGain = std::pow (10.0f, 2.0f * ramp.inGain - 1.0f);
            }
            if (moving && ramp.outGain != cachedOutGain)
            {
                cachedOutGain = ramp.outGain;
                outGain = std::pow (10.0f, 2.0f * ramp.outGain - 1.0f);
            }

            const bool locked = tempoLock.load (std::memory_order_relaxed) > 0.5f;
            if ((moving && (ramp.flipTime != cachedFlipTime || ramp.overlap != cachedOverlap)) ||
                locked != cachedLocked)
            {
                cachedFlipTime = ramp.flipTime;
                cachedOverlap = ramp.overlap;
                cachedLocked = locked;
                length = segmentLength (ramp.flipTime, ramp.overlap, locked, beat, sr);
                // A crossfade that is not a number switches at once, so the fade never turns NaN.
                const float crossfade = ramp.overlap * length;
                fadeStep = crossfade >= 1.0f ? 1.0f / crossfade : 1.0f;
            }

            // This sample is recorded before the heads read, so a lag up to what was recorded before it reads
            // a recorded sample.
            const std::int64_t recorded = recordedBefore + i;
            const bool newRecorded = !young || h.newLag <= recorded;
            const bool oldRecorded = !young || h.oldLag <= recorded;
            if (left != nullptr)
                left[i] = nextSample (leftRecording, h, left[i], inGain, outGain, inPeakLeft, outPeakLeft,
                                      newRecorded, oldRecorded);
            if (right != nullptr)
                right[i] = nextSample (rightRecording, h, right[i], inGain, outGain, inPeakRight,
                                       outPeakRight, newRecorded, oldRecorded);

            advance (h, length, fadeStep);

            ramp.flipTime += flipTimeStep;
            ramp.overlap += overlapStep;
            ramp.inGain += inGainStep;
            ramp.outGain += outGainStep;
        };

        // Four samples at once, as four calls of oneSample would give them, when the ramps hold, tempo lock
        // stays as it was, no segment starts and no read or write wraps or reaches what the four write.
        zt::Float4 inLeft = zt::Float4 {} + inPeakLeft, inRight = zt::Float4 {} + inPeakRight;
        zt::Float4 outLeft = zt::Float4 {} + outPeakLeft, outRight = zt::Float4 {} + outPeakRight;
        const auto fourSamples = [&] (int i)
        {
            // One look at tempo lock serves the four samples: four looks in a row may all see what one sees.
            if ((tempoLock.load (std::memory_order_relaxed) > 0.5f) != cachedLocked)
                return false;
            if (!(static_cast<float> (h.counter + 3) < length) || h.oldLag + 8 > kMaxLag)
                return false;
            const std::int64_t w = h.writeIndex;
            const auto clear = [w] (std::int64_t r) { return r >= 3 && (r < w || r - 3 > w + 3); };
            if (w + 3 > kRingMask || !clear (h.newIndex) || !clear (h.oldIndex))
                return false;

            // Each head reads four recorded samples or four of silence; else sample by sample.
            bool newRecorded = true;
            bool oldRecorded = true;
            if constexpr (young)
            {
                const std::int64_t recorded = recordedBefore + i;
                newRecorded = h.newLag + 3 <= recorded;
                oldRecorded = h.oldLag + 3 <= recorded;
                if ((!newRecorded && h.newLag <= recorded) || (!oldRecorded && h.oldLag <= recorded))
                    return false;
            }

            // The fades as the one-sample path moves them on. The step is positive, so a fade of 1 stays 1,
            // and while the sums stay below 1 the limit leaves each as it is.
            zt::Float4 fades = zt::Float4 {} + h.fade;
            float fade = h.fade;
            if (fade != 1.0f)
            {
                const float f1 = fade + fadeStep;
                const float f2 = f1 + fadeStep;
                const float f3 = f2 + fadeStep;
                const float f4 = f3 + fadeStep;
                if (f4 < 1.0f)
                {
                    fades = zt::Float4 { fade, f1, f2, f3 };
                    fade = f4;
                }
                else
                    for (int j = 0; j < 4; ++j)
                    {
                        fades[j] = fade;
                        fade = std::min (fade + fadeStep, 1.0f);
                    }
            }
            const zt::Double2 fadesOut[2] { 1.0 - zt::lowAsDoubles (fades), 1.0 - zt::highAsDoubles (fades) };
            const double gainOut = static_cast<double> (outGain);
            const bool steady = h.fade == 1.0f;

            const auto channel = [&] (float* samples, float* ring, zt::Float4& inLane, zt::Float4& outLane)
            {
                const zt::Float4 x = zt::loadFour (samples + i) * inGain;
                inLane = zt::raisedPeaks (inLane, x);
                zt::storeFour (ring + w, recordable (x));

                // The heads read backwards: the last of each four loaded is the first sample's.
                const zt::Float4 newer = newRecorded ? zt::loadFour (ring + h.newIndex - 3) : zt::Float4 {};
                const zt::Float4 older = oldRecorded ? zt::loadFour (ring + h.oldIndex - 3) : zt::Float4 {};
                const zt::Float4 fadingIn =
                    __builtin_shufflevector (newer, newer, 3, 2, 1, 0) * fades * outGain;
                const zt::Float4 olderInTurn = __builtin_shufflevector (older, older, 3, 2, 1, 0);
                zt::Float4 out;
                if (steady)
                {
                    // A fade of 1 fades out by +0: the fading-out term is 0 × older × gain, a zero (or NaN
                    // where that is one), and adding it to a float is exact, so single precision gives the
                    // sum's bits.
                    out = fadingIn + zt::Float4 {} * olderInTurn * outGain;
                    outLane = zt::raisedPeaks (outLane, out);
                    zt::storeFour (samples + i, out);
                    return;
                }
                const auto low = zt::lowAsDoubles;
                const auto high = zt::highAsDoubles;
                const zt::Double2 first = low (fadingIn) + fadesOut[0] * low (olderInTurn) * gainOut;
                const zt::Double2 second = high (fadingIn) + fadesOut[1] * high (olderInTurn) * gainOut;
                out = zt::roundedToFour (first, second);
                outLane = zt::raisedPeaks (outLane, out);
                zt::storeFour (samples + i, out);
            };
            if (left != nullptr)
                channel (left, leftRecording, inLeft, outLeft);
            if (right != nullptr)
                channel (right, rightRecording, inRight, outRight);

            h.writeIndex = (w + 4) & kRingMask;
            h.newIndex = (h.newIndex - 4) & kRingMask;
            h.oldIndex = (h.oldIndex - 4) & kRingMask;
            h.counter += 4;
            h.newLag += 8;
            h.oldLag += 8;
            h.fade = fade;
            return true;
        };

        int i = 0;
        if (!held)
            for (; i < numSamples; ++i)
                oneSample (i);
        else if (numSamples > 0)
            oneSample (i++);
        while (i < numSamples)
        {
            if (i + 4 <= numSamples && fourSamples (i))
                i += 4;
            else
                oneSample (i++);
        }
        // A count that cannot overflow: it would take 2^63 samples.
        h.recorded = recordedBefore + numSamples;
        inPeakLeft = zt::peakOf (inPeakLeft, inLeft);
        inPeakRight = zt::peakOf (inPeakRight, inRight);
        outPeakLeft = zt::peakOf (outPeakLeft, outLeft);
        outPeakRight = zt::peakOf (outPeakRight, outRight);
        heads = h;
        inPeak[0] = inPeakLeft;
        inPeak[1] = inPeakRight;
        outPeak[0] = outPeakLeft;
        outPeak[1] = outPeakRight;

        if (left != nullptr)
            leftRing.wrote (firstWrite, numSamples);
        if (right != nullptr)
            rightRing.wrote (firstWrite, numSamples);
    }
}
} // namespace tamblor
