#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace zt::test
{
/** Settings a render makes at frame `at`, then lets settle, so that no block ramp depends on the block size
    (a new "time" still glides over the samples that follow). */
template <typename Index>
struct SettingsStep
{
    int at;
    std::vector<std::pair<Index, float>> settings;
};

/** Plays `frames` frames through the steps: at each step `set (index, value)` for its settings, then
    `settle()`, then `play (from, n)` for the frames up to the next step, in blocks of `block` frames; a
    `block` of 0 takes the sizes 1, 3, 64, 65 and 4096 in turn. With no steps the frames play settled from 0.
 */
template <typename Index, typename Set, typename Settle, typename Play>
void playInSteps (const std::vector<SettingsStep<Index>>& steps, int frames, int block, Set&& set,
                  Settle&& settle, Play&& play)
{
    const int mixed[] { 1, 3, 64, 65, 4096 };
    int blocks = 0;
    for (std::size_t s = 0; s < steps.size() || s == 0; ++s)
    {
        if (s < steps.size())
            for (const auto& [index, value] : steps[s].settings)
                set (index, value);
        settle();
        const int from = s < steps.size() ? steps[s].at : 0;
        const int to = s + 1 < steps.size() ? steps[s + 1].at : frames;
        for (int done = from; done < to; ++blocks)
        {
            const int n = std::min (block > 0 ? block : mixed[blocks % 5], to - done);
            play (done, n);
            done += n;
        }
    }
}
} // namespace zt::test
