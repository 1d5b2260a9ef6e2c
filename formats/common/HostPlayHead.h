#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace zt::formats
{
/** The host's transport as a format layer last heard of it, handed to the processor as its play head. A
    layer that asks the host each block (VST2) sets it whole before the block; a layer that hears only of
    changes (LV2) sets what each message carries, and the rest stays as it was. Set and read on the audio
    thread only. */
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!known)
            return {};
        PositionInfo position;
        position.setIsPlaying (playing);
        if (bpm)
            position.setBpm (*bpm);
        if (samples)
            position.setTimeInSamples (*samples);
        return position;
    }

    /** The host told nothing of its transport: the processor hears of no play head position. */
    void forget() noexcept
    {
        known = false;
        playing = false;
        bpm.reset();
        samples.reset();
    }

    void setPlaying (bool isPlaying) noexcept
    {
        known = true;
        playing = isPlaying;
    }

    /** A tempo in beats per minute; one that is not a finite positive number is no tempo. */
    void setTempo (std::optional<double> beatsPerMinute) noexcept
    {
        known = true;
        bpm = beatsPerMinute && std::isfinite (*beatsPerMinute) && *beatsPerMinute > 0.0 ? beatsPerMinute
                                                                                         : std::nullopt;
    }

    /** The position in samples; one that does not fit a 64-bit count is no position. */
    void setTimeInSamples (std::optional<double> position) noexcept
    {
        known = true;
        samples = position && std::isfinite (*position) && std::abs (*position) < 9.0e18
                      ? std::optional<std::int64_t> (static_cast<std::int64_t> (*position))
                      : std::nullopt;
    }

private:
    bool known = false;
    bool playing = false;
    std::optional<double> bpm;
    std::optional<std::int64_t> samples;
};
} // namespace zt::formats
