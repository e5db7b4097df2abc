// The sensor helper's process entry: the command line, the single-instance rule, and the run
// path that starts the service and runs the application's run loop.
#pragma once

#include <span>
#include <string>

namespace orrelin::SensorsHelperMain {

enum class CommandKind {
    run,              // become the running helper, unless another instance runs
    quit,             // ask every running instance to quit
    changeLoginItem,  // switch launch at login on or off
    showHelp,         // print the usage and exit
    showVersion,      // print the version and exit
};

struct Command {
    CommandKind kind = CommandKind::run;
    bool enableLoginItem = false;  // for changeLoginItem: register (true) or unregister

    bool operator==(const Command&) const = default;
};

// What the command line asks for. `arguments` is the whole list, the executable's path first.
// An argument equal to "--help", or else one equal to "--version", decides before anything
// else: a person who asks for a line of text gets it and nothing runs or changes. Then the
// first argument beginning with "--login-item=" decides alone: it enables exactly when it
// ends with "=on" (case-sensitive), and any "--quit" is then never looked at. Otherwise an
// argument equal to "--quit" (in any position) quits; otherwise the helper runs. Every other
// argument, "--login-item" without "=" included, is ignored.
[[nodiscard]] Command decideCommand(std::span<const std::string> arguments);

// Runs the helper for the process's command line. Every one-shot command ends the process
// inside: "--help" prints the usage and "--version" "OrrelinSensors <version>" on standard
// output, each with status 0; a login-item change prints "Launch at login enabled|disabled for <bundle path>" and
// exits 0, or prints the failure on standard error and exits 1; "--quit" sends every running
// instance the request to quit and exits 0; a second instance exits 0 at once. A running helper
// is known by the instance lock it holds for its whole life (see RunningApplications.hpp), so a
// copy started from another path and a helper whose executable was replaced are found too. The run
// path returns only when the run loop ends (SIGTERM or SIGINT). Call once, first thing on the main
// thread: it sets up the handling of termination requests before any other thread can exist, so
// that a request sent to a one-shot process is absorbed.
void main(std::span<const std::string> arguments);

}  // namespace orrelin::SensorsHelperMain
