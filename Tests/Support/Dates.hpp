// Writing test dates as calendar values instead of microsecond counts.
#pragma once

#include <chrono>

#include "OrrelinCore/Date.hpp"

namespace orrelin::testing {

// The UTC instant y-m-d hh:mm:ss plus `micros` microseconds.
inline Date at(int y, unsigned m, unsigned d, int hh, int mm, int ss, int micros = 0) {
    using namespace std::chrono;
    return Date{sys_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm} + seconds{ss} +
           microseconds{micros};
}

}  // namespace orrelin::testing
