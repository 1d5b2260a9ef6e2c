#include "brimmel/GrainVoices.h"

#include "frame/Hermite.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// The fast paths of this file: when each is taken, and the plain path it falls back to. Both give the same
// bits; the golden renders and GrainEngineBlockSize.GivesTheBitsOfOneSampleBlocks hold them to it.
//
// - renderInStretch, a voice over a whole stretch: when its reads cannot reach a sample the stretch records;
//   else the engine plays the stretch again sample by sample through next().
// - reads inside: when every read of the stretch lies far from the recordings' end; else each position is
//   wrapped and each read takes its samples around the end.
// - RaisedCosineTurn::run, the window over the whole stretch first: for a grain without fades whose times
//   into it are exact; else the window pair by pair (atTwo).
// - playedFourSteps, four samples of a grain at once, each point of the interpolation one load: for a grain
//   with its window turned over the stretch, reads inside and a speed of exactly one sample a sample,
//   forwards or backwards, on positions where no step rounds (exactUnitSteps); else two samples at a time
//   (playedTwice).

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

// The voices work on four floats of which they use the first two: the left and the right recording's sample.
// Each lane rounds exactly as a single float would, so both recordings are interpolated at once with the bits
// of interpolating them one after the other.
using zt::Float4;

/** The recordings' length, for reading the four samples around an index. */
constexpr std::int64_t kRing = GrainVoices::kRingLength;

/** The four samples around index i of a recording; `inside` when i lies so far inside it that they need no
    wrapping. */
template <bool inside>
inline Float4 fourAround (const float* ring, std::int64_t i) noexcept
{
    if constexpr (inside)
        return zt::loadFour (ring + (i - 1));
    else
        return zt::fourAround<kRing> (ring, i);
}

/** A read position moved on by the increment; `inside` when it stays inside the recordings, where wrapping
    would leave it as it is. */
template <bool inside>
inline double movedOn (double position, double increment) noexcept
{
    if constexpr (inside)
        return position + increment;
    else
        return GrainVoices::wrapPosition (position + increment);
}

/** Both recordings interpolated at index i and fraction t: the left in lane 0, the right in lane 1 (and again
    in lanes 2 and 3). */
template <bool inside>
inline Float4 interpolate (const float* left, const float* right, std::int64_t i, float t) noexcept
{
    const Float4 l = fourAround<inside> (left, i);
    const Float4 r = fourAround<inside> (right, i);
    return zt::hermiteOfFour (l, r, l, r, Float4 {} + t);
}

/** What a sounding grain plays with the window at w, left in lane 0 and right in lane 1; moves its read
    position on. */
template <bool inside = false>
inline Float4 played (Grain& grain, const float* left, const float* right, float w) noexcept
{
    // The read position lies in [0, ring length), where truncation is the floor.
    const auto i = static_cast<std::int64_t> (grain.readPosition);
    const auto fraction = static_cast<float> (grain.readPosition - static_cast<double> (i));

    const Float4 g = interpolate<inside> (left, right, i, fraction) * w;
    const Float4 pans { grain.pan, grain.panRight, 0.0f, 0.0f };
    grain.readPosition = movedOn<inside> (grain.readPosition, grain.increment);
    return pans * g * 0.5f;
}

/** What a sounding grain plays on two samples in turn, with the windows w[0] and w[1]: the left and the right
    of the first, then those of the second; moves its read position on by two. Each lane takes the steps
    played() takes for it. */
template <bool inside>
[[gnu::always_inline]] inline Float4 playedTwice (Grain& grain, const float* left, const float* right,
                                                  zt::Float2 w) noexcept
{
    const double p0 = grain.readPosition;
    const double p1 = movedOn<inside> (p0, grain.increment);
    grain.readPosition = movedOn<inside> (p1, grain.increment);
    const auto i0 = static_cast<std::int64_t> (p0);
    const auto i1 = static_cast<std::int64_t> (p1);
    const auto t0 = static_cast<float> (p0 - static_cast<double> (i0));
    const auto t1 = static_cast<float> (p1 - static_cast<double> (i1));

    // Four reads: the left and the right recording at the first position, then at the second.
    const Float4 g = zt::hermiteOfFour (fourAround<inside> (left, i0), fourAround<inside> (right, i0),
                                        fourAround<inside> (left, i1), fourAround<inside> (right, i1),
                                        Float4 { t0, t0, t1, t1 }) *
                     __builtin_shufflevector (w, w, 0, 0, 1, 1);
    const Float4 pans { grain.pan, grain.panRight, grain.pan, grain.panRight };
    return pans * g * 0.5f;
}

/** Whether a grain reading from `position` on, `increment` (+1 or -1) a sample, moves by exactly one sample
    on each of `count` samples: every position a multiple of the step its largest one can be told apart by, so
    that no sum rounds. Its positions then keep the first one's fraction, and each whole part is the last
   one's plus the increment. */
bool exactUnitSteps (double position, double increment, int count) noexcept
{
    if (!(increment == 1.0 || increment == -1.0))
        return false;
    const double largest = std::max (position, position + increment * static_cast<double> (count));
    if (!(largest >= 1.0 && largest < 0x1p52))
        return false;
    // Scaled by a power of two so that the largest position's last place is 1 (exact), the position must be
    // a whole number below 2^53.
    constexpr int bias = 1023;
    constexpr int fraction = std::numeric_limits<double>::digits - 1;
    const int exponent =
        static_cast<int> ((std::bit_cast<std::uint64_t> (largest) >> fraction) & 0x7ff) - bias;
    const double scale =
        std::bit_cast<double> (static_cast<std::uint64_t> (bias + fraction - exponent) << fraction);
    const double scaled = position * scale;
    return static_cast<double> (static_cast<std::int64_t> (scaled)) == scaled;
}

/** What a grain stepping by exactly one sample (exactUnitSteps) plays on four samples in a row, the left in
    `outLeft` and the right in `outRight`, with the windows `w`, from whole part `i` of its first position on
    and its fraction `t`. The four reads of a recording lie next to one another, so each of the four points
    of the interpolation is one load (turned round when the grain runs backwards); each lane then takes the
    steps played() takes for its sample. */
template <bool backwards>
inline void playedFourSteps (const float* left, const float* right, std::int64_t i, float t, Float4 w,
                             float pan, float panRight, Float4& outLeft, Float4& outRight) noexcept
{
    const auto channel = [&] (const float* ring, float share)
    {
        const auto points = [ring, i] (int offset)
        {
            if constexpr (backwards)
            {
                // Lane k reads around i - k: the point `offset` after it is the load from i + offset - 3,
                // turned round.
                const Float4 v = zt::loadFour (ring + (i + offset - 3));
                return __builtin_shufflevector (v, v, 3, 2, 1, 0);
            }
            else
            {
                return zt::loadFour (ring + (i + offset));
            }
        };
        const Float4 g = zt::hermite (points (-1), points (0), points (1), points (2), t) * w;
        return (Float4 {} + share) * g * 0.5f;
    };
    outLeft = channel (left, pan);
    outRight = channel (right, panRight);
}

/** What a sounding grain plays on this sample. */
inline Float4 sound (Grain& grain, const float* left, const float* right, double now,
                     double sampleRate) noexcept
{
    return played (grain, left, right, GrainVoices::turnedWindow (grain, now, sampleRate));
}
/** Sample counts below this are exact doubles. */
constexpr std::int64_t kExactCounts = std::int64_t { 1 } << 53;

/** The stretch's idea of an idle voice: freed before any sample. */
constexpr std::int64_t kIdle = std::numeric_limits<std::int64_t>::min();

/** The sample on which an active grain is freed, when the next one to look at is `now`: the first on which
    it is over. */
std::int64_t freedAt (const Grain& grain, std::int64_t now) noexcept
{
    const double end = grain.end;
    if (!(end >= static_cast<double> (now)) || end == std::numeric_limits<double>::infinity())
        return now;
    // Past 2^62 no session reaches the end.
    if (end >= 0x1p62)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t> (std::floor (end)) + 1;
}

/** Where a grain's reads over a stretch may lie. */
enum class Reads
{
    recorded, // perhaps on a sample the stretch records
    inside,   // so far inside the recordings that no read or position wraps
    wrapping  // elsewhere, perhaps across the recordings' end
};

/** Where a grain reading from `position` on, `increment` a sample, for `samples` samples, may read. Its
    positions stay within samples × |increment| of the first, give or take rounding far below one sample, and
    each read takes the samples from one before to two after; the recordings wrap. */
Reads reads (double position, double increment, std::int64_t samples, const VoiceStretch& stretch) noexcept
{
    const double reach = static_cast<double> (samples) * std::abs (increment) + 1.0;
    if (!(reach < 0.25 * static_cast<double> (GrainVoices::kRingLength)))
        return Reads::recorded;
    // Truncation lies within one of the floor, on either side.
    const auto lowest = static_cast<std::int64_t> (position - reach) - 2;
    const auto highest = static_cast<std::int64_t> (position + reach) + 2;
    const std::int64_t distance = (lowest - stretch.firstWrite) & GrainVoices::kRingMask;
    if (distance < stretch.count || distance + (highest - lowest) >= GrainVoices::kRingLength)
        return Reads::recorded;
    return lowest >= 0 && highest < kRing ? Reads::inside : Reads::wrapping;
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

GrainVoices::Schedule GrainVoices::schedule (EngineCopies& copies, const VoiceContext& context) noexcept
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
    Schedule s;
    s.delay = cachedDelay;

    if (copies[kGrainSize] <= 0.0f)
        copies[kGrainSize] = 0.001f;
    s.half = copies[kGrainSize] * 0.5f * s.delay;

    s.spacing = kNoSpacing;
    if (copies[kDensity] <= 0.0f)
        copies[kDensity] = 0.0f;
    else
        s.spacing = s.half / (8.0f * copies[kDensity]);
    return s;
}

GrainSum GrainVoices::next (EngineCopies& copies, const VoiceContext& context) noexcept
{
    const Schedule s = schedule (copies, context);
    const auto now = static_cast<double> (context.now);
    if (static_cast<double> (lastStartTime) + static_cast<double> (s.spacing) < now)
        for (auto& grain : voices)
            if (!grain.active)
            {
                start (grain, copies, context, s.delay, s.half, s.spacing);
                break;
            }

    // With one input both lanes read the left recording, and the right sum gets the left grain.
    const float* const right = context.right != nullptr ? context.right : context.left;
    Float4 sums {};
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

void GrainVoices::beginStretch (VoiceStretch& stretch, std::int64_t first, int count,
                                std::int64_t firstWrite) noexcept
{
    stretch.first = first;
    stretch.firstWrite = firstWrite;
    stretch.count = count;
    for (int v = 0; v < kNumVoices; ++v)
    {
        const auto& grain = voices[static_cast<std::size_t> (v)];
        stretch.freedAt[static_cast<std::size_t> (v)] = grain.active ? freedAt (grain, first) : kIdle;
        stretch.from[static_cast<std::size_t> (v)] = first;
        stretch.unrendered[static_cast<std::size_t> (v)] = grain.active;
        stretch.rendered[static_cast<std::size_t> (v)] = false;
    }
    stretch.firstFree = *std::min_element (stretch.freedAt.begin(), stretch.freedAt.end());
}

bool GrainVoices::scheduleInStretch (EngineCopies& copies, const VoiceContext& context,
                                     VoiceStretch& stretch) noexcept
{
    const Schedule s = schedule (copies, context);
    return startInStretch (copies, context, stretch, s);
}

bool GrainVoices::scheduleSteadyStretch (EngineCopies& copies, VoiceContext context, VoiceStretch& stretch,
                                         const bool* just) noexcept
{
    context.now = stretch.first;
    context.writePosition = stretch.firstWrite;
    context.just = just[0];
    const Schedule s = schedule (copies, context);
    for (int j = 0; j < stretch.count; ++j)
    {
        context.now = stretch.first + j;
        context.writePosition = (stretch.firstWrite + j) & kRingMask;
        context.just = just[j];
        if (!startInStretch (copies, context, stretch, s))
            return false;
    }
    return true;
}

inline bool GrainVoices::startInStretch (const EngineCopies& copies, const VoiceContext& context,
                                         VoiceStretch& stretch, const Schedule& s) noexcept
{
    const auto now = static_cast<double> (context.now);
    if (!(static_cast<double> (lastStartTime) + static_cast<double> (s.spacing) < now) ||
        stretch.firstFree >= context.now)
        return true;

    // The first voice freed on an earlier sample (or idle throughout) takes the grain, as in next().
    std::size_t v = 0;
    while (stretch.freedAt[v] >= context.now)
        ++v;
    if (stretch.unrendered[v] &&
        !renderInStretch (static_cast<int> (v), stretch.from[v], stretch.freedAt[v], context, stretch))
        return false;

    auto& grain = voices[v];
    start (grain, copies, context, s.delay, s.half, s.spacing);
    stretch.freedAt[v] = grain.active ? freedAt (grain, context.now) : kIdle;
    stretch.from[v] = context.now;
    stretch.unrendered[v] = grain.active;
    stretch.firstFree = *std::min_element (stretch.freedAt.begin(), stretch.freedAt.end());
    return true;
}

bool GrainVoices::finishStretch (const VoiceContext& context, VoiceStretch& stretch, float* sums) noexcept
{
    const std::int64_t last = stretch.first + stretch.count - 1;
    for (std::size_t v = 0; v < voices.size(); ++v)
    {
        if (!stretch.unrendered[v])
            continue;
        if (!renderInStretch (static_cast<int> (v), stretch.from[v], std::min (stretch.freedAt[v], last),
                              context, stretch))
            return false;
        if (stretch.freedAt[v] <= last)
            voices[v].active = false;
    }

    // The voices are summed in their order on every sample, as next() sums them; a voice silent on a sample
    // adds +0, which changes no sum, since one that starts at +0 can never become -0.
    std::array<const float*, kNumVoices> played {};
    std::size_t sounding = 0;
    for (std::size_t v = 0; v < voices.size(); ++v)
        if (stretch.rendered[v])
            played[sounding++] = stretch.sums[v].data();

    // Four floats (two samples) at a time; the last four may reach past the stretch.
    const auto count = 2 * static_cast<std::size_t> (stretch.count);
    for (std::size_t j = 0; j < count; j += 4)
    {
        Float4 sum {};
        for (std::size_t q = 0; q < sounding; ++q)
        {
            Float4 v;
            std::memcpy (&v, played[q] + j, sizeof (v));
            sum += v;
        }
        std::memcpy (sums + j, &sum, sizeof (sum));
    }
    return true;
}

bool GrainVoices::renderInStretch (int v, std::int64_t from, std::int64_t to, const VoiceContext& context,
                                   VoiceStretch& stretch) noexcept
{
    const auto index = static_cast<std::size_t> (v);
    Grain grain = voices[index];

    // A grain sounds from its start on; before it, it only waits.
    std::int64_t first = from;
    while (first <= to && !(grain.start <= static_cast<double> (first)))
        ++first;
    if (first > to)
        return true;

    const Reads where = reads (grain.readPosition, grain.increment, to - first + 1, stretch);
    if (where == Reads::recorded)
        return false;

    float* const sums = stretch.sums[index].data();
    if (!stretch.rendered[index])
    {
        // Silence wherever this render does not play: it writes every sample from `first` to `to`.
        auto& voiceSums = stretch.sums[index];
        const auto played = [&stretch] (std::int64_t n)
        { return 2 * static_cast<std::ptrdiff_t> (n - stretch.first); };
        std::fill (voiceSums.begin(), voiceSums.begin() + played (first), 0.0f);
        std::fill (voiceSums.begin() + played (to + 1), voiceSums.end(), 0.0f);
        stretch.rendered[index] = true;
    }

    const float* const recordingLeft = context.left;
    const float* const recordingRight = context.right != nullptr ? context.right : context.left;
    const auto at = [] (std::int64_t n) { return static_cast<double> (n); };

    // Every read of the stretch with its positions wrapped and its samples taken around the recordings' end,
    // or (`inside` far from it) plainly.
    const auto render = [&]<bool inside>
    {
        // One part of the window, two samples at a time while both lie within it (`within` holds up to some
        // sample and not after it), then the one left over; `two` gives the windows of a sample and the next,
        // `one` that of a single sample.
        std::int64_t now = first;
        const auto part = [&] (auto within, auto two, auto one)
        {
            for (; now + 1 <= to && within (now + 1); now += 2)
            {
                const Float4 g = playedTwice<inside> (grain, recordingLeft, recordingRight, two (now));
                std::memcpy (sums + 2 * (now - stretch.first), &g, sizeof (g));
            }
            if (now <= to && within (now))
            {
                const Float4 g = played<inside> (grain, recordingLeft, recordingRight, one (now));
                std::memcpy (sums + 2 * (now - stretch.first), &g, 2 * sizeof (float));
                ++now;
            }
        };
        // A part where the window curves, `time` giving the time into its curve at a sample.
        const auto curved = [&] (auto within, auto time)
        {
            part (
                within, [&] (std::int64_t n) { return grain.windowTurn.atTwo (time (n), time (n + 1)); },
                [&] (std::int64_t n) { return grain.windowTurn.at (time (n)); });
        };
        const auto always = [] (std::int64_t) { return true; };
        const auto fromStart = [&grain, at] (std::int64_t n) { return at (n) - grain.start; };

        // The window's parts one after the other, as turnedWindow() tells them apart on each sample; in the
        // flat middle the window is 1, and multiplying by it changes nothing.
        if (grain.hasFades)
        {
            curved ([&grain, at] (std::int64_t n) { return at (n) <= grain.fadeInEnd; }, fromStart);
            part ([&grain, at] (std::int64_t n) { return at (n) < grain.fadeOutStart; },
                  [] (std::int64_t) {
                      return zt::Float2 { 1.0f, 1.0f };
                  },
                  [] (std::int64_t) { return 1.0f; });
            curved (always, [&grain, &context, at] (std::int64_t n)
                    { return at (n) - grain.fadeOutStart - 0.05 * context.sampleRate; });
        }
        else if (at (to) <= 2.0 * grain.start && to < kExactCounts)
        {
            // Each sample less the start is exact here (the two lie within a factor of two of each other), so
            // every time into the grain is the one before plus one: the window is turned over the whole
            // stretch first, then the reads take it.
            std::array<float, VoiceStretch::kLength> windows;
            grain.windowTurn.run (at (first) - grain.start, static_cast<int> (to - first + 1),
                                  windows.data());
            const float* const w = windows.data();
            if constexpr (inside)
                if (const auto count = static_cast<int> (to - first + 1);
                    exactUnitSteps (grain.readPosition, grain.increment, count))
                {
                    // Four samples at a time as long as four are left, each position the one before plus
                    // the increment, so its whole part moves by one and its fraction stays.
                    const double p = grain.readPosition;
                    const auto i = static_cast<std::int64_t> (p);
                    const auto t = static_cast<float> (p - static_cast<double> (i));
                    const bool backwards = grain.increment < 0.0;
                    const int fours = count & ~3;
                    for (int k = 0; k < fours; k += 4)
                    {
                        const std::int64_t whole = backwards ? i - k : i + k;
                        Float4 l, r;
                        if (backwards)
                            playedFourSteps<true> (recordingLeft, recordingRight, whole, t,
                                                   zt::loadFour (w + k), grain.pan, grain.panRight, l, r);
                        else
                            playedFourSteps<false> (recordingLeft, recordingRight, whole, t,
                                                    zt::loadFour (w + k), grain.pan, grain.panRight, l, r);
                        float* const into = sums + 2 * (first + k - stretch.first);
                        zt::storeFour (into, __builtin_shufflevector (l, r, 0, 4, 1, 5));
                        zt::storeFour (into + 4, __builtin_shufflevector (l, r, 2, 6, 3, 7));
                    }
                    grain.readPosition = p + grain.increment * static_cast<double> (fours);
                    for (now = first + fours; now <= to; ++now)
                    {
                        const Float4 g =
                            played<inside> (grain, recordingLeft, recordingRight, w[now - first]);
                        std::memcpy (sums + 2 * (now - stretch.first), &g, 2 * sizeof (float));
                    }
                    return;
                }
            part (
                always,
                [w, first] (std::int64_t n)
                {
                    zt::Float2 pair;
                    std::memcpy (&pair, w + (n - first), sizeof (pair));
                    return pair;
                },
                [w, first] (std::int64_t n) { return w[n - first]; });
        }
        else
        {
            curved (always, fromStart);
        }
    };
    if (where == Reads::inside)
        render.template operator()<true>();
    else
        render.template operator()<false>();
    voices[index] = grain;
    return true;
}

} // namespace brimmel
