#pragma once

#include <cstdint>
#include <memory>

namespace lagwell
{
/** The oscillator's five one-cycle tables. They never change, so one set serves every instance. The sine and
    the square, which take millions of sines to build, come built into the library where the build could do
    that; the three straight-line shapes are built on first use, in a few milliseconds. */
class Waveforms
{
public:
    static constexpr std::int64_t kLength = std::int64_t { 1 } << 20;
    static constexpr std::int64_t kMask = kLength - 1;

    /** The process's one set, made on first use. */
    static const Waveforms& shared();

    /** Takes the built-in tables, and builds the rest; shared() is the way to get them outside tests. */
    Waveforms();

    const float* sine() const noexcept { return sineTable; }
    const float* triangle() const noexcept { return triangleTable; }
    const float* square() const noexcept { return squareTable; }
    const float* risingRamp() const noexcept { return risingTable; }
    const float* fallingRamp() const noexcept { return fallingTable; }

    /** Whether the sine and the square came built into the library rather than built at run time. */
    static bool builtIn() noexcept;

    /** Entry i of the triangle, for one entry or for four side by side (floats that hold whole numbers). */
    template <typename T>
    static T triangleEntry (T i) noexcept
    {
        constexpr float kStep = 1.0f / static_cast<float> (kLength);
        return i < static_cast<float> (kLength / 2) ? 4.0f * i * kStep - 1.0f : -4.0f * i * kStep + 3.0f;
    }

    /** Each shape, written into kLength entries at `out`: the formulas every table comes from. */
    static void writeSine (float* out) noexcept;
    static void writeSquare (float* out);
    static void writeTriangle (float* out) noexcept;
    static void writeRisingRamp (float* out) noexcept;
    static void writeFallingRamp (float* out) noexcept;

private:
    std::unique_ptr<float[]> built; // the tables made at run time, one after another
    const float* sineTable;
    const float* triangleTable;
    const float* squareTable;
    const float* risingTable;
    const float* fallingTable;
};

/** The entry a phase in table entries selects: its integer part, masked, so any value stays in range. */
inline std::int64_t tableIndex (float phase) noexcept
{
    return phase >= 0.0f && phase < static_cast<float> (Waveforms::kLength)
               ? static_cast<std::int64_t> (phase) & Waveforms::kMask
               : 0;
}
} // namespace lagwell
