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
// 1 when a Prometheus file could not be written in a single-snapshot run (or when no pipe can
// be made for the interrupt handling: the process is out of descriptors), 2 for a usage error or
// a refused thresholds file (one line on standard error, nothing sampled). Call once, from the
// main thread: it installs the process's handlers for SIGINT and SIGTERM.
[[nodiscard]] int main(std::span<const std::string> arguments);

}  // namespace orrelin::monitor
