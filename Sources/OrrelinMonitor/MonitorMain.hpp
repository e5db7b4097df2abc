// The monitor's process: the command line, the thresholds file, the choice of sensor source, and
// the sampling loop that hands each snapshot to the text view, the JSON line or the Prometheus
// file. Everything it shows is drawn by the pure renderers beside it; this unit only schedules,
// writes and looks after the terminal.
#pragma once

#include <span>
#include <string>

namespace orrelin::monitor {

// Runs the monitor for `arguments` (the program's name first) and returns the exit status:
// 0 when it ran (also when SIGINT or SIGTERM ended a --watch, after restoring the terminal),
// 1 when the Prometheus file could not be written for the last frame (each failed frame says why
// in one line naming the file; a run whose writes fail every frame thus ends with 1 after its
// last frame), or when no pipe can be made for the interrupt handling (the process is out of
// descriptors), 2 for a usage error, a refused thresholds file or a --prometheus target that is
// not a regular file (one line on standard error, nothing sampled). Call once, from the
// main thread: it installs the process's handlers for SIGINT and SIGTERM.
[[nodiscard]] int main(std::span<const std::string> arguments);

}  // namespace orrelin::monitor
