// The monitor's process: the command line, the thresholds file, the choice of sensor source, and
// the sampling loop that hands each snapshot to the text view, the JSON line or the Prometheus
// file. Everything it shows is drawn by the pure renderers beside it, and the frame schedule,
// the frame writers and the terminal session do the rest; this unit puts them together.
#pragma once

#include <span>
#include <string>

namespace orrelin::monitor {

// Runs the monitor for `arguments` (the program's name first) and returns the exit status:
// 0 when it ran (also when SIGINT or SIGTERM ended a --watch, or `q` on a terminal, after
// restoring the terminal), 1 when the Prometheus file could not be written for the last frame
// (each failed frame says why in one line naming the file; a run whose writes fail every frame
// thus ends with 1 after its last frame), when standard output failed for a reason other than a
// closed pipe (one line on standard error), or when no pipe can be made for the signal handling
// (the process is out of descriptors), 2 for a usage error, a refused thresholds file or a
// --prometheus target that is not a regular file (one line on standard error, nothing sampled).
// When the reader of standard output has gone, the process ends as filters do, killed by SIGPIPE
// (141 in a shell), without a word. Call once, from the main thread: it ignores SIGPIPE and
// installs the process's handlers for SIGINT, SIGTERM and SIGWINCH. Samples are taken on a
// thread of their own; when an interrupt or `q` ends the run while one is under way, the
// process ends here (std::_Exit, once the terminal is restored) instead of returning.
[[nodiscard]] int main(std::span<const std::string> arguments);

}  // namespace orrelin::monitor
