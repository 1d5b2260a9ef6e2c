#pragma once

#include <cstddef>

namespace zt::test
{
/** Counts every heap allocation and release this thread makes while the counter lives
    (malloc, calloc, realloc, aligned allocations, free, and with them new and delete). */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();
    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t count() const noexcept { return calls; }

private:
    std::size_t calls = 0;
    std::size_t* previous = nullptr;
};
} // namespace zt::test
