#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zt::torture
{
/** What the driver needs of one plug-in: a fresh processor and its four peak meters (a processor that is not
    a zt::FrameProcessor, such as a plug-in loaded through a format, is driven through its parameter objects
    and the layouts its check accepts). */
struct Subject
{
    std::function<std::unique_ptr<juce::AudioProcessor>()> create;
    std::function<std::array<float, 4> (juce::AudioProcessor&)> meters;

    /** Behind a format wrapper (zthost) the driver acts as a well-behaved host where the formats demand it:
        it prepares before the first block, keeps blocks within the prepared maximum and passes the layout's
        channels; and it leaves the wrapper's own allocations, and its exact state round trip (a wrapper adds
        parameters of its own; zthost --check compares what a host sees), to the host side. */
    bool hostedThroughFormat = false;
};

/** Plays one seeded episode of the given number of blocks against a fresh processor; returns an empty string
    when every check held, else what failed and in which block. */
std::string runEpisode (const Subject& subject, std::uint64_t seed, int blocks);

/** Runs the torture from the command line (--help lists the options); returns the process exit code. */
int runFromCommandLine (const Subject& subject, int argc, char** argv);

/** The subject for a processor class whose engine offers the four meters. */
template <typename Processor>
Subject subjectFor()
{
    return { [] { return std::make_unique<Processor>(); },
             [] (juce::AudioProcessor& processor)
             {
                 const auto& engine = static_cast<Processor&> (processor).getEngine();
                 return std::array<float, 4> { engine.inPeakLeft(), engine.inPeakRight(),
                                               engine.outPeakLeft(), engine.outPeakRight() };
             } };
}
} // namespace zt::torture
