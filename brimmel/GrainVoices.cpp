#include "brimmel/GrainVoices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace brimmel
{
namespace
{
/** log2 (500) and log2 (0.02): the delay runs from 20 ms at "time" 0 to 10 s at "time" 1. */
constexpr float kDelaySpan = 8.965784f;
constexpr float kDelayFloor = -5.643856f;

/** Spacing that no sample counter reaches: with "density" at or below 0 no grain starts. */
constexpr float kNoSpacing = 1e33f;

/** Scales of a draw: to [0, 1], to [0, 2] and to [0, 4]. */
constexpr float kUnit = 0x1p-32f;
constexpr float kTwoUnits = 0x1p-31f;
constexpr float kFourUnits = 0x1p-30f;

/** Beyond 200 octaves a single-precision power of two is already 0 or infinite, so the whole-octave power
    is limited there before it becomes an integer; a power that is not a number leaves the grain untransposed.
 */
int wholeOctaves (float power) noexcept
{
    if (std::isnan (power))
        return 0;
    return static_cast<int> (std::clamp (power, -200.0f, 200.0f));
}

/** Four floats, of which the voices use the first two: the left and the right recording's sample. Each lane
    rounds exactly as a single float would, so both recordings are interpolated at once with the bits of
    interpolating them one after the other. */
using Lanes = float __attribute__ ((vector_size (16)));

/** Four-point, third-order Hermite interpolation between b and c at fraction t, in every lane. */
inline Lanes hermite (Lanes a, Lanes b, Lanes c, Lanes d, float t) noexcept
{
    const Lanes k1 = 0.5f * (c - a);
    const Lanes k3 = 0.5f * (d - a) + 1.5f * (b - c);
    const Lanes k2 = a - b + k1 - k3;
    return ((k3 * t + k2) * t + k1) * t + b;
}

/** The four samples around index i of one recording, in order; the ring wraps behind its last sample. */
inline Lanes around (const float* ring, std::int64_t i) noexcept
{
    Lanes v;
    if (static_cast<std::uint64_t> (i - 1) <= static_cast<std::uint64_t> (GrainVoices::kRingLength - 4))
    {
        std::memcpy (&v, ring + (i - 1), sizeof (v));
        return v;
    }
    for (int k = 0; k < 4; ++k)
        v[k] = ring[(i - 1 + k) & GrainVoices::kRingMask];
    return v;
}

/** Both recordings interpolated at index i and fraction t: the left in lane 0, the right in lane 1. */
inline Lanes interpolate (const float* left, const float* right, std::int64_t i, float t) noexcept
{
    const Lanes l = around (left, i);
    const Lanes r = around (right, i);
    const Lanes ab = __builtin_shufflevector (l, r, 0, 4, 1, 5);
    const Lanes cd = __builtin_shufflevector (l, r, 2, 6, 3, 7);
    return hermite (ab, __builtin_shufflevector (ab, ab, 2, 3, 2, 3), cd,
                    __builtin_shufflevector (cd, cd, 2, 3, 2, 3), t);
}

/** What a sounding grain plays on this sample, left in lane 0 and right in lane 1; moves its read position
    on. */
inline Lanes sound (Grain& grain, const float* left, const float* right, double now,
                    double sampleRate) noexcept
{
    const float w = GrainVoices::turnedWindow (grain, now, sampleRate);
    // The read position lies in [0, ring length), where truncation is the floor.
    const auto i = static_cast<std::int64_t> (grain.readPosition);
    const auto fraction = static_cast<float> (grain.readPosition - static_cast<double> (i));

    const Lanes g = interpolate (left, right, i, fraction) * w;
    const Lanes pans { grain.pan, grain.panRight, 0.0f, 0.0f };
    grain.readPosition = GrainVoices::wrapPosition (grain.readPosition + grain.increment);
    return pans * g * 0.5f;
}
} // namespace

void GrainVoices::reset() noexcept
{
    for (auto& grain : voices)
        grain.active = false;
    lastStartTime = 0;
}

float GrainVoices::delayTime (float t, double sampleRate, bool locked, double beat) noexcept
{
    const float exponent = kDelaySpan * t + kDelayFloor;
    auto d = static_cast<float> (std::exp2 (static_cast<double> (exponent)) * sampleRate + 2.0);
    if (locked)
    {
        const auto delay = static_cast<double> (d);
        d = static_cast<float> (delay >= beat ? std::trunc (delay / beat) * beat
                                              : beat / std::trunc (beat / delay));
    }
    return d;
}

void GrainVoices::shapeWindow (Grain& grain, double sampleRate) noexcept
{
    grain.hasFades = grain.length > 0.1 * sampleRate;
    if (grain.hasFades)
    {
        grain.fadeInEnd = grain.start + 0.05 * sampleRate;
        grain.fadeOutStart = grain.end - 0.05 * sampleRate;
        grain.windowRate = 10.0 / sampleRate;
    }
    else
    {
        grain.fadeInEnd = 0.0;
        grain.fadeOutStart = 0.0;
        grain.windowRate = grain.length > 0.0 ? 1.0 / grain.length : 1.0;
    }
    grain.windowStep = static_cast<double> (kTwoPi) * grain.windowRate;
    grain.windowTurn.begin (grain.windowStep);
}

void GrainVoices::start (Grain& grain, const EngineCopies& copies, const VoiceContext& context, float delay,
                         float half, float spacing) noexcept
{
    const float gv = copies[kGStartVari];
    const float pv = copies[kPanVari];
    const float tv = copies[kTimeVari];
    const float rv = copies[kReversal];
    const double rate = context.sampleRate;

    lastStartTime = context.now;
    grain.active = true;

    const float u1 = random.draw();
    grain.start = static_cast<double> (context.now) + static_cast<double> (gv * spacing * (u1 * kUnit));

    const float u2 = random.draw();
    grain.length = static_cast<double> (half * (1.0f + gv * (u2 * kTwoUnits - 1.0f)));

    const float u3 = random.draw();
    grain.pan = pv * (u3 * kUnit - 0.5f) + 0.5f;
    grain.panRight = 1.0f - grain.pan;

    grain.end = grain.start + grain.length;

    shapeWindow (grain, rate);

    const auto n = static_cast<int> (context.steps.size());
    const float u4 = random.draw();
    float pick = static_cast<float> (n) * (u4 * kUnit);
    if (pick >= static_cast<float> (n))
        pick = static_cast<float> (n - 1);

    const float u5 = random.draw();
    const auto octaves = static_cast<float> (8.0f * copies[kOctave] - 4.0f) +
                         static_cast<float> (copies[kOctaveVari] * (u5 * kFourUnits - 2.0f));
    float ratio = std::exp2 (static_cast<float> (wholeOctaves (octaves)));
    if (n > 0)
    {
        const auto& table = context.just ? kJustRatios : kEqualRatios;
        const int step = context.steps[static_cast<std::size_t> (static_cast<int> (pick))];
        ratio *= table[static_cast<std::size_t> (step % kNumSteps)];
    }

    const float u6 = random.draw();
    grain.delay = delay * (ratio + tv * (u6 * kTwoUnits - 1.0f));
    grain.readPosition =
        wrapPosition (static_cast<double> (context.writePosition) - static_cast<double> (grain.delay));

    const float u7 = random.draw();
    grain.increment = static_cast<double> (u7 * kUnit < rv ? -ratio : ratio);

    // Drawn from settings that were not numbers, a grain would sound NaN until its end, which may never come.
    grain.active = std::isfinite (grain.start) && std::isfinite (grain.end) && std::isfinite (grain.pan) &&
                   std::isfinite (grain.windowRate) && std::isfinite (grain.increment);
}

GrainSum GrainVoices::next (EngineCopies& copies, const VoiceContext& context) noexcept
{
    const float t = copies[kTime];
    if (!delayKnown || t != cachedTime || context.locked != cachedLocked ||
        context.sampleRate != cachedRate || context.beat != cachedBeat)
    {
        cachedDelay = delayTime (t, context.sampleRate, context.locked, context.beat);
        cachedTime = t;
        cachedLocked = context.locked;
        cachedRate = context.sampleRate;
        cachedBeat = context.beat;
        delayKnown = true;
    }
    const float delay = cachedDelay;

    if (copies[kGrainSize] <= 0.0f)
        copies[kGrainSize] = 0.001f;
    const float half = copies[kGrainSize] * 0.5f * delay;

    float spacing = kNoSpacing;
    if (copies[kDensity] <= 0.0f)
        copies[kDensity] = 0.0f;
    else
        spacing = half / (8.0f * copies[kDensity]);

    const auto now = static_cast<double> (context.now);
    if (static_cast<double> (lastStartTime) + static_cast<double> (spacing) < now)
        for (auto& grain : voices)
            if (!grain.active)
            {
                start (grain, copies, context, delay, half, spacing);
                break;
            }

    // With one input both lanes read the left recording, and the right sum gets the left grain.
    const float* const right = context.right != nullptr ? context.right : context.left;
    Lanes sums {};
    for (auto& grain : voices)
    {
        if (!grain.active)
            continue;
        if (grain.start <= now)
            sums += sound (grain, context.left, right, now, context.sampleRate);
        if (over (grain, now))
            grain.active = false;
    }
    GrainSum sum;
    sum.left = sums[0];
    sum.right = sums[1];
    return sum;
}

} // namespace brimmel
