/*
 * Gives the render tests their shared tools: a fresh temporary folder per test, interleaved audio
 * that is read and written through the renderer's own InputFile and OutputFile, repeatable noise
 * to feed it, and a way to run the zentrobel-render executable through the shell and collect its
 * exit code and everything it prints.
 */
#pragma once

#include "tools/render/AudioFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace render::test
{
/** A fresh folder for one test's files, removed with everything in it afterwards. */
class TestFolder
{
public:
    TestFolder()
    {
        // The process id keeps concurrent test processes apart, and the counter keeps apart the
        // folders one process makes.
        static int count = 0;
        path = std::filesystem::temp_directory_path() /
               ("zt-render-test-" + std::to_string (::getpid()) + "-" + std::to_string (++count));
        // Clears a folder left over from an earlier run that had the same process id.
        std::filesystem::remove_all (path);
        std::filesystem::create_directories (path);
    }

    ~TestFolder()
    {
        // The overload that takes an error code does not throw, so a folder that cannot be removed
        // cannot end a test that is already failing.
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

    std::filesystem::path operator/ (const std::string& name) const { return path / name; }

    /** The names of every file in the folder, hidden ones included. */
    std::vector<std::string> fileNames() const
    {
        std::vector<std::string> names;
        // Walks subfolders too, so a stray file anywhere shows up as a relative path; sorting lets
        // tests compare the result with a fixed list.
        for (const auto& entry : std::filesystem::recursive_directory_iterator (path))
            names.push_back (std::filesystem::relative (entry.path(), path).string());
        std::sort (names.begin(), names.end());
        return names;
    }

    std::filesystem::path path;
};

/** Interleaved samples and their shape. */
struct Audio
{
    int channels = 0;
    double sampleRate = 0.0;
    std::vector<float> samples;

    std::int64_t frames() const
    {
        // No channels means no frames, rather than a division by zero.
        return channels > 0 ? static_cast<std::int64_t> (samples.size()) / channels : 0;
    }
    float at (std::int64_t frame, int channel) const
    {
        // Stereo frame 3, channel 1 is sample 3 * 2 + 1 = 7.
        return samples[static_cast<size_t> (frame * channels + channel)];
    }
};

inline Audio readAudio (const std::filesystem::path& path)
{
    InputFile file (path);
    Audio audio { file.channels(), file.sampleRate(), {} };
    audio.samples.resize (static_cast<size_t> (file.frames() * file.channels()));
    // Shrinks the buffer to the frames the read returned, so a short read gives a shorter Audio
    // instead of trailing zeros.
    audio.samples.resize (
        static_cast<size_t> (file.read (audio.samples.data(), file.frames()) * file.channels()));
    return audio;
}

inline void writeAudio (const std::filesystem::path& path, const Audio& audio)
{
    OutputFile file (path, audio.channels, audio.sampleRate, {});
    file.write (audio.samples.data(), audio.frames());
    // An OutputFile that is not committed leaves no file behind.
    file.commit();
}

/** White noise at about -10 dBFS, a different sequence on every channel. */
inline Audio noise (int channels, double sampleRate, std::int64_t frames)
{
    Audio audio { channels, sampleRate, std::vector<float> (static_cast<size_t> (frames * channels)) };
    // The fixed seed gives the same samples for the same arguments; the channels take turns
    // drawing from the one generator.
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);
    for (auto& sample : audio.samples)
        sample = uniform (random);
    return audio;
}

struct CommandResult
{
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

/** Runs a shell command line and collects what it prints. */
inline CommandResult runCommand (const std::string& commandLine)
{
    CommandResult result;
    // Merging stderr into the pipe lets failures be shown with the output; if popen fails, the
    // result keeps exit code -1 and no output.
    FILE* pipe = ::popen ((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char chunk[512];
    while (const auto got = std::fread (chunk, 1, sizeof chunk, pipe))
        result.output.append (chunk, got);
    const auto status = ::pclose (pipe);
    // A command killed by a signal also reports -1.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

/** Runs zentrobel-render with these arguments. */
inline CommandResult runRenderer (const std::string& arguments)
{
    // The quotes keep an executable path that contains spaces in one piece.
    return runCommand (std::string ("'") + ZT_RENDER_EXECUTABLE + "' " + arguments);
}

/** The path quoted for the shell. */
inline std::string shellQuoted (const std::filesystem::path& path)
{
    std::string text ("'");
    text.append (path.string()).append ("'");
    return text;
}

/** A whole file as bytes. */
inline std::string fileContents (const std::filesystem::path& path)
{
    std::ifstream stream (path, std::ios::binary);
    std::string bytes (static_cast<size_t> (std::filesystem::file_size (path)), '\0');
    stream.read (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    return bytes;
}
} // namespace render::test
