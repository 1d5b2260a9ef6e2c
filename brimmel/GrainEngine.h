#pragma once

#include "brimmel/BrimmelParameters.h"
#include "brimmel/GrainVoices.h"
#include "frame/Engine.h"
#include "frame/PeakMeter.h"
#include "frame/RecordingBuffer.h"
#include "frame/ResonantLowpass.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace brimmel
{
/** A MIDI message as the engine reads it: status byte and two data bytes. */
struct MidiEvent
{
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

/** A parameter write that a MIDI message asks the host-notifying setter for. */
struct ParameterWrite
{
    int index = 0;
    float value = 0.0f; // normalised
};

/** The writes of one MIDI message, in the order they are to be made. */
struct MidiWrites
{
    std::array<ParameterWrite, kNumSteps> writes {};
    int count = 0;

    const ParameterWrite* begin() const noexcept { return writes.data(); }
    const ParameterWrite* end() const noexcept { return writes.data() + count; }
};

/** What a MIDI message asks for: a note-on switches its scale step on and sets the octave, a note-off (or a
    note-on of velocity 0) switches the step off, controller 123 switches every step off; nothing else. */
MidiWrites midiWrites (const MidiEvent& event) noexcept;

/** The granular delay's audio side: input gain, two long recordings fed through a resonant low-pass, a DC
    blocker and a saturator together with the fed-back grain signal, the grain voices, the mix and the peak
    meters. */
class GrainEngine : public zt::PeakMeters
{
public:
    using Store = std::span<const std::atomic<float>, kNumParameters>;

    static constexpr std::int64_t kRingLength = GrainVoices::kRingLength;
    static constexpr std::int64_t kRingMask = GrainVoices::kRingMask;

    /** Maps both recordings as zero pages; copies at 0 except the two gains at 0.5, no scale step on. */
    GrainEngine();

    /** Frees every voice, zeroes both recordings (what was written of them), the sample counter, the grain
       schedule and the filters; keeps the write position, the scale steps, the parameter copies and the
       meters. The engine needs nothing else before it plays. */
    void reset() noexcept;

    /** Has the recordings made resident in the background from the first block on, so that the audio thread
        takes no page fault for them (zt::BackgroundPager); for instances a host plays, not the audio thread.
     */
    void populateRecordingsOnceWritten();

    void seed (std::uint32_t state) noexcept { voices.seed (state); }

    /** Processes the block in place: channel 0 is the left input and output, channel 1 the right. With one
        input the left input serves as both; outputs beyond the block's outputs are not written. The store is
        read at block start, "timelock" and "just" on every sample. */
    void process (const zt::AudioBlock& io, Store store, const zt::HostTime& host) noexcept;

    /** The enabled scale steps, in the order they were enabled. */
    std::span<const int> steps() const noexcept
    {
        return { stepList.data(), static_cast<std::size_t> (stepCount) };
    }

    float copy (int index) const noexcept { return copies[static_cast<std::size_t> (index)]; }
    std::int64_t sampleCounter() const noexcept { return counter; }
    std::int64_t writePosition() const noexcept { return writeIndex; }
    const float* recording (int channel) const noexcept { return channel == 0 ? left.data() : right.data(); }
    const GrainVoices& grainVoices() const noexcept { return voices; }

private:
    /** Biquad and DC-blocker state of one recording, or (in lanes of four floats) of both. */
    template <typename T>
    struct FilterState
    {
        T x1 {}, x2 {}, y1 {}, y2 {};
        T dcIn {}, dcOut {};
    };
    using RecordFilter = FilterState<float>;

    using LowPass = zt::BiquadCoefficients<float>;

    static LowPass designLowPass (float f, float r, double sampleRate) noexcept;

    /** Filters and DC-blocks one sample on its way into a recording, or one of each recording in the lanes
        of four floats; the saturator follows. */
    template <typename T>
    static T filterSample (FilterState<T>& state, const LowPass& lp, T x, bool bypass, float dcR) noexcept;

    /** What the engine works with on every sample of a stretch, kept apart from the copies the voices use. */
    struct StretchSamples
    {
        using Samples = std::array<float, VoiceStretch::kLength>;
        std::array<bool, VoiceStretch::kLength> locked {};
        std::array<bool, VoiceStretch::kLength> just {};
        Samples feedback {};
        Samples wetDry {};
        std::array<Samples, 2> in {};
        std::array<Samples, 2> out {};
        VoiceStretch::Sums grains {};
        std::array<float, 2 * VoiceStretch::kLength> recorded {}; // left and right, sample by sample
    };

    /** Takes the block's scale-step switches from the store into the flags and the step list. */
    void updateSteps (Store store) noexcept;

    zt::RecordingBuffer left;
    zt::RecordingBuffer right;
    std::int64_t writeIndex = 0;
    std::int64_t counter = 0;

    EngineCopies copies {};
    float timeStep = 0.0f;
    float rememberedTime = 0.0f; // equals the copy's start, so the first block glides only if "time" is not 0

    std::array<bool, kNumSteps> stepOn {};
    std::array<int, kNumSteps> stepList {};
    int stepCount = 0;

    std::array<RecordFilter, 2> filters {};
    GrainVoices voices;

    // A stretch rendered voice by voice: the voices' work space, the engine's samples, and the voices as the
    // stretch began, for playing it again sample by sample.
    VoiceStretch stretch;
    StretchSamples samples;
    GrainVoices voicesBefore;
};
} // namespace brimmel
