#pragma once

#include <cstdint>

namespace zt
{
/** Four floats worked on together; each lane rounds exactly as a single float would. */
using Float4 = float __attribute__ ((vector_size (16)));

/** Four 32-bit integers: lane masks of comparisons, bit patterns and indices of four floats. */
using Int4 = std::int32_t __attribute__ ((vector_size (16)));
} // namespace zt
