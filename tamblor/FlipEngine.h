#pragma once

#include "frame/Engine.h"
#include "frame/PeakMeter.h"
#include "frame/RecordingBuffer.h"
#include "tamblor/TamblorParameters.h"

#include <atomic>
#include <cstdint>
#include <span>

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
class FlipEngine : public zt::PeakMeters
{
public:
    /** The parameter store the engine follows: one normalised value per parameter index. */
    using Store = std::span<const std::atomic<float>, kNumParameters>;

    static constexpr std::int64_t kRingLength = std::int64_t { 1 } << 21;
    static constexpr std::int64_t kRingMask = kRingLength - 1;

    /** Ring samples left unread by steady segments: a crossfade summed in single precision can end about
        4,000 samples late and so read about 8,000 samples further back; 2^14 leaves twice that. */
    static constexpr std::int64_t kReachMargin = std::int64_t { 1 } << 14;

    /** Maps both rings as zero pages; indices, fade and meters start at 0, ramps at the default targets. */
    FlipEngine();

    /** Clears both rings (what was written of them); the engine needs nothing else before it plays. */
    void reset() noexcept;

    /** Has the recordings made resident in the background from the first block on, so that the audio thread
        takes no page fault for them (zt::BackgroundPager); for instances a host plays, not the audio thread.
     */
    void populateRecordingsOnceWritten();

    /** Processes the block's input channels in place (channel 0 -> left ring, channel 1 -> right ring;
        channels from 2 on are left untouched). The targets are read from the store at block start,
        "tempolock" on every sample (another thread may write it). The host's tempo is given only when the
        caller asked the play head for it, which it does only while "tempolock" is on at block start. */
    void process (const zt::AudioBlock& io, Store store, const zt::HostTime& host) noexcept;

    /** The targets a block ramps to: the stored "fliptime", "overlap", "ingain" and "outgain". */
    static FlipTargets targetsIn (Store store) noexcept;

    /** Samples since the current segment began: 0 right after the sample that started it. */
    std::int64_t segmentCounter() const noexcept { return heads.counter; }

    const float* recording (int channel) const noexcept
    {
        return channel == 0 ? leftRing.data() : rightRing.data();
    }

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

        /** Samples played since the rings were last silent throughout. A read lagging further behind the
            write index than that finds silence, and takes it without touching the ring, whose page there
            may never have been mapped. */
        std::int64_t recorded = 0;

        float fade = 0.0f;
    };

    /** Length of the next segment in samples for ramped fliptime t and overlap o. */
    static float segmentLength (float t, float o, bool locked, float beat, double sampleRate) noexcept;

    /** Records one input sample into a ring and returns the crossfaded reversed output for it; a head whose
        read is not `recorded` reads silence. */
    static float nextSample (float* ring, const Heads& h, float in, float inGain, float outGain,
                             float& inPeak, float& outPeak, bool newRecorded, bool oldRecorded) noexcept;

    /** The work of process() on a block of at least one sample, in two builds: one whose reads may reach
        past what was recorded since the rings were silent (`young`), and one whose reads cannot. */
    template <bool young>
    __attribute__ ((noinline)) void render (const zt::AudioBlock& io, Store store, const zt::HostTime& host,
                                            const FlipTargets& targets, BlockPeaks& peaks) noexcept;

    /** Moves the read heads and the fade on by one sample, starting a new segment when one is due. */
    static void advance (Heads& h, float length, float fadeStep) noexcept;

    zt::RecordingBuffer leftRing;
    zt::RecordingBuffer rightRing;

    /** Kept here between blocks; a block works on a local copy, which the recordings cannot alias. */
    Heads heads;
    FlipTargets previous;
};
} // namespace tamblor
