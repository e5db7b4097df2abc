// The monitor's text view: one snapshot as a compact, aligned block of lines for a person at a
// terminal, no wider than 80 columns whatever the machine has (many processors, many volumes,
// long names). Every figure is written with Formatting; a figure with a threshold rule shows its
// alert level with a marker at the left edge of its line, and in colour when asked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "OrrelinCore/SystemInfo.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"
#include "OrrelinMonitor/MonitorThresholds.hpp"

namespace orrelin::monitor {

struct TextViewSettings {
    Thresholds thresholds;
    bool colour = false;  // colour the markers and the graded figures (ANSI)
    // Everything in full (--all): every temperature reading by group instead of each group's
    // hottest, each network interface and disk under the machine's rates, and after the volumes
    // a person browses those that hold data but are hidden from file managers (/boot, /tmp).
    bool listEverything = false;
    // The command a user runs to start the sensor helper, shown when the snapshot needs it.
    std::string helperCommand = "OrrelinSensors &";
    std::size_t width = 80;  // no line is wider; 60 columns at least
    // At most this many of the snapshot's top processes by CPU, in rows under the figures
    // (--processes); 0 for none.
    std::size_t processes = 0;
    // The rows the frame may fill, when it has to fit a terminal: the process rows are the ones
    // left out to make it fit (the figures above are cut by the frame writer, with a notice).
    std::optional<std::size_t> rows;
};

// The frame for `snapshot` on `machine`: lines ending in a line feed, each at most
// settings.width columns. Absent figures show as "–" (or "none" where a whole part of the
// machine is missing, such as the battery of a desktop). Allocates only the text it returns and
// its pieces; never reads anything outside its arguments.
[[nodiscard]] std::string renderText(const SystemSnapshot& snapshot, const SystemInfo& machine,
                                     const TextViewSettings& settings);

}  // namespace orrelin::monitor
