// How long the process tests give a helper for each step: generous for a busy (sanitized,
// translated, or parallel) machine, since a prompt helper returns at once anyway.
#pragma once

#include <chrono>

namespace orrelin::testing {

// Long enough for a slow start, short of the first tick at 2 s.
inline constexpr std::chrono::milliseconds helperStartTime{1500};
// Long enough for a tick (2 s plus 0.5 s tolerance) and a slow start.
inline constexpr std::chrono::milliseconds helperTickTime{4000};
// How long a helper may take to finish once it has been told to.
inline constexpr std::chrono::milliseconds helperExitTime{20000};

}  // namespace orrelin::testing
