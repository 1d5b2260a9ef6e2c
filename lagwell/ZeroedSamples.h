#pragma once

#include <cstddef>
#include <memory>

namespace lagwell
{
/** A fixed number of samples that start at zero, taken from pages the system hands out zeroed: none of
    them costs memory until something is written to it. */
class ZeroedSamples
{
public:
    explicit ZeroedSamples (std::size_t size);

    float* data() noexcept { return samples.get(); }
    const float* data() const noexcept { return samples.get(); }
    std::size_t size() const noexcept { return count; }

    float& operator[] (std::size_t i) noexcept { return samples[i]; }
    float operator[] (std::size_t i) const noexcept { return samples[i]; }

private:
    struct Release
    {
        std::size_t bytes;
        void operator() (float* p) const noexcept;
    };

    std::size_t count;
    std::unique_ptr<float[], Release> samples;
};
} // namespace lagwell
