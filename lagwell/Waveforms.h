#pragma once

#include <cstdint>
#include <vector>

namespace lagwell
{
/** The oscillator's five one-cycle tables. They never change, so one set serves every instance. */
class Waveforms
{
public:
    static constexpr std::int64_t kLength = std::int64_t { 1 } << 20;
    static constexpr std::int64_t kMask = kLength - 1;

    /** The process's one set, built on first use (about 20 MB). */
    static const Waveforms& shared();

    /** Builds all five tables; shared() is the way to get them outside tests. */
    Waveforms();

    const float* sine() const noexcept { return sineTable.data(); }
    const float* triangle() const noexcept { return triangleTable.data(); }
    const float* square() const noexcept { return squareTable.data(); }
    const float* risingRamp() const noexcept { return risingTable.data(); }
    const float* fallingRamp() const noexcept { return fallingTable.data(); }

private:
    std::vector<float> sineTable;
    std::vector<float> triangleTable;
    std::vector<float> squareTable;
    std::vector<float> risingTable;
    std::vector<float> fallingTable;
};

/** The entry a phase in table entries selects: its integer part, masked, so any value stays in range. */
inline std::int64_t tableIndex (float phase) noexcept
{
    return phase >= 0.0f && phase < static_cast<float> (Waveforms::kLength)
               ? static_cast<std::int64_t> (phase) & Waveforms::kMask
               : 0;
}
} // namespace lagwell
