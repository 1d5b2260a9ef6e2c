#pragma once

#include "frame/RecordingBuffer.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace tamblor
{
/** Per-block parameter targets: the stored normalised values, read once at block start. */
struct FlipTargets
{
    float flipTime = 0.5f; // normalised "fliptime"
    float overlap = 0.15f; // normalised "overlap"
    float inGain = 0.5f;   // normalised "ingain"
    float outGain = 0.5f;  // normalised "outgain"
};

/** Plays the input back in reversed, crossfaded segments. */
class FlipEngine
{
public:
    static constexpr std::int64_t kRingLength = std::int64_t { 1 } << 21;
    static constexpr std::int64_t kRingMask = kRingLength - 1;
    static constexpr float kMeterDecay = 0.9f;
    static constexpr double kFallbackSampleRate = 44100.0;

    /** Ring samples left unread by steady segments: a crossfade summed in single precision can end about
        4,000 samples late and so read about 8,000 samples further back; 2^14 leaves twice that. */
    static constexpr std::int64_t kReachMargin = std::int64_t { 1 } << 14;

    /** Maps both rings as zero pages; indices, fade and meters start at 0, ramps at the default targets. */
    FlipEngine();

    /** Clears both rings only (what was written of them); neither argument is used. */
    void prepare (double sampleRate, int maxBlock);

    /** Clears both rings only, like prepare(). */
    void reset() noexcept;

    /** Processes numSamples of up to numChannels channel pointers in place (channel 0 -> left ring,
        channel 1 -> right ring; channels from 2 on are left untouched). tempoLock is the live stored
        "tempolock" value, read on every sample (another thread may write it). bpm is the host tempo,
        present only when the caller queried the play head (it does so only when tempolock > 0.5 at block
        start). */
    void process (float* const* channels, int numChannels, int numSamples, const FlipTargets& targets,
                  const std::atomic<float>& tempoLock, std::optional<double> bpm, double sampleRate) noexcept;

    float inPeakLeft() const noexcept { return inPeaks[0].load (std::memory_order_relaxed); }
    float inPeakRight() const noexcept { return inPeaks[1].load (std::memory_order_relaxed); }
    float outPeakLeft() const noexcept { return outPeaks[0].load (std::memory_order_relaxed); }
    float outPeakRight() const noexcept { return outPeaks[1].load (std::memory_order_relaxed); }

    /** Samples since the current segment began: 0 right after the sample that started it. */
    std::int64_t segmentCounter() const noexcept { return heads.counter; }

private:
    /** Where the write and read heads are, how far the segment has run and the crossfade. */
    struct Heads
    {
        std::int64_t writeIndex = 0;
        std::int64_t newIndex = 0;
        std::int64_t oldIndex = 0;
        std::int64_t counter = 0;

        /** How far behind the write index each read head will be on the next sample. */
        std::int64_t newLag = 0;
        std::int64_t oldLag = 0;

        float fade = 0.0f;
    };

    /** Length of the next segment in samples for ramped fliptime t and overlap o. */
    static float segmentLength (float t, float o, bool locked, float beat, double sampleRate) noexcept;

    /** Records one input sample into a ring and returns the crossfaded reversed output for it. */
    static float nextSample (float* ring, const Heads& h, float in, float inGain, float outGain,
                             float& inPeak, float& outPeak) noexcept;

    /** Moves the read heads and the fade on by one sample, starting a new segment when one is due. */
    static void advance (Heads& h, float length, float fadeStep) noexcept;

    zt::RecordingBuffer leftRing;
    zt::RecordingBuffer rightRing;

    /** Kept here between blocks; a block works on a local copy, which the recordings cannot alias. */
    Heads heads;
    FlipTargets previous;

    std::atomic<float> inPeaks[2] { 0.0f, 0.0f };
    std::atomic<float> outPeaks[2] { 0.0f, 0.0f };
};
} // namespace tamblor
