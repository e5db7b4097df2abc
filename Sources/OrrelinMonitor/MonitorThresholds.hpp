// The alert limits the monitor grades its figures against: the built-in rules, and the
// thresholds file a user gives with --thresholds to replace some of them. A file that is not
// exactly right is refused as a whole before any sampling, with one line that names the file and
// the figure, so that a typo never silently leaves an alert switched off.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrrelinCore/Thresholds.hpp"

namespace orrelin::monitor {

// The figures that carry a threshold rule. Percent figures (cpu, memory, swap, disk, battery,
// memory pressure) take their limits in percent, 0 to 100, as a user reads them on screen; the
// temperatures take degrees Celsius. Memory pressure is the share of the last 10 seconds in
// which some task stalled on memory (Linux); where the kernel rates the pressure itself
// (macOS), its level is the grade while the rule is enabled.
enum class Figure {
    cpu,
    memory,
    swap,
    disk,
    battery,
    cpuTemperature,
    gpuTemperature,
    memoryPressure
};

inline constexpr std::array<Figure, 8> allFigures{
    Figure::cpu,     Figure::memory,         Figure::swap,           Figure::disk,
    Figure::battery, Figure::cpuTemperature, Figure::gpuTemperature, Figure::memoryPressure};

// The figure's name in a thresholds file, the JSON line and the Prometheus labels: "cpu",
// "memory", "swap", "disk", "battery", "cpu-temperature", "gpu-temperature", "memory-pressure".
[[nodiscard]] std::string_view figureName(Figure figure);

// The figure with that exact name, or absent.
[[nodiscard]] std::optional<Figure> figureFromName(std::string_view name);

// True for the one figure whose low values are the bad ones: the battery charge.
[[nodiscard]] constexpr bool lowIsBad(Figure figure) {
    return figure == Figure::battery;
}

// The values a figure can take, which its limits must lie within: 0 to 100 for the percent
// figures, and the plausible window for the temperatures (lowestPlausibleCelsius to
// highestPlausibleCelsius: the sensors' readings outside it are dropped, so a limit beyond it
// could never be reached).
struct FigureRange {
    double lowest;
    double highest;
    std::string_view unit;  // "percent" or "degrees Celsius"
};
[[nodiscard]] FigureRange figureRange(Figure figure);

// One rule per figure.
class Thresholds {
public:
    // The built-in rules: cpu 80/95 %, memory 85/95 %, swap 50/80 %, disk 90/95 %, battery 20/10 %
    // (low is bad), cpu-temperature 85/95 °C, gpu-temperature 85/95 °C, memory-pressure 10/40 %;
    // all enabled.
    Thresholds();

    [[nodiscard]] const ThresholdRule& rule(Figure figure) const;
    void setRule(Figure figure, const ThresholdRule& rule);

    // Grades a fraction (0...1) of a percent figure against its rule in percent.
    [[nodiscard]] AlertLevel gradeFraction(Figure figure, double fraction) const;
    // Grades a figure in its own unit (degrees Celsius for the temperatures).
    [[nodiscard]] AlertLevel grade(Figure figure, double value) const;

    bool operator==(const Thresholds&) const = default;

private:
    std::array<ThresholdRule, allFigures.size()> rules_;
};

// A thresholds file that was refused: the one line to print on standard error, without a line
// feed. It names the file and, when the fault lies in one, the figure.
struct ThresholdsError {
    std::string message;

    bool operator==(const ThresholdsError&) const = default;
};

// Reads a thresholds document: a JSON object whose members name figures and hold a rule in its
// JSON form ({"enabled": true, "warning": 80, "critical": 95}). Figures the document names
// replace the built-in rule; the others keep it. `file` only names the source in the error.
// The reading is as strict as the feed's: nothing but white space may follow the object (a NUL
// byte and whatever comes after it included), a rule holds only "enabled", "warning" and
// "critical", and no figure or member may be given twice. A name from the document quoted in the
// error is cut to 40 characters and the JSON reader's own reason to 160, so that the error stays
// one short line whatever the document holds.
// Besides a rule that does not read, refused (enabled or not): a limit outside the figure's
// range; a percent figure whose limits both lie from 0 to 1, one strictly between (a ratio where
// a percent belongs: 0.7 would grade 0.7 %); and a warning beyond the critical limit (above it
// where high values are bad, below it for the battery), with which no value would ever be a
// warning. Equal limits are taken: that rule has no warning level.
[[nodiscard]] std::variant<Thresholds, ThresholdsError> parseThresholds(std::string_view document,
                                                                        std::string_view file);

// The largest thresholds file read: a rules file is a few hundred bytes.
inline constexpr std::size_t maximumThresholdsFileSize = std::size_t{1} << 20;

// Reads the thresholds file at `path` as parseThresholds does. Refused with one line: a file
// that cannot be opened or read (with the system's reason), one that is not a regular file (a
// directory, /dev/zero, a FIFO: opened without waiting for a writer), and one larger than
// maximumThresholdsFileSize (never read further than that).
[[nodiscard]] std::variant<Thresholds, ThresholdsError> loadThresholds(
    const std::filesystem::path& path);

}  // namespace orrelin::monitor
