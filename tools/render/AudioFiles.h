#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace render
{
/** An audio file being read, block by block, as interleaved floats. */
class InputFile
{
public:
    /** Opens the file; a RenderError says why it cannot be read. */
    explicit InputFile (const std::filesystem::path& path);
    ~InputFile();
    InputFile (const InputFile&) = delete;
    InputFile& operator= (const InputFile&) = delete;

    int channels() const noexcept { return info.channels; }
    double sampleRate() const noexcept { return info.samplerate; }
    std::int64_t frames() const noexcept { return info.frames; }

    /** Reads up to numFrames frames; returns how many it read (0 at the end). */
    std::int64_t read (float* interleaved, std::int64_t numFrames);

private:
    std::filesystem::path path;
    SF_INFO info {};
    SNDFILE* file = nullptr;
};

/** Sample format of an output file: float, or integers of 16 or 24 bits with dither. */
struct SampleFormat
{
    std::optional<int> bits; // nothing: the container's float format where it has one
};

/** An audio file being written. It is written to a temporary file beside the target and renamed over the
    target by commit(); destroyed without commit, it removes the temporary file, so no half-written output
    is ever left under the target's name. */
class OutputFile
{
public:
    /** The container follows the extension: .wav, .flac, .ogg (Vorbis), .aif or .aiff. */
    OutputFile (const std::filesystem::path& target, int channels, double sampleRate, SampleFormat format);
    ~OutputFile();
    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    void write (const float* interleaved, std::int64_t numFrames);

    /** Finishes the file and moves it to the target name. */
    void commit();

    /** Samples that had to be clipped to fit the integer sample size. */
    std::int64_t clippedSamples() const noexcept { return clipped; }

    /** Whether the name's extension is one of the containers we write. */
    static bool knowsContainer (const std::filesystem::path& target);

    /** Checks that a target name has a container we write, without opening anything. */
    static void checkTarget (const std::filesystem::path& target, SampleFormat format);

private:
    std::filesystem::path target;
    std::filesystem::path temporary;
    int numChannels = 0;
    std::optional<int> bits;
    SNDFILE* file = nullptr;
    std::vector<int> quantised;
    std::minstd_rand dither { 1 };
    std::int64_t clipped = 0;
};
} // namespace render
