#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace lagwell
{
/** The oscillator's five one-cycle shapes. The sine and the square, which take millions of sines to make, are
    tables; one set serves every instance, and where the build could do that they come built into the library
    as read-only data, which costs no memory until its pages are read. The triangle and the two ramps are
    straight lines: their entries are worked out, with the arithmetic that made their tables, whenever they
    are read, so they need no table at all. */
class Waveforms
{
public:
    static constexpr std::int64_t kLength = std::int64_t { 1 } << 20;
    static constexpr std::int64_t kMask = kLength - 1;

    enum class Shape
    {
        sine,
        triangle,
        square,
        risingRamp,
        fallingRamp
    };

    /** The process's one set, made on first use. */
    static const Waveforms& shared();

    /** Takes the built-in tables, or makes them where the build could not build them in; shared() is the
        way to get them outside tests. */
    Waveforms();

    const float* sine() const noexcept { return sineTable; }
    const float* square() const noexcept { return squareTable; }

    /** The table a shape reads its entries from; none for the shapes that work them out. */
    const float* table (Shape shape) const noexcept
    {
        return shape == Shape::sine ? sineTable : shape == Shape::square ? squareTable : nullptr;
    }

    /** Reads a shape's table through once, so that its pages are in memory before the audio thread needs
        them: for the thread that makes an instance or selects a shape, never the audio thread. The first
        call for a table does the work; later ones return at once. A table whose pages were never read in
        this way is still read as it is, where the kernel brings each page in on first touch. */
    void pageIn (Shape shape) const noexcept;

    /** Whether a shape's table has been read in by pageIn; a shape without a table needs nothing. */
    bool pagedIn (Shape shape) const noexcept
    {
        return shape == Shape::sine     ? sinePagedIn.load (std::memory_order_acquire)
               : shape == Shape::square ? squarePagedIn.load (std::memory_order_acquire)
                                        : true;
    }

    /** Whether the sine and the square came built into the library rather than made at run time. */
    static bool builtIn() noexcept;

    /** Entry i of the straight-line shapes, for one entry or for four side by side (floats that hold whole
        numbers from 0 to kLength - 1): the arithmetic their tables were made with, so the same bits. */
    template <typename T>
    static T triangleEntry (T i) noexcept
    {
        return i < static_cast<float> (kLength / 2) ? 4.0f * i * kStep - 1.0f : -4.0f * i * kStep + 3.0f;
    }
    template <typename T>
    static T risingRampEntry (T i) noexcept
    {
        return i * kStep * 2.0f - 1.0f;
    }
    template <typename T>
    static T fallingRampEntry (T i) noexcept
    {
        return i * kStep * -2.0f + 1.0f;
    }

    /** Entry i (0 <= i < kLength) of any shape: looked up where it has a table, worked out where not. */
    float entry (Shape shape, std::int64_t i) const noexcept
    {
        const auto at = static_cast<float> (i);
        switch (shape)
        {
            case Shape::triangle:
                return triangleEntry (at);
            case Shape::risingRamp:
                return risingRampEntry (at);
            case Shape::fallingRamp:
                return fallingRampEntry (at);
            case Shape::sine:
                return sineTable[i];
            case Shape::square:
                return squareTable[i];
        }
        return 0.0f;
    }

    /** Each shape, written into kLength entries at `out`: the formulas every entry comes from. */
    static void writeSine (float* out) noexcept;
    static void writeSquare (float* out);
    static void writeTriangle (float* out) noexcept;
    static void writeRisingRamp (float* out) noexcept;
    static void writeFallingRamp (float* out) noexcept;

private:
    static constexpr float kStep = 1.0f / static_cast<float> (kLength);

    std::unique_ptr<float[]> built; // the tables made at run time, where none are built in
    const float* sineTable;
    const float* squareTable;
    mutable std::atomic<bool> sinePagedIn { false };
    mutable std::atomic<bool> squarePagedIn { false };
};

/** The entry a phase in table entries selects: its integer part, masked, so any value stays in range. */
inline std::int64_t tableIndex (float phase) noexcept
{
    return phase >= 0.0f && phase < static_cast<float> (Waveforms::kLength)
               ? static_cast<std::int64_t> (phase) & Waveforms::kMask
               : 0;
}
} // namespace lagwell
