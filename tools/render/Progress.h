#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace render
{
/** A one-line progress bar on the terminal: percentage, speed as a multiple of real time, time left. */
class Progress
{
public:
    /** label names the file; the bar only draws when enabled (a terminal, and not --quiet). */
    Progress (std::string label, double sampleRate, bool enabled);

    /** Frames done so far of the frames expected; expected 0 means the length is not known yet. */
    void update (std::int64_t done, std::int64_t expected);

    /** Clears the line. */
    void finish();

    /** The speed of the whole render so far, as a multiple of real time. */
    double speed (std::int64_t done) const;

private:
    using Clock = std::chrono::steady_clock;

    std::string label;
    double sampleRate;
    bool enabled;
    Clock::time_point start = Clock::now();
    Clock::time_point lastDrawn = start;
    bool drawn = false;
};
} // namespace render
