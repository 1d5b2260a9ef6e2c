#pragma once

#include "frame/Engine.h"
#include "frame/PeakMeter.h"
#include "frame/RecordingBuffer.h"
#include "lagwell/DelayParameters.h"
#include "lagwell/FeedbackFilters.h"
#include "lagwell/HeldResult.h"
#include "lagwell/ModulationSection.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace lagwell
{
/** The modulated delay: one or two cross-faded Hermite read heads per channel, feedback through a
    resonant low-pass, a high-pass, a DC blocker and an arctangent, freeze and tempo lock. */
class DelayEngine : public zt::PeakMeters
{
public:
    static constexpr std::int64_t kLineLength = std::int64_t { 1 } << 20;
    static constexpr std::int64_t kLineMask = kLineLength - 1;

    /** The parameter store the engine follows: one normalised value per parameter index. */
    using Store = std::span<const std::atomic<float>, kNumParameters>;

    /** Allocates both delay lines, zeroed (pages that cost nothing until written), and takes the process's
        shared waveform tables. */
    explicit DelayEngine (std::uint64_t seed = RandomSource::freshSeed());

    /** Clears the lines, the envelope follower and the filters; the engine needs nothing else before it
        plays. */
    void reset() noexcept;

    /** Has the recordings made resident in the background from the first block on, so that the audio thread
        takes no page fault for them (zt::BackgroundPager); for instances a host plays, not the audio thread.
     */
    void populateRecordingsOnceWritten();

    /** Processes the block's input channel (or both, when there are exactly two) in place; its layouts have
       as many outputs as inputs. */
    void process (const zt::AudioBlock& io, Store store, const zt::HostTime& host) noexcept;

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
        double sampleRate = zt::kFallbackSampleRate;
        float beatsPerSecond = 1.0f;
        float samplesPerBeat = 0.0f;
        bool timeLocked = false;
        bool lowpassBypassed = false;
        bool rampsMove = false; // whether any block ramp has a step other than +0
    };

    /** Begins a block: the time glide, the ramps, the copied switches and the filter designs. */
    BlockSettings startBlock (Store store, int numSamples, const zt::HostTime& host) noexcept;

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
        zt::Double2 filterIn[kStretch];         // what enters the feedback filters, left and right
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

    /** The first stage of a stretch: everything up to the read offsets. */
    template <bool stereo>
    void prepareStretch (const float* const* inputs, int first, int count, Store store,
                         const BlockSettings& block, float* inPeak) noexcept;

    /** Samples [from, to) of the stretch with the smoothed values as they are at `from`: the gains, the
        inputs and their peaks, the modulation when `modulated`, and the base delay; moves the smoothed values
        on by a sample each, adding the ramps when `addRamps`. Returns the modulation's controls. */
    template <bool stereo>
    ModulationControls prepareSamples (const float* left, const float* right, int from, int to, bool addRamps,
                                       bool modulated, Store store, const BlockSettings& block,
                                       float* inPeak) noexcept;

    /** The whole stretch while the ramps hold, the block's first sample with the rest where it can. */
    template <bool stereo>
    ModulationControls prepareHeld (const float* left, const float* right, int first, int count, Store store,
                                    const BlockSettings& block, float* inPeak) noexcept;

    /** The modulation of samples [from, to) of the stretch. */
    void modulate (int from, int to, const ModulationControls& controls) noexcept;

    /** The heads' read offsets from the base delay, the modulation and the envelope, and the cross-fade
        weights with two heads. */
    template <bool stereo>
    void headOffsets (int count, bool twoHeads, const BlockSettings& block) noexcept;

    /** The cross-fade weights of a head's phases. */
    void crossFadeWeights (const float* phases, float* weights, int count) const noexcept;

    /** How many samples from `from` on (at least one) form a run whose reads all lie behind what the run
        writes, so that all of its reads can be made before any of its writes. */
    int clearReads (int from, int count, int numUsed, bool twoHeads) const noexcept;

    /** The reads of samples [from, to) of the stretch, both heads cross-faded. */
    template <bool stereo>
    void readStretch (int from, int to, bool twoHeads) noexcept;

    /** What enters the feedback filters at sample j of the stretch, and at samples [from, to). */
    template <bool stereo>
    void filterInput (int j) noexcept;
    template <bool stereo>
    void filterInputs (int from, int to) noexcept;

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
    bool weightsModulated = false; // whether the modulation wrote the stretch's cross-fade weights
    Stretch stretch {};
};
} // namespace lagwell
