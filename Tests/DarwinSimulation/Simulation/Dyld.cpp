// The simulated dyld: the main executable's path as _NSGetExecutablePath hands it out
// (docs/platform/macos.md#executable-path).
#include <mach-o/dyld.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Simulation/State.hpp"

using namespace orrelin::darwin_simulation;
using namespace orrelin::darwin_simulation::detail;

extern "C" int _NSGetExecutablePath(char* buf, uint32_t* bufsize) {
    called("_NSGetExecutablePath");
    if (bufsize == nullptr || (buf == nullptr && *bufsize != 0)) {
        violation("_NSGetExecutablePath: no buffer or no size");
        return -1;
    }
    const std::string& path = script().dyld.executablePath;
    const auto needed = static_cast<std::uint32_t>(path.size() + 1);
    if (*bufsize < needed) {
        // The size needed, and a buffer that holds no path: bytes of a folder that is not there,
        // ended so that reading them stays inside the buffer.
        if (*bufsize > 0) {
            const std::string wrong = "/nowhere/";
            for (std::uint32_t i = 0; i + 1 < *bufsize; ++i) {
                buf[i] = wrong[i % wrong.size()];
            }
            buf[*bufsize - 1] = '\0';
        }
        *bufsize = needed;
        return -1;
    }
    std::memcpy(buf, path.c_str(), needed);  // *bufsize stays as it was
    return 0;
}
