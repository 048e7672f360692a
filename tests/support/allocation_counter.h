// Counting the heap allocations this process makes, from any code: the
// program's own, the C++ library's, the toolkit's and the driver's.
#pragma once

#include <cstdint>

namespace testing_support {

// Allocations (malloc, calloc, realloc, aligned allocations and everything
// built on them, such as operator new) since the process started.
std::uint64_t allocationCount();

}  // namespace testing_support
