#pragma once

#include "frame/RecordingBuffer.h"
#include "lagwell/DelayParameters.h"
#include "lagwell/HeldResult.h"
#include "lagwell/ModulationSection.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

namespace lagwell
{
using Double2 = double __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));

/** Both channels' values rounded to single precision and held as doubles, as the filters pass them on. */
inline Double2 roundedToSingle (Double2 v) noexcept
{
    return __builtin_convertvector(__builtin_convertvector(v, Float2), Double2);
}

/** One section of direct-form-I filter for both channels side by side (lane 0 left, lane 1 right):
    single-precision coefficients used as doubles, double states, the output rounded to single precision. */
struct BiquadPair
{
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    Double2 process (Double2 in, const Coefficients& c) noexcept
    {
        const Double2 y = roundedToSingle (c.b0 * in + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Starts one channel again from silence. */
    void clear (int lane) noexcept { x1[lane] = x2[lane] = y1[lane] = y2[lane] = 0.0; }

    /** Takes one channel's state back from an earlier copy. */
    void restore (int lane, const BiquadPair& from) noexcept
    {
        x1[lane] = from.x1[lane];
        x2[lane] = from.x2[lane];
        y1[lane] = from.y1[lane];
        y2[lane] = from.y2[lane];
    }

    Double2 x1 {}, x2 {}, y1 {}, y2 {};
};

/** Removes the offset that feedback above 100 % can build up, both channels side by side. */
struct DcBlockerPair
{
    Double2 process (Double2 in, double r) noexcept
    {
        const Double2 y = roundedToSingle (in - x1 + r * y1);
        x1 = in;
        y1 = y;
        return y;
    }

    void clear (int lane) noexcept { x1[lane] = y1[lane] = 0.0; }

    void restore (int lane, const DcBlockerPair& from) noexcept
    {
        x1[lane] = from.x1[lane];
        y1[lane] = from.y1[lane];
    }

    Double2 x1 {}, y1 {};
};

/** The feedback path's filters, both channels side by side. */
struct FeedbackFilters
{
    BiquadPair lowpass, highpass;
    DcBlockerPair dcBlocker;
};

/** The modulated delay: one or two cross-faded Hermite read heads per channel, feedback through a
    resonant low-pass, a high-pass, a DC blocker and an arctangent, freeze and tempo lock. */
class DelayEngine
{
public:
    static constexpr std::int64_t kLineLength = std::int64_t { 1 } << 20;
    static constexpr std::int64_t kLineMask = kLineLength - 1;
    static constexpr float kMeterDecay = 0.9f;
    static constexpr double kFallbackSampleRate = 44100.0;

    /** The parameter store the engine follows: one normalised value per parameter index. */
    using Store = std::span<const std::atomic<float>, kNumParameters>;

    /** Allocates both delay lines, zeroed (pages that cost nothing until written), and takes the process's
        shared waveform tables. */
    explicit DelayEngine (std::uint64_t seed = RandomSource::freshSeed());

    /** Clears the lines, the envelope follower and the filters; neither argument is used. */
    void prepare (double sampleRate, int maxBlock);

    /** Clears the lines, the envelope follower and the filters, like prepare(). */
    void reset() noexcept;

    /** Processes numSamples of channel 0 (and channel 1 when there are exactly two) in place. bpm is the
        host tempo when it gave one. */
    void process (float* const* channels, int numChannels, int numSamples, Store store,
                  std::optional<double> bpm, double sampleRate) noexcept;

    float inPeakLeft() const noexcept { return inPeaks[0].load (std::memory_order_relaxed); }
    float inPeakRight() const noexcept { return inPeaks[1].load (std::memory_order_relaxed); }
    float outPeakLeft() const noexcept { return outPeaks[0].load (std::memory_order_relaxed); }
    float outPeakRight() const noexcept { return outPeaks[1].load (std::memory_order_relaxed); }

    /** The engine's smoothed copy of a parameter. */
    float smoothed (ParameterIndex index) const noexcept { return smooth[static_cast<std::size_t> (index)]; }

    const ModulationSection& modulation() const noexcept { return modulator; }
    std::span<const float> line (int channel) const noexcept
    {
        const auto& samples = channelState[static_cast<std::size_t> (channel & 1)].line;
        return { samples.data(), static_cast<std::size_t> (samples.size()) };
    }
    std::int64_t writePosition() const noexcept { return write; }

private:
    struct Channel
    {
        zt::RecordingBuffer line { kLineLength };
    };

    /** Per-block settings shared by every sample of the block. */
    struct BlockSettings
    {
        BiquadPair::Coefficients lowpass;
        BiquadPair::Coefficients highpass;
        double dcCoefficient = 0.0;
        double sampleRate = kFallbackSampleRate;
        float beatsPerSecond = 1.0f;
        float samplesPerBeat = 0.0f;
        bool timeLocked = false;
        bool lowpassBypassed = false;
        bool rampsMove = false; // whether any block ramp has a step other than +0
    };

    /** Begins a block: the time glide, the ramps, the copied switches and the filter designs. */
    BlockSettings startBlock (Store store, int numSamples, std::optional<double> bpm,
                              double sampleRate) noexcept;

    /** Samples a block is worked through at a time, stage by stage: first everything that does not hear the
        lines (gains, modulation, smoothing, read offsets), then the reads, the feedback filters, the
        arctangent and the mix. */
    static constexpr int kStretch = 64;

    /** The values a stretch hands from stage to stage, one entry per sample. */
    struct Stretch
    {
        alignas (16) float x[2][kStretch];      // gained inputs (the right is the left in mono)
        alignas (16) float heads[4][kStretch];  // modulation: first head left, right; second head left, right
        alignas (16) float phases[4][kStretch]; // the heads' phases in table entries
        alignas (16) float envelope[kStretch];  // the envelope follower's amount
        alignas (16) float base[kStretch];      // the base delay in samples
        alignas (16) float offsets[4][kStretch]; // the heads' read offsets
        alignas (16) float weights[4][kStretch]; // the heads' cross-fade weights, with two heads
        alignas (16) float delayed[2][kStretch];
        alignas (16) float stored[2][kStretch]; // what the feedback filters pass to the arctangent
        alignas (16) float feedback[kStretch];
        alignas (16) float wet[kStretch];
        alignas (16) float outGain[kStretch];
    };

    /** A head's read offset in samples, locked to the beat when asked, brought into the line's range. */
    static float lineOffset (float offset, const BlockSettings& block) noexcept;

    /** The offset brought into the line's range when it lies beyond it or is not finite. */
    [[gnu::cold, gnu::noinline]] static float wrapOffset (float offset) noexcept;

    /** A 4-point Hermite read at `offset` samples behind the write position `at`. */
    static float readInterpolated (const float* line, std::int64_t at, float offset) noexcept;

    /** The line position `offset` samples behind the write position, whole samples only. */
    std::int64_t readPosition (float offset) const noexcept;

    /** What the modulation section reads, from the smoothed values as they are now. */
    ModulationControls modulationControls (bool stereo, const BlockSettings& block) const noexcept;

    /** The first stage of a stretch: everything up to the read offsets, sample by sample. */
    template <bool stereo>
    void prepareStretch (const float* const* inputs, int first, int count, Store store,
                         const BlockSettings& block, float* inPeak) noexcept;

    /** The cross-fade weights of a head's phases. */
    void crossFadeWeights (const float* phases, float* weights, int count) const noexcept;

    /** How many samples from `from` on (at least one) form a run whose reads all lie behind what the run
        writes, so that all of its reads can be made before any of its writes. */
    int clearReads (int from, int count, int numUsed, bool twoHeads) const noexcept;

    /** The reads of samples [from, to) of the stretch, both heads cross-faded. */
    template <bool stereo>
    void readStretch (int from, int to, bool twoHeads) noexcept;

    /** Sample j of the stretch through the feedback filters into `stretch.stored`; `checked`, a value that is
        not finite starts its channel's filters again from silence and is stored as 0. */
    template <bool stereo, bool checked>
    void filterSample (FeedbackFilters& f, int j, const BlockSettings& block) noexcept;

    /** Whether the filters gave finite values for samples [from, to), in both lanes. */
    bool storedFinite (int from, int to) const noexcept;

    /** Feeds the lines in use over samples [from, to), reads made. */
    template <bool stereo>
    void feedStretch (int from, int to, const BlockSettings& block) noexcept;

    /** Reads, filters and feeds samples [from, to) one by one. */
    template <bool stereo>
    void interleaveStretch (int from, int to, bool twoHeads, const BlockSettings& block) noexcept;

    /** Frozen: both lines loop at the left head's length, read without interpolation. */
    template <bool stereo>
    void loopStretch (int count) noexcept;

    /** The dry and delayed signals of a stretch mixed into the outputs, with their peaks. */
    void mixStretch (float* const* outputs, int first, int count, int numUsed, float* outPeak) noexcept;

    /** The samples of one block, for the left channel or both. */
    template <bool stereo>
    void renderSamples (float* const* outputs, int numSamples, Store store, const BlockSettings& block,
                        float* inPeak, float* outPeak) noexcept;

    /** Moves the smoothed values on by one sample; "time" stops exactly at the stored value. Adding a ramp
        step of +0 a second time changes no bit, so `addRamps` may skip it then. */
    void advanceSmoothing (Store store, bool addRamps) noexcept;

    std::array<Channel, 2> channelState;
    FeedbackFilters filters;
    ModulationSection modulator;

    std::int64_t write = 0;

    HeldResult<float> inGainPower;
    HeldResult<float> outGainPower;
    HeldResult<float> baseDelay; // for the sample rate below
    double baseDelayRate = 0.0;
    std::array<float, kNumParameters> smooth {};
    std::array<float, kNumParameters> increments {};
    float lastStoredTime;
    std::int64_t stretchWrite = 0; // the write position at the stretch's first sample
    Stretch stretch {};

    std::atomic<float> inPeaks[2] { 0.0f, 0.0f };
    std::atomic<float> outPeaks[2] { 0.0f, 0.0f };
};
} // namespace lagwell
