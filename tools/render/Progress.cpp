/*
 * Draws one self-overwriting status line on standard error. update returns early unless the bar is
 * enabled and 100 ms have passed since the last picture; otherwise it rewrites the line after a
 * carriage return and an erase-line escape. Speed is the audio seconds done divided by the
 * wall-clock seconds since construction. With an expected length the line shows a bar, a
 * percentage and the time left; without one it shows a full bar and the audio time rendered.
 * finish erases the line only if update ever drew it.
 */
#include "tools/render/Progress.h"

#include <algorithm>
#include <cstdio>

namespace render
{
namespace
{
constexpr auto kRedrawInterval = std::chrono::milliseconds (100);
constexpr int kBarWidth = 24;

std::string clockText (double seconds)
{
    // Rounds to whole seconds and never carries into hours: 125.4 gives "2:05" and 3725 gives
    // "62:05".
    const auto whole = static_cast<long> (seconds + 0.5);
    char text[32];
    std::snprintf (text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
} // namespace

Progress::Progress (std::string labelToShow, double rate, bool enable)
    : label (std::move (labelToShow))
    , sampleRate (rate)
    , enabled (enable)
{
}

double Progress::speed (std::int64_t done) const
{
    const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    return elapsed > 0.0 ? static_cast<double> (done) / sampleRate / elapsed : 0.0;
}

void Progress::update (std::int64_t done, std::int64_t expected)
{
    const auto now = Clock::now();
    // The first picture waits one interval too, so the speed it shows is measured over more than a block.
    if (!enabled || now - lastDrawn < kRedrawInterval)
        return;
    lastDrawn = now;
    drawn = true;

    const auto times = speed (done);
    std::string bar;
    char status[96];
    if (expected > 0)
    {
        const auto fraction =
            std::clamp (static_cast<double> (done) / static_cast<double> (expected), 0.0, 1.0);
        const auto filled = static_cast<int> (fraction * kBarWidth);
        bar = std::string (static_cast<size_t> (filled), '#') +
              std::string (static_cast<size_t> (kBarWidth - filled), '-');
        // Remaining audio time divided by speed: 480000 frames left at 48000 Hz and 20x is 10 s /
        // 20 = 0.5 s, which rounds to "0:01".
        const auto left = times > 0.0 ? static_cast<double> (expected - done) / sampleRate / times : 0.0;
        std::snprintf (status, sizeof status, "%3d%%  %.0fx real time  %s left",
                       static_cast<int> (fraction * 100.0), times, clockText (left).c_str());
    }
    else
    {
        bar = std::string (static_cast<size_t> (kBarWidth), '#');
        std::snprintf (status, sizeof status, "tail  %.0fx real time  %s rendered", times,
                       clockText (static_cast<double> (done) / sampleRate).c_str());
    }
    std::fprintf (stderr, "\r\033[K%s [%s] %s", label.c_str(), bar.c_str(), status);
    std::fflush (stderr);
}

void Progress::finish()
{
    if (enabled && drawn)
    {
        std::fprintf (stderr, "\r\033[K");
        std::fflush (stderr);
    }
}
} // namespace render
