#include "frame/FrameProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// What a new instance of the plug-in this binary links costs: the time the factory and prepareToPlay take,
// for the first instance in the process and for later ones, and the memory a fresh instance holds resident.

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** Resident memory of the whole process in KiB. */
double residentKiB()
{
    long size = 0;
    long resident = 0;
    std::ifstream ("/proc/self/statm") >> size >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / 1024.0;
}

/** CPU time of the process in milliseconds. */
double cpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1e3 + static_cast<double> (now.tv_nsec) * 1e-6;
}

/** A new instance from the factory, prepared as a host prepares it before playing. */
std::unique_ptr<juce::AudioProcessor> preparedInstance()
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    instance->prepareToPlay (kRate, kBlock);
    return instance;
}

/** The first instance the process makes, before any benchmark runs: CPU time and resident memory it added. */
struct FirstInstance
{
    double milliseconds = 0.0;
    double kiB = 0.0;
};

FirstInstance& firstInstance()
{
    static FirstInstance first;
    return first;
}

/** Later instances: each iteration makes and prepares one and lets it go. The counters give the first
    instance's CPU time and resident memory, and the memory that eight more fresh instances each add. */
void newInstance (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto instance = preparedInstance();
        benchmark::DoNotOptimize (instance.get());
    }

    constexpr int kKept = 8;
    const double before = residentKiB();
    std::vector<std::unique_ptr<juce::AudioProcessor>> kept;
    for (int i = 0; i < kKept; ++i)
        kept.push_back (preparedInstance());
    state.counters["freshKiB"] = (residentKiB() - before) / kKept;
    state.counters["firstMs"] = firstInstance().milliseconds;
    state.counters["firstKiB"] = firstInstance().kiB;
}

/** Memory an instance holds after it has processed a second of stereo audio: its recordings grow only as far
    as they are written. */
void afterOneSecond (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double before = residentKiB();
        auto instance = preparedInstance();
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        for (int done = 0; done < static_cast<int> (kRate); done += kBlock)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (c, i, 0.25f * static_cast<float> ((done + i) % 101) / 101.0f);
            instance->processBlock (buffer, midi);
        }
        state.counters["playedKiB"] = residentKiB() - before;
    }
}

BENCHMARK (newInstance)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (afterOneSecond)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    const double kiB = residentKiB();
    const double start = cpuMilliseconds();
    auto first = preparedInstance();
    firstInstance() = { cpuMilliseconds() - start, residentKiB() - kiB };
    first.reset();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
