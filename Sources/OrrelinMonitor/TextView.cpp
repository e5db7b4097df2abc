// The text view's layout. Every line is a label column, a marker column and a value; lists of
// figures (processors, memory parts, temperatures, fans) are wrapped onto continuation lines
// under the value column instead of running past the width, and single texts that come from the
// machine (names, versions) are made printable first (a feed or a label may hold anything,
// escape sequences included) and then cut with an ellipsis. A command that the reader is to paste
// is never cut: it goes whole onto a line of its own when it does not fit the column.
#include "OrrelinMonitor/TextView.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrrelinCore/Formatting.hpp"
#include "OrrelinMonitor/SnapshotFigures.hpp"
#include "OrrelinMonitor/Terminal.hpp"

namespace orrelin::monitor {
namespace {

// Turns a snapshot, the machine's description and the view's settings into one string of
// newline-ended rows. renderText makes a Frame and passes it to one function per topic in a fixed
// order; these pick the figures, obtain their alert levels and write through line(), text() or
// items(), the last two ending in line() themselves. The Frame is the state they share: the text
// so far, the highest level seen and the number of rows. Those last two decide whether the legend
// appears and how many processes fit, so the legend follows the figures and the process table
// comes at the very end.
constexpr std::size_t labelWidth = 13;               // "Temperatures" and a space
constexpr std::size_t valueColumn = labelWidth + 2;  // then the marker and a space
// Floor for the frame's width, whatever the settings ask for. It leaves at least 60 - 15 = 45
// columns for values, and the unsigned subtractions in valueWidth() and processLines depend on
// that: a smaller floor could make them wrap round to a huge width.
constexpr std::size_t minimumWidth = 60;
constexpr std::size_t volumeNameWidth = 24;  // longer volume names are cut
constexpr std::size_t barsPerGroup = 8;      // processors per group of bars
constexpr std::string_view separator = " · ";
// Eight heights, from under an eighth busy to fully busy.
constexpr std::array<std::string_view, 8> bars{"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
// Stands for a figure the snapshot does not have. A missing battery, temperature list or fan list
// is written as the word "none" instead.
constexpr std::string_view absent = "–";

// One figure in a wrapped list. The text is kept free of colour sequences, because Frame::items
// measures and cuts it first and adds the colour of `level` afterwards.
struct Item {
    std::string text;
    AlertLevel level = AlertLevel::none;
    bool whole = false;  // a command to paste: never cut, even past the width
};

// Collects the rows of one frame. All output goes through line(), so the highest alert level and
// the row count always match the text. It keeps a reference to the settings, which therefore have
// to outlive it.
class Frame {
public:
    explicit Frame(const TextViewSettings& settings)
        : settings_(settings), width_(std::max(settings.width, minimumWidth)) {
        // Only saves reallocations while the rows are appended; a longer frame still grows as
        // needed.
        text_.reserve(2048);
    }

    [[nodiscard]] std::size_t valueWidth() const { return width_ - valueColumn; }
    [[nodiscard]] bool colour() const { return settings_.colour; }
    [[nodiscard]] AlertLevel highest() const { return highest_; }
    [[nodiscard]] std::size_t lines() const { return lines_; }

    // One line. `value` may hold colour sequences; the caller keeps it within valueWidth().
    void line(std::string_view label, AlertLevel level, std::string_view value) {
        // Takes the maximum, so AlertLevel's order has to run from none up to critical. A level
        // passed here also brings up the legend in renderText, which is why rows that merely
        // explain pass none.
        highest_ = std::max(highest_, level);
        // The label is padded to 13 columns, the marker takes one and the space after it one, so
        // the value starts after 15 columns, the figure valueColumn stands for.
        text_.append(padToWidth(label, labelWidth));
        text_.append(coloured(marker(level), level, settings_.colour));
        text_.push_back(' ');
        text_.append(value);
        text_.push_back('\n');
        // Counts one row per call, so a value must not contain a line feed. processLines subtracts
        // this count from the terminal's rows.
        ++lines_;
    }

    // A single text from the machine, cut to the value column.
    void text(std::string_view label, std::string_view value, AlertLevel level = AlertLevel::none) {
        // The cut expects text without control sequences, so a value that is already coloured has
        // to go to line() directly.
        line(label, level, truncateToWidth(value, valueWidth()));
    }

    // Items joined by `join`, as many per line as fit after `lead`; the label and the lead go
    // on the first line only, and each line's marker is the highest level among its items.
    void items(std::string_view label, std::string_view lead, const std::vector<Item>& items,
               std::string_view join = separator) {
        const std::size_t leadWidth = displayWidth(lead);
        // The room for items is what the lead leaves, but a lead is never charged more than half
        // the value column. At the minimum width a lead of 10 columns leaves 45 - 10 = 35.
        const std::size_t room = valueWidth() - std::min(leadWidth, valueWidth() / 2);
        // Spaces as wide as the lead, so that items on later lines start under the first item and
        // not under the lead.
        const std::string continuation(leadWidth, ' ');
        std::string current;
        std::size_t currentWidth = 0;
        AlertLevel level = AlertLevel::none;
        bool first = true;
        // Writes the line gathered so far and resets its text, width and level, so that an alert
        // marks only the line its item stands on. After the first call the label and lead are
        // replaced by blanks.
        const auto flush = [&] {
            line(first ? label : "", level,
                 (first ? truncateToWidth(lead, leadWidth) : continuation) + current);
            first = false;
            current.clear();
            currentWidth = 0;
            level = AlertLevel::none;
        };
        // A line is broken only between items, and only when something already stands on it. An
        // item marked `whole` that is wider than the room therefore moves to a fresh line and runs
        // past the edge there, without leaving an empty line before it.
        for (const Item& item : items) {
            const std::string piece = item.whole ? item.text : truncateToWidth(item.text, room);
            const std::size_t pieceWidth = displayWidth(piece);
            if (currentWidth > 0 && currentWidth + join.size() + pieceWidth > room) {
                flush();
            }
            if (currentWidth > 0) {
                current.append(join);
                currentWidth += displayWidth(join);
            }
            // Colour goes on after the piece was cut and measured, and currentWidth grows by the
            // plain width, so the escape sequences neither get split nor count as columns.
            current.append(coloured(piece, item.level, settings_.colour));
            currentWidth += pieceWidth;
            level = std::max(level, item.level);
        }
        // Writes the last, partly filled line. The test on `first` makes an empty list still give
        // one line with its label and lead.
        if (currentWidth > 0 || first) {
            flush();
        }
    }

    // Moves the text out, so the frame is spent afterwards; renderText calls this as its last
    // step.
    [[nodiscard]] std::string take() { return std::move(text_); }

private:
    const TextViewSettings& settings_;
    std::size_t width_;
    std::string text_;
    AlertLevel highest_ = AlertLevel::none;
    std::size_t lines_ = 0;
};

// Concatenates the parts into a string of its own. Temporaries such as the result of
// Formatting::percent may be passed in the braces, since they live until the end of the calling
// expression; the list itself must not be kept for later.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string result;
    for (const auto part : parts) {
        result.append(part);
    }
    return result;
}

void machineLines(Frame& frame, const SystemSnapshot& snapshot, const SystemInfo& machine) {
    std::string identity;
    // Either part may be unset or empty. The separator is added only when something already
    // precedes it, so a machine with just one of the two shows no stray dot.
    for (const auto* part : {&machine.modelIdentifier, &machine.chip}) {
        if (*part && !(*part)->empty()) {
            identity += identity.empty() ? "" : std::string(separator);
            identity += printable(**part);
        }
    }
    frame.text("Machine", identity.empty() ? absent : identity);

    const std::string processors =
        std::to_string(machine.coreCount) + (machine.coreCount == 1 ? " processor" : " processors");
    const std::string tail = std::string(separator) + processors;
    // The processor count is set aside before the system's version is cut, so a long version loses
    // its own end and not the count. With " · 8 processors" (15 columns) at the minimum width, the
    // version gets 45 - 15 = 30 columns.
    const std::size_t room = frame.valueWidth() - std::min(frame.valueWidth(), displayWidth(tail));
    frame.text(
        "System",
        truncateToWidth(machine.osVersion.empty() ? absent : printable(machine.osVersion), room) +
            tail);

    // The formatted time is optional; without one, the absent mark follows "sampled".
    const auto sampled = rfc3339(snapshot.timestamp);
    frame.text("Uptime", joined({Formatting::duration(snapshot.uptime), separator, "sampled ",
                                 sampled ? std::string_view(*sampled) : absent}));
}

void cpuLines(Frame& frame, const SystemSnapshot& snapshot, const Thresholds& thresholds) {
    if (!snapshot.cpu) {
        frame.line("CPU", AlertLevel::none, absent);
        return;
    }
    const CPUUsage& cpu = *snapshot.cpu;
    const AlertLevel level = cpuLevel(cpu, thresholds);
    // Goes to line() because the percentage may carry colour sequences, which text() would cut
    // through. Only the busy share is coloured; user and system stay plain.
    frame.line("CPU", level,
               joined({coloured(Formatting::percent(cpu.busy(), 3), level, frame.colour()), " busy",
                       separator, "user ", Formatting::percent(cpu.user, 0), separator, "system ",
                       Formatting::percent(cpu.system, 0)}));
    std::vector<Item> groups;
    // Cuts the processors into groups of eight bars, the last one shorter when the count is no
    // multiple: 10 processors give groups of 8 and 2. Each group is one Item, so wrapping never
    // splits it. At the minimum width five groups fit on a line (5 × 8 bars and 4 spaces make 44
    // of 45 columns), which is 40 processors.
    for (std::size_t start = 0; start < cpu.perCoreBusy.size(); start += barsPerGroup) {
        Item group;
        const std::size_t end = std::min(start + barsPerGroup, cpu.perCoreBusy.size());
        for (std::size_t index = start; index < end; ++index) {
            // The clamp keeps out-of-range fractions within the table, but lets not-a-number
            // through, which is why the next step tests for it before the conversion to an
            // integer, undefined for such a value.
            const double busy = std::clamp(cpu.perCoreBusy[index], 0.0, 1.0);
            // A not-a-number fraction shows as the lowest bar rather than an arbitrary one.
            const double scaled = std::isnan(busy) ? 0.0 : std::floor(busy * bars.size());
            // Eight bars cover the range in steps of an eighth: 0.5 gives floor(4.0) = 4, the
            // fifth bar. Exactly 1.0 gives 8, one past the end, so the index is limited to 7.
            group.text.append(bars[std::min(static_cast<std::size_t>(scaled), bars.size() - 1)]);
        }
        groups.push_back(std::move(group));
    }
    if (!groups.empty()) {
        frame.items("", "", groups, " ");
    }
}

void memoryLines(Frame& frame, const SystemSnapshot& snapshot, const Thresholds& thresholds) {
    if (!snapshot.memory) {
        // Swap figures are part of the memory reading, so without it both rows show the absent
        // mark.
        frame.line("Memory", AlertLevel::none, absent);
        frame.line("Swap", AlertLevel::none, absent);
        return;
    }
    const MemoryUsage& memory = *snapshot.memory;
    const AlertLevel level = memoryLevel(memory, thresholds);
    frame.line(
        "Memory", level,
        joined({coloured(Formatting::percent(memory.usedFraction(), 3), level, frame.colour()),
                "  ", Formatting::bytes(memory.used, true), " of ",
                Formatting::bytes(memory.total, true)}));
    // The breakdown has an empty label and no levels: the alert already stands on the line above,
    // where the used share is judged.
    frame.items("", "",
                {{"app " + Formatting::bytes(memory.app, true)},
                 {"wired " + Formatting::bytes(memory.wired, true)},
                 {"compressed " + Formatting::bytes(memory.compressed, true)},
                 {"cached " + Formatting::bytes(memory.cached, true)}});
    // No fraction means there is no swap to measure, which is written as "none" rather than as a
    // share.
    const auto swap = swapFraction(memory);
    if (!swap) {
        frame.line("Swap", AlertLevel::none, "none");
        return;
    }
    // swapLevel may give no level at all; that counts as none, so the row shows without a marker.
    const AlertLevel swapAlert = swapLevel(memory, thresholds).value_or(AlertLevel::none);
    frame.line("Swap", swapAlert,
               joined({coloured(Formatting::percent(*swap, 3), swapAlert, frame.colour()), "  ",
                       Formatting::bytes(memory.swapUsed, true), " of ",
                       Formatting::bytes(memory.swapTotal, true)}));
}

// The volumes left out for not answering in time, on one line, so a hung mount is seen.
void unansweredVolumeLine(Frame& frame, const SystemSnapshot& snapshot) {
    if (snapshot.unansweredVolumes.empty()) {
        return;
    }
    // The paths are joined into one text, each made printable first, so that a control character
    // in a mount path cannot break the row.
    std::string paths;
    for (const std::string& path : snapshot.unansweredVolumes) {
        paths += (paths.empty() ? "" : ", ") + printable(path);
    }
    // The "Disk" label is used only when no volume row came before. This relies on volumeLines
    // passing its filtered copy: with the full snapshot, a machine whose volumes are all hidden
    // would lose the label.
    frame.line(snapshot.volumes.empty() ? "Disk" : "", AlertLevel::none,
               "not answering: " + paths);
}

void volumeLines(Frame& frame, const SystemSnapshot& listed, const Thresholds& thresholds,
                 bool listEverything) {
    // The volumes a person browses first; with --all the rest after them (/boot, /tmp, ...).
    SystemSnapshot snapshot = listed;
    // Moves the browsable volumes to the front and keeps the given order within both halves. It
    // reorders in place, hence the copy of the snapshot above.
    std::ranges::stable_partition(snapshot.volumes, &VolumeUsage::browsable);
    if (!listEverything) {
        std::erase_if(snapshot.volumes, [](const VolumeUsage& volume) { return !volume.browsable; });
    }
    if (snapshot.volumes.empty()) {
        // "none" is written only when no volume is unanswered either; otherwise the line about the
        // unanswered ones takes the "Disk" label and stands alone.
        if (snapshot.unansweredVolumes.empty()) {
            frame.line("Disk", AlertLevel::none, "none");
        }
        unansweredVolumeLine(frame, snapshot);
        return;
    }
    struct Figures {
        AlertLevel level;
        std::string percent;
        std::string space;
    };
    // Figures and names are gathered for every volume before any row is written, because both
    // column widths depend on the widest entry. The two lists share the index of snapshot.volumes
    // and have to be filled in step.
    std::vector<Figures> figures;
    std::vector<std::string> names;
    std::size_t nameWidth = 0;
    std::size_t figuresWidth = 0;
    for (const VolumeUsage& volume : snapshot.volumes) {
        Figures entry{volumeLevel(volume, thresholds),
                      Formatting::percent(volume.usedFraction(), 3),
                      joined({"  ", Formatting::bytes(volume.available, false), " free of ",
                              Formatting::bytes(volume.total, false)})};
        figuresWidth =
            std::max(figuresWidth, displayWidth(entry.percent) + displayWidth(entry.space));
        // A volume without a name goes by its path. The name is made printable before it is
        // measured, since a replacement can differ in width from what it replaces.
        names.push_back(printable(volume.name.empty() ? volume.path : volume.name));
        nameWidth = std::max(nameWidth, displayWidth(names.back()));
        figures.push_back(std::move(entry));
    }
    // Names take what the figures leave, up to a limit, so that the figures line up.
    const std::size_t room = frame.valueWidth() - std::min(frame.valueWidth(), figuresWidth + 2);
    nameWidth = std::min({nameWidth, volumeNameWidth, room});
    for (std::size_t index = 0; index < snapshot.volumes.size(); ++index) {
        const Figures& entry = figures[index];
        // padToWidth also cuts, so a name longer than nameWidth ends in an ellipsis and the
        // percentages still line up.
        frame.line(index == 0 ? "Disk" : "", entry.level,
                   joined({padToWidth(names[index], nameWidth), "  ",
                           coloured(entry.percent, entry.level, frame.colour()), entry.space}));
    }
    unansweredVolumeLine(frame, snapshot);
}

// A device's rate, or the absent mark when it has none for the interval.
std::string deviceRate(std::optional<double> bytesPerSecond) {
    return bytesPerSecond ? Formatting::rate(*bytesPerSecond) : std::string(absent);
}

// One line per device under the machine's figures, for --all: its name, padded so that the
// figures line up, then two rates.
template <class Device, class Describe>
void deviceLines(Frame& frame, const std::vector<Device>& devices, Describe describe) {
    // A first pass finds the widest printable name, limited to 24 columns, and the second writes
    // the rows. `describe` supplies the text after the name, which lets interfaces and disks share
    // this layout.
    std::size_t nameWidth = 0;
    for (const Device& device : devices) {
        nameWidth = std::max(nameWidth, displayWidth(printable(device.name)));
    }
    nameWidth = std::min(nameWidth, volumeNameWidth);
    for (const Device& device : devices) {
        frame.line("", AlertLevel::none,
                   joined({padToWidth(printable(device.name), nameWidth), "  ", describe(device)}));
    }
}

void networkLine(Frame& frame, const SystemSnapshot& snapshot, const TextViewSettings& settings) {
    if (!snapshot.network) {
        frame.line("Network", AlertLevel::none, absent);
        return;
    }
    frame.line("Network", AlertLevel::none,
               joined({"in ", Formatting::rate(snapshot.network->bytesInPerSecond), separator,
                       "out ", Formatting::rate(snapshot.network->bytesOutPerSecond)}));
    // --all lists every device as it lists every temperature reading.
    if (settings.listEverything) {
        // A single interface may have no rate even when the totals exist, so its figures go
        // through deviceRate, which can show the absent mark.
        deviceLines(frame, snapshot.network->interfaces, [](const InterfaceThroughput& interface) {
            return joined({"in ", deviceRate(interface.bytesInPerSecond), separator, "out ",
                           deviceRate(interface.bytesOutPerSecond)});
        });
    }
}

void diskActivityLines(Frame& frame, const SystemSnapshot& snapshot,
                       const TextViewSettings& settings) {
    constexpr std::string_view label = "Disk I/O";
    if (!snapshot.disks) {
        frame.line(label, AlertLevel::none, absent);
        return;
    }
    frame.line(label, AlertLevel::none,
               joined({"read ", Formatting::rate(snapshot.disks->bytesReadPerSecond), separator,
                       "written ", Formatting::rate(snapshot.disks->bytesWrittenPerSecond)}));
    if (settings.listEverything) {
        deviceLines(frame, snapshot.disks->disks, [](const DiskActivity& disk) {
            return joined({"read ", deviceRate(disk.bytesReadPerSecond), separator, "written ",
                           deviceRate(disk.bytesWrittenPerSecond)});
        });
    }
}

// A load average with two decimals, as uptime(1) shows it.
std::string loadFigure(double value) {
    // to_chars writes into this fixed buffer and ignores the locale, so the decimal point is
    // always a dot: 1.5 becomes "1.50". A value too long for 32 characters reports an error and
    // shows as the absent mark.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string(absent);
}

void loadLine(Frame& frame, const SystemSnapshot& snapshot) {
    if (!snapshot.load) {
        frame.line("Load", AlertLevel::none, absent);
        return;
    }
    const LoadAverage& load = *snapshot.load;
    frame.line("Load", AlertLevel::none,
               joined({loadFigure(load.oneMinute), " ", loadFigure(load.fiveMinutes), " ",
                       loadFigure(load.fifteenMinutes), "  (1, 5, 15 min)"}));
}

// The kernel's own rating: on Linux the "some" stall share of the last 10 seconds per resource,
// on macOS the memory pressure level and the share it counts as available.
void pressureLine(Frame& frame, const SystemSnapshot& snapshot, const Thresholds& thresholds) {
    if (!snapshot.pressure) {
        frame.line("Pressure", AlertLevel::none, absent);
        return;
    }
    const Pressure& pressure = *snapshot.pressure;
    // The memory figure carries the memory-pressure rule's level, the others none.
    const AlertLevel memory = memoryPressureLevel(pressure, thresholds).value_or(AlertLevel::none);
    std::vector<Item> items;
    // Keeps only the "some" figures, one per resource, and leaves out any other kind of stall.
    for (const NamedStall& stall : namedStalls(pressure)) {
        if (std::string_view(stall.kind) == "some") {
            items.push_back(
                {joined({stall.resource, " ", loadFigure(stall.figures->tenSeconds), "%"}),
                 std::string_view(stall.resource) == "memory" ? memory : AlertLevel::none});
        }
    }
    // Chosen at this point because the list holds only stall shares so far. The pressure level and
    // the available share added below are not ten-second stall figures, so on their own they must
    // not get this lead.
    const std::string_view lead = items.empty() ? "" : "some, 10 s: ";
    if (pressure.memoryLevel) {
        items.push_back(
            {joined({"memory ", memoryPressureLevelName(*pressure.memoryLevel)}), memory});
    }
    if (pressure.memoryAvailablePercent) {
        items.push_back({joined(
            {std::to_string(std::lround(*pressure.memoryAvailablePercent)), "% available"})});
    }
    // A pressure reading that yields none of these figures is shown like a missing one.
    if (items.empty()) {
        frame.line("Pressure", AlertLevel::none, absent);
        return;
    }
    frame.items("Pressure", lead, items);
}

// The counts, on their own line; nothing when the platform gives none.
void taskLine(Frame& frame, const SystemSnapshot& snapshot) {
    if (!snapshot.processCounts) {
        return;
    }
    const ProcessCounts& counts = *snapshot.processCounts;
    std::vector<Item> items;
    // The pairs refer to the optionals inside the snapshot rather than copying them. Counts that
    // are not set are skipped in the loop, so the order here is the order shown.
    const std::pair<const std::optional<std::uint64_t>&, std::string_view> rows[] = {
        {counts.processes, " processes"},
        {counts.threads, " threads"},
        {counts.running, " running"},
        {counts.blocked, " blocked"},
    };
    for (const auto& [value, unit] : rows) {
        if (value) {
            items.push_back({joined({std::to_string(*value), unit})});
        }
    }
    frame.items("Tasks", "", items);
}

// A CPU share of one processor as top writes it, one decimal: "99.8%", "312.0%".
std::string shareFigure(std::optional<double> share) {
    // A share that is missing, negative, infinite or not a number shows as the absent mark.
    // Otherwise 1.0 is one full processor, so 3.12 is multiplied to 312 and written as "312.0%".
    if (!share || !std::isfinite(*share) || *share < 0) {
        return std::string(absent);
    }
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), *share * 100,
                                      std::chars_format::fixed, 1);
    return result.ec == std::errc() ? std::string(text.data(), result.ptr) + "%"
                                    : std::string(absent);
}

// The top processes by CPU, a header and one row each, in the columns top uses: pid, user,
// CPU of one processor, resident memory, name (cut to what is left of the width).
void processLines(Frame& frame, const SystemSnapshot& snapshot, std::size_t count,
                  std::optional<std::size_t> rows) {
    if (rows) {
        // The header and at least one process, or nothing.
        const std::size_t left = *rows > frame.lines() ? *rows - frame.lines() : 0;
        count = left < 2 ? 0 : std::min(count, left - 1);
    }
    if (count == 0 || !snapshot.processes) {
        return;
    }
    constexpr std::size_t pidWidth = 7;
    constexpr std::size_t userWidth = 9;
    constexpr std::size_t cpuWidth = 7;
    constexpr std::size_t memoryWidth = 9;
    // Pads on the left so that numbers line up at their right edge. Unlike padToWidth it never
    // cuts: a text wider than its column is written in full and pushes the rest of the row along.
    const auto right = [](std::string_view text, std::size_t width) {
        const std::size_t used = displayWidth(text);
        return std::string(used < width ? width - used : 0, ' ') + std::string(text);
    };
    // The fixed columns and their gaps take 37 columns, so the name gets 45 - 37 = 8 at the
    // minimum width. A wider or additional column has to keep that sum below 45, or the
    // subtraction wraps round.
    const std::size_t nameWidth =
        frame.valueWidth() - (pidWidth + 1 + userWidth + 1 + cpuWidth + 1 + memoryWidth + 2);
    frame.line("Processes", AlertLevel::none,
               joined({right("PID", pidWidth), " ", padToWidth("USER", userWidth), " ",
                       right("CPU", cpuWidth), " ", right("MEMORY", memoryWidth), "  NAME"}));
    // The rows are taken from the front in the order the snapshot gives; nothing is sorted here.
    const std::vector<ProcessUsage>& byCPU = snapshot.processes->byCPU;
    for (std::size_t i = 0; i < std::min(count, byCPU.size()); ++i) {
        const ProcessUsage& process = byCPU[i];
        // Prefers the user's name, then the numeric id, then the absent mark.
        const std::string user = process.user  ? printable(*process.user)
                                 : process.uid ? std::to_string(*process.uid)
                                               : std::string(absent);
        const std::string memory = process.residentBytes
                                       ? Formatting::bytes(*process.residentBytes, true)
                                       : std::string(absent);
        frame.line(
            "", AlertLevel::none,
            joined({right(std::to_string(process.pid), pidWidth), " ",
                    padToWidth(truncateToWidth(user, userWidth), userWidth), " ",
                    right(shareFigure(process.cpu), cpuWidth), " ", right(memory, memoryWidth),
                    "  ", truncateToWidth(printable(process.name), nameWidth)}));
    }
}

void batteryLines(Frame& frame, const SystemSnapshot& snapshot, const Thresholds& thresholds) {
    if (!snapshot.battery) {
        frame.line("Battery", AlertLevel::none, "none");
        return;
    }
    const BatteryStatus& battery = *snapshot.battery;
    std::vector<Item> items{
        {Formatting::percent(chargeFraction(battery), 3), batteryLevel(battery, thresholds)}};
    // The full state is tested first, so a battery reported as both charged and charging shows
    // "charged". The last branch tells a battery that is plugged in but idle from one that is
    // being drained.
    if (battery.isCharged) {
        items.push_back({"charged"});
    } else if (battery.isCharging) {
        items.push_back({"charging"});
    } else {
        items.push_back({battery.isPluggedIn ? "on power, not charging" : "on battery"});
    }
    if (const auto seconds = secondsRemaining(battery)) {
        // The seconds are turned into minutes for clockDuration, so 5400 is passed as 90. The
        // charging flag decides whether the time counts towards full or towards empty.
        items.push_back({Formatting::clockDuration(*seconds / 60) +
                         (battery.isCharging ? " to full" : " left")});
    }
    if (battery.health) {
        items.push_back({"health " + printable(*battery.health)});
    }
    frame.items("Battery", "", items);
}

// A sensor as --all lists it: the driver's chip and label where it gives them ("coretemp
// Package id 0"), the SMC key or fan name where it gives no label.
std::string sensorName(const std::string& chip, const std::string& label,
                       const std::string& fallback) {
    // Chip and label are made printable separately, and the space is added only when there is a
    // chip, so a sensor without one does not start with a blank.
    std::string name = chip.empty() ? std::string() : printable(chip) + " ";
    return name + printable(label.empty() ? fallback : label);
}

void temperatureLines(Frame& frame, const SystemSnapshot& snapshot,
                      const TextViewSettings& settings) {
    constexpr std::string_view label = "Temperatures";
    if (!snapshot.temperatures || snapshot.temperatures->readings.empty()) {
        frame.line(label, AlertLevel::none, "none");
        return;
    }
    const Temperatures& temperatures = *snapshot.temperatures;
    // The short view gives each sensor group one item, its hottest reading, and judges the level
    // on that same reading, so one hot sensor is enough to mark the group.
    if (!settings.listEverything) {
        std::vector<Item> items;
        for (const SensorGroup group : temperatures.groups()) {
            const double hottest = temperatures.maximum(group).value_or(0);
            items.push_back({joined({rawValue(group), " ", Formatting::celsius(hottest)}),
                             temperatureLevel(group, hottest, settings.thresholds)});
        }
        frame.items(label, "", items);
        return;
    }
    bool first = true;
    for (const SensorGroup group : temperatures.groups()) {
        std::vector<Item> items;
        for (const TemperatureReading& reading : temperatures.readings) {
            if (reading.group == group) {
                items.push_back({sensorName(reading.chip, reading.label, reading.key) + " " +
                                     Formatting::celsius(reading.celsius),
                                 temperatureLevel(group, reading.celsius, settings.thresholds)});
            }
        }
        // Each group is laid out by its own call, with its name as a lead of 10 columns, so
        // readings start in the same column for every group and wrapped ones stay under it. Only
        // the first group carries the "Temperatures" label.
        frame.items(first ? label : "", padToWidth(rawValue(group), 10), items, "  ");
        first = false;
    }
}

void fanLines(Frame& frame, const SystemSnapshot& snapshot, const TextViewSettings& settings) {
    if (!snapshot.fans || snapshot.fans->readings.empty()) {
        frame.line("Fans", AlertLevel::none, "none");
        return;
    }
    std::vector<Item> items;
    for (const FanReading& fan : snapshot.fans->readings) {
        // Speeds that fail the plausibility check are left out altogether rather than shown as a
        // doubtful figure.
        if (!isPlausibleSpeed(fan.rpm)) {
            continue;
        }
        // The full list passes an empty label, so sensorName falls back to the fan's name and puts
        // the chip before it. The short view shows the name alone.
        std::string text = (settings.listEverything ? sensorName(fan.chip, "", fan.name())
                                                    : printable(fan.name())) +
                           " " + Formatting::rpm(fan.rpm);
        if (const auto fraction = fan.fraction()) {
            text += " " + Formatting::percent(*fraction, 0);
        }
        items.push_back({std::move(text)});
    }
    frame.items("Fans", "", items);
}

// Looks at the readings as delivered, before fanLines drops implausible speeds, so one fan with an
// odd speed still counts as a source that was found.
bool hasReadings(const SystemSnapshot& snapshot) {
    return (snapshot.temperatures && !snapshot.temperatures->readings.empty()) ||
           (snapshot.fans && !snapshot.fans->readings.empty());
}

void sensorLines(Frame& frame, const SystemSnapshot& snapshot, const TextViewSettings& settings) {
    const SensorAvailability& sensors = snapshot.sensors;
    std::vector<Item> items;
    // Each kind adds exactly one item describing the source. A new kind needs a case here, since
    // there is no default and the row would otherwise show no state.
    switch (sensors.kind()) {
        case SensorAvailability::Kind::helper:
            items.push_back({"helper " + printable(sensors.version().value_or(""))});
            break;
        case SensorAvailability::Kind::helperStale: {
            const auto lastSeen = sensors.lastSeen();
            // The time can be missing in two ways, no last sighting or one that cannot be
            // formatted; both end in the absent mark.
            const auto text = lastSeen ? rfc3339(*lastSeen) : std::nullopt;
            items.push_back({"helper stale since " + text.value_or(std::string(absent))});
            break;
        }
        case SensorAvailability::Kind::direct:
            // A direct source that found neither a temperature nor a fan has no chip to read.
            items.push_back({hasReadings(snapshot) ? "read directly from the SMC"
                                                   : "no sensors found: no SMC or hwmon chip"});
            break;
        case SensorAvailability::Kind::helperMissing:
            items.push_back({"helper not running"});
            break;
    }
    if (sensors.needsHelper()) {
        // Marked `whole`, so Frame::items moves the command to a line of its own when it does not
        // fit and never shortens it.
        items.push_back({"start it: " + printable(settings.helperCommand), AlertLevel::none, true});
    }
    frame.items("Sensors", "", items);
}

}  // namespace

std::string renderText(const SystemSnapshot& snapshot, const SystemInfo& machine,
                       const TextViewSettings& settings) {
    Frame frame(settings);
    machineLines(frame, snapshot, machine);
    cpuLines(frame, snapshot, settings.thresholds);
    memoryLines(frame, snapshot, settings.thresholds);
    volumeLines(frame, snapshot, settings.thresholds, settings.listEverything);
    diskActivityLines(frame, snapshot, settings);
    networkLine(frame, snapshot, settings);
    loadLine(frame, snapshot);
    pressureLine(frame, snapshot, settings.thresholds);
    taskLine(frame, snapshot);
    batteryLines(frame, snapshot, settings.thresholds);
    temperatureLines(frame, snapshot, settings);
    fanLines(frame, snapshot, settings);
    sensorLines(frame, snapshot, settings);
    // The legend appears only when some row above carried a marker. It passes level none itself,
    // since it explains the markers and reports no alert.
    if (frame.highest() != AlertLevel::none) {
        frame.line(
            "", AlertLevel::none,
            joined({coloured(marker(AlertLevel::warning), AlertLevel::warning, settings.colour),
                    " warning", separator,
                    coloured(marker(AlertLevel::critical), AlertLevel::critical, settings.colour),
                    " critical"}));
    }
    // Has to follow the legend: the number of processes is worked out from the rows already
    // written, and a row added later would push the frame past the terminal's height.
    processLines(frame, snapshot, settings.processes, settings.rows);
    return frame.take();
}

}  // namespace orrelin::monitor
