#pragma once

#include "tools/render/AudioFiles.h"
#include "tools/render/MidiNotes.h"

#include "frame/FrameProcessor.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace render
{
/** What follows the end of the input: nothing, a fixed length, or as long as the output keeps sounding. */
struct Tail
{
    enum class Mode
    {
        none,
        fixed,
        automatic
    };

    Mode mode = Mode::automatic;
    double seconds = 0.0; // the fixed length
};

/** The automatic tail ends once the output has stayed below this level for kAutoTailQuietSeconds. */
inline constexpr double kAutoTailThresholdDecibels = -90.0;
inline constexpr double kAutoTailQuietSeconds = 1.0;

/** The automatic tail's bound when a processor reports an endless tail (or a length that is not one). */
inline constexpr double kAutoTailCapSeconds = 30.0;

/** The processor runs in blocks of this many samples unless --block says otherwise, cut shorter where a
    MIDI message falls. */
inline constexpr int kDefaultBlockSize = 512;

/** The longest block --block takes: above any host's. */
inline constexpr int kLargestBlockSize = 65536;

/** One file through one processor. */
struct RenderJob
{
    std::filesystem::path input;
    std::filesystem::path output;
    SampleFormat format;
    Tail tail;
    std::optional<double> tempo; // beats per minute for the play head; without it the processor has none
    std::optional<std::string> midiFile;
    int blockSize = kDefaultBlockSize; // the largest block; a host's block size, to match what it plays
};

struct RenderResult
{
    std::int64_t inputFrames = 0;
    std::int64_t outputFrames = 0;
    double sampleRate = 0.0;
    int inputChannels = 0;
    int outputChannels = 0;
    std::int64_t clippedSamples = 0;
    std::vector<std::string> notes; // what the user should know about this render
};

/** Hooks for a caller that watches: progress after every block (frames done, frames expected, 0 while the
    automatic tail runs past the input) and the processor after every block. */
struct RenderWatch
{
    std::function<void (std::int64_t done, std::int64_t expected)> progress;
    std::function<void (zt::FrameProcessor& processor, std::int64_t blockStart, int numSamples)> afterBlock;

    /** Set (from a signal handler, say) to stop the render: it then throws an Interrupted. */
    const volatile std::sig_atomic_t* stop = nullptr;
};

/** A render stopped from outside; its output was not written. */
struct Interrupted
{
};

/** Opens the input, sets the processor's channels and sample rate for it, plays the input and the tail
    through it and writes the output, which appears under its name only when it is complete. */
RenderResult renderFile (zt::FrameProcessor& processor, const RenderJob& job, const RenderWatch& watch = {});

/** The channel configuration the processor offers for this many input channels; a RenderError naming the
    ones it offers otherwise. Returns the number of output channels. */
int outputChannelsFor (zt::FrameProcessor& processor, int inputChannels);
} // namespace render
