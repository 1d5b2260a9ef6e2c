#pragma once

#include "brimmel/BrimmelParameters.h"
#include "brimmel/RaisedCosine.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace brimmel
{
/** The generator grains draw from: a 32-bit linear congruential sequence, seedable so a grain sequence
    can be played again. */
class GrainRandom
{
public:
    void seed (std::uint32_t newState) noexcept { state = newState; }

    /** Advances the state and returns it as the single-precision number the grains compute with. */
    float draw() noexcept
    {
        state = state * 196314165u + 907633515u;
        return static_cast<float> (state);
    }

private:
    std::uint32_t state = 0;
};

/** One grain voice. Times are on the engine's sample counter, in double precision so that a session of any
    length places grains as exactly as its first minute. */
struct Grain
{
    double start = 0.0;
    double length = 0.0;
    double end = 0.0;
    double fadeInEnd = 0.0;
    double fadeOutStart = 0.0;
    double windowRate = 1.0;     // window cycles per sample
    double windowStep = 0.0;     // the window's phase per sample, 2π times its rate
    RaisedCosineTurn windowTurn; // the window sample by sample while it curves
    double readPosition = 0.0;   // index into the recordings, 0 up to the ring length
    double increment = 0.0;      // signed read speed
    float delay = 0.0f;          // samples behind the write position when the grain started
    float pan = 0.5f;            // 1 left only, 0 right only
    float panRight = 0.5f;       // 1 - pan, the right output's share
    bool hasFades = false;       // 50 ms fades and a flat middle, or one raised cosine over the whole grain
    bool active = false;
};

/** The engine's parameter copies, which the voices read and, for "grainsize" and "density", correct. */
using EngineCopies = std::array<float, kNumParameters>;

/** What the engine offers the voices on one sample besides its parameter copies. */
struct VoiceContext
{
    double sampleRate = 44100.0;
    double beat = 44100.0; // samples per beat
    bool locked = false;   // stored "timelock" at or above 0.5
    bool just = true;      // stored "just" above 0.5
    std::int64_t now = 0;  // the sample counter
    std::int64_t writePosition = 0;
    const float* left = nullptr;
    const float* right = nullptr; // null with one input: grains then read the left recording only
    std::span<const int> steps;   // enabled scale steps, in the order they were enabled
};

/** The grain sums of one sample. */
struct GrainSum
{
    float left = 0.0f;
    float right = 0.0f;
};

struct VoiceStretch;

/** Eight voices that read windowed, transposed, delayed, panned and possibly reversed grains out of the two
    recordings, with the schedule that starts them and the generator that draws their properties. */
class GrainVoices
{
public:
    static constexpr int kNumVoices = 8;
    static constexpr std::int64_t kRingLength = std::int64_t { 1 } << 21;
    static constexpr std::int64_t kRingMask = kRingLength - 1;

    /** Equal-tempered ratios 2^(k/12) of the twelve scale steps, single precision. */
    static constexpr std::array<float, kNumSteps> kEqualRatios { 1.0f,       1.0594631f, 1.122462f,
                                                                 1.1892071f, 1.2599211f, 1.3348398f,
                                                                 1.4142135f, 1.4983071f, 1.587401f,
                                                                 1.6817929f, 1.7817974f, 1.8877486f };

    /** Just ratios of the twelve scale steps. */
    static constexpr std::array<float, kNumSteps> kJustRatios { 1.0f,        16.0f / 15.0f, 9.0f / 8.0f,
                                                                6.0f / 5.0f, 5.0f / 4.0f,   4.0f / 3.0f,
                                                                7.0f / 5.0f, 3.0f / 2.0f,   8.0f / 5.0f,
                                                                5.0f / 3.0f, 7.0f / 4.0f,   15.0f / 8.0f };

    /** Every voice inactive and the schedule back at sample 0; the generator goes on where it was. */
    void reset() noexcept;

    void seed (std::uint32_t state) noexcept { random.seed (state); }

    /** Starts a grain when one is due, sums what every sounding voice plays on this sample and frees the
        voices whose grains are then over. */
    GrainSum next (EngineCopies& copies, const VoiceContext& context) noexcept;

    /** A stretch of 1 to VoiceStretch::kLength samples in three steps, with the bits of calling next() on
        each: beginStretch, then scheduleInStretch on every sample (which starts the grains and notes where
        they end), then finishStretch, which renders every voice over the whole stretch and sums them. The
        voices render before the engine records the stretch, so neither step renders a grain that might read
        a sample recorded within the stretch: they return false instead, and the stretch is to be played again
        sample by sample from the state it began with. */
    void beginStretch (VoiceStretch& stretch, std::int64_t first, int count,
                       std::int64_t firstWrite) noexcept;
    bool scheduleInStretch (EngineCopies& copies, const VoiceContext& context,
                            VoiceStretch& stretch) noexcept;

    /** scheduleInStretch on every sample of a stretch over which the copies, the sample rate, the beat and
        "timelock" hold still, so that only the starts remain to be looked at; `just` holds the stored "just"
        of each sample. */
    bool scheduleSteadyStretch (EngineCopies& copies, VoiceContext context, VoiceStretch& stretch,
                                const bool* just) noexcept;
    /** `sums` receives left and right of every sample and has room for a whole VoiceStretch::Sums. */
    bool finishStretch (const VoiceContext& context, VoiceStretch& stretch, float* sums) noexcept;

    /** Delay time in samples for the engine "time" t (20 ms to 10 s, plus 2), in whole beats or a beat
        divided by a whole number when locked. */
    static float delayTime (float t, double sampleRate, bool locked, double beat) noexcept;

    /** The grain's window at sample `now`. */
    static float window (const Grain& grain, double now, double sampleRate) noexcept;

    /** The same window, bit for bit, for a grain that sounds sample after sample: turned on from the previous
        sample's while it curves. */
    static float turnedWindow (Grain& grain, double now, double sampleRate) noexcept;

    /** Shapes the window of a grain whose start, length and end are set: 50 ms fades and a flat middle for
        grains over 100 ms, one raised cosine for shorter ones, and a rate of 1 for a grain of no length. */
    static void shapeWindow (Grain& grain, double sampleRate) noexcept;

    /** A read position brought into [0, ring length); the reads are those of the unwrapped position.
        A position that is not finite starts over at 0. */
    static double wrapPosition (double position) noexcept;

    const Grain& voice (int index) const noexcept { return voices[static_cast<std::size_t> (index & 7)]; }
    std::int64_t lastStart() const noexcept { return lastStartTime; }

private:
    /** 2π in single precision, as the window's phase is formed. */
    static constexpr float kTwoPi = 6.2831855f;

    static constexpr double kRingSize = static_cast<double> (kRingLength);

    /** A window at sample `now`: `curve` of the time into a fade or into a grain without fades, 1 between the
        fades. */
    template <typename Curve>
    static float shaped (const Grain& grain, double now, double sampleRate, Curve&& curve) noexcept;

    /** Whether a grain is over at the sample `now`: it ended before it, or its end is not a finite time. */
    static bool over (const Grain& grain, double now) noexcept
    {
        return !(grain.end >= now) || grain.end == std::numeric_limits<double>::infinity();
    }

    /** The delay of this sample, its half grain length and the spacing of grain starts; corrects the copies
        of "grainsize" and "density" as it goes. */
    struct Schedule
    {
        float delay = 0.0f;
        float half = 0.0f;
        float spacing = 0.0f;
    };
    Schedule schedule (EngineCopies& copies, const VoiceContext& context) noexcept;

    /** Starts a grain on the stretch's sample `context.now` when one is due and a voice is free, rendering
        what the voice played before first; false if that could not be rendered. */
    bool startInStretch (const EngineCopies& copies, const VoiceContext& context, VoiceStretch& stretch,
                         const Schedule& s) noexcept;

    /** Renders voice v's grain over the stretch's samples from..to (counter values) into the stretch's sums;
        false, rendering nothing, when its reads could reach what the stretch records. */
    bool renderInStretch (int v, std::int64_t from, std::int64_t to, const VoiceContext& context,
                          VoiceStretch& stretch) noexcept;

    void start (Grain& grain, const EngineCopies& copies, const VoiceContext& context, float delay,
                float half, float spacing) noexcept;

    std::array<Grain, kNumVoices> voices {};
    std::int64_t lastStartTime = 0;
    GrainRandom random;

    float cachedTime = 0.0f;
    bool cachedLocked = false;
    double cachedRate = 0.0;
    double cachedBeat = 0.0;
    float cachedDelay = 0.0f;
    bool delayKnown = false;
};

/** The work space of a stretch of samples whose voices render one after the other rather than sample by
    sample: each voice's sums, where its grains end and which of them are still to be rendered. The engine
    owns it, so that saving and restoring the voices does not copy it. */
struct VoiceStretch
{
    static constexpr int kLength = 128;

    /** Left and right, sample after sample. */
    using Sums = std::array<float, 2 * kLength>;
    template <typename T>
    using EachVoice = std::array<T, GrainVoices::kNumVoices>;

    EachVoice<Sums> sums {};
    /** The sample on which a voice is freed; far in the past when it is idle. */
    EachVoice<std::int64_t> freedAt {};
    /** The first sample of its grain within the stretch. */
    EachVoice<std::int64_t> from {};
    /** Whether its grain has samples within the stretch that are still to be rendered. */
    EachVoice<bool> unrendered {};
    /** Whether its sums hold this stretch's samples. */
    EachVoice<bool> rendered {};
    /** The earliest sample on which any voice is freed. */
    std::int64_t firstFree = 0;
    /** The sample counter and the write position at the stretch's start, and its length. */
    std::int64_t first = 0;
    std::int64_t firstWrite = 0;
    int count = 0;
};

// Inline, as the voices call these on every sample.

template <typename Curve>
inline float GrainVoices::shaped (const Grain& grain, double now, double sampleRate, Curve&& curve) noexcept
{
    if (!grain.hasFades || now <= grain.fadeInEnd)
        return curve (now - grain.start);
    if (now < grain.fadeOutStart)
        return 1.0f;
    return curve (now - grain.fadeOutStart - 0.05 * sampleRate);
}

inline float GrainVoices::window (const Grain& grain, double now, double sampleRate) noexcept
{
    return shaped (grain, now, sampleRate,
                   [&grain] (double time) { return RaisedCosine::of (grain.windowStep * time); });
}

inline float GrainVoices::turnedWindow (Grain& grain, double now, double sampleRate) noexcept
{
    return shaped (grain, now, sampleRate, [&grain] (double time) { return grain.windowTurn.at (time); });
}

inline double GrainVoices::wrapPosition (double position) noexcept
{
    if (position >= 0.0 && position < kRingSize)
        return position;
    if (position >= kRingSize && position < 2.0 * kRingSize)
        return position - kRingSize;
    if (!std::isfinite (position))
        return 0.0;

    // fmod is exact, so the wrapped position reads what the whole one would.
    const double wrapped = std::fmod (position, kRingSize);
    const double positive = wrapped < 0.0 ? wrapped + kRingSize : wrapped;
    return positive < kRingSize ? positive : 0.0;
}
} // namespace brimmel
