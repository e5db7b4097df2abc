// A stand-in for a monitor application: it only needs the installed package to compile,
// link and run.
#include <cstdio>

#include "OrrelinCore/SMC/SMCCodec.hpp"
#include "OrrelinCore/Samplers/Temperatures.hpp"

int main() {
    using namespace orrelin;
    const Temperatures temperatures({{"TC0P", SensorGroup::cpu, 48.5}});
    const auto hottest = temperatures.cpu();
    if (!hottest || *hottest != 48.5 || SMCCodec::name(SMCCodec::code("#KEY")) != "#KEY") {
        return 1;
    }
    std::printf("CPU %.1f\n", *hottest);
    return 0;
}
