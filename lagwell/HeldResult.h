#pragma once

#include <bit>
#include <cstdint>

namespace lagwell
{
/** The result of a costly function of one float, kept while the float holds still: computed again only when
    its bits change, so what comes out is always exactly what the function would give. */
template <typename Result>
class HeldResult
{
public:
    template <typename Compute>
    Result operator() (float input, Compute&& compute) noexcept
    {
        const auto bits = std::bit_cast<std::uint32_t> (input);
        if (!held || bits != inputBits)
        {
            value = compute (input);
            inputBits = bits;
            held = true;
        }
        return value;
    }

    /** Drops the kept result, for when something else the function reads has changed. */
    void forget() noexcept { held = false; }

private:
    Result value {};
    std::uint32_t inputBits = 0;
    bool held = false;
};
} // namespace lagwell
