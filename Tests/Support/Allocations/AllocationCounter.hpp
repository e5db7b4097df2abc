// Counts the heap allocations of a test or benchmark program. Linking the counter replaces the
// program's global operator new and delete, so only programs that measure allocations link it.
#pragma once

namespace orrelin::testing {

// Allocations made through any form of operator new in this program so far, on all threads.
[[nodiscard]] long long allocationCount();

}  // namespace orrelin::testing
