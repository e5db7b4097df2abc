// The exposition, written family by family, one writer per part of the snapshot. Numbers go through
// std::to_chars, which writes the shortest text that reads back to the same double and ignores the
// locale.
#include "OrrelinMonitor/PrometheusExposition.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "OrrelinMonitor/SnapshotFigures.hpp"
#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace orrelin::monitor {
namespace {

using Labels = std::vector<std::pair<std::string_view, std::string>>;

// Builds the text by appending only. family() records what the next samples belong to, and begin()
// writes the header lines and the series part of a sample line before count() or sample() adds the
// value and line feed. Duplicates are tracked within the current family alone, so the samples of
// one family must follow a single family() call: opening the same name again would write its HELP
// and TYPE lines a second time.
class Exposition {
public:
    // Room for 8192 characters up front spares the repeated regrowth of a string built from many
    // small appends; longer output still grows as usual.
    Exposition() { text_.reserve(8192); }

    // Starts a family; its HELP and TYPE lines are written with its first sample, so a family
    // without samples leaves no trace.
    void family(std::string_view name, std::string_view help, std::string_view type = "gauge") {
        name_ = name;
        help_ = help;
        type_ = type;
        started_ = false;
        // The same label set may appear again under another metric name, so the record of written
        // series starts empty with each family.
        written_.clear();
    }

    // A counter's sample: the exact integer, also above 2^53, where a double would round it.
    void count(std::uint64_t value, const Labels& labels) {
        // begin() has already written the name and labels when it returns true, so from here on a
        // value and a line feed must follow to complete the line.
        if (!begin(labels)) {
            return;
        }
        // The largest 64-bit value, 18446744073709551615, has 20 digits, so 24 characters hold
        // every count.
        std::array<char, 24> buffer{};
        const auto [end, error] =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        text_.append(buffer.data(), error == std::errc() ? end : buffer.data());
        text_.push_back('\n');
    }

    void sample(double value, const Labels& labels = {}) {
        // Tested before begin(), which writes text and records the labels. A NaN or infinity
        // therefore opens no family and leaves its label set free for a later finite sample.
        if (!std::isfinite(value)) {
            return;
        }
        if (!begin(labels)) {
            return;
        }
        // The shortest form of a double needs at most 24 characters (sign, 17 digits, point and a
        // three-digit exponent), so 32 are enough.
        std::array<char, 32> buffer{};
        // Whole numbers (byte counts, timestamps, speeds) read better without an exponent, which
        // the shortest form would give 200000 ("2e+05"); below 2^53 they are exact as integers.
        constexpr double exactIntegers = 9007199254740992.0;
        // 200000.0 is whole and comes out as 200000, while 0.25 is not and comes out as 0.25. The
        // magnitude test also guards the conversion below: a double outside the range of
        // std::int64_t must not be cast to it, and the cast is evaluated only when this is true.
        const bool whole = std::trunc(value) == value && std::fabs(value) < exactIntegers;
        const auto [end, error] =
            whole ? std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                  static_cast<std::int64_t>(value))
                  : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        text_.append(buffer.data(), error == std::errc() ? end : buffer.data());
        text_.push_back('\n');
    }

    // Integer gauges take the double path, so a value above 2^53 may be rounded: 9007199254740993
    // becomes 9007199254740992. Counters go through count() instead, where every digit matters to
    // a difference between two scrapes.
    void sample(std::uint64_t value, const Labels& labels = {}) {
        sample(static_cast<double>(value), labels);
    }

    // Moves the text out without a copy, which leaves the object's own text unspecified; call it
    // last.
    [[nodiscard]] std::string take() { return std::move(text_); }

private:
    // The family's HELP and TYPE lines before its first sample, then the sample's name and
    // labels up to its value. False, with nothing written, for a sample whose labels as written
    // repeat those of one already in the family: a collector refuses the whole file for one
    // repeated series. The snapshot's own records hold none (the feed's reader and the samplers
    // see to that), but two texts that differ only in bytes that are not UTF-8 escape alike, and
    // a snapshot may be put together by hand; the first of them is kept.
    [[nodiscard]] bool begin(const Labels& labels) {
        // Built apart from the output because a duplicate must leave no trace there. Without
        // labels it stays empty, and as the empty text is recorded like any other, a second
        // unlabelled sample in the same family is dropped too.
        std::string series;
        if (!labels.empty()) {
            series.push_back('{');
            bool first = true;
            for (const auto& [label, value] : labels) {
                if (!first) {
                    series.push_back(',');
                }
                first = false;
                // The escaped value is what gets compared, so two values that differ only before
                // escaping count as the same series. Label names are written as they are and must
                // already be valid.
                series.append(label).append("=\"").append(escapeLabelValue(value)).append("\"");
            }
            series.push_back('}');
        }
        // Inserts a copy, since the series is still needed for the sample line; the second member
        // of the result is false when the set already held it.
        if (!written_.insert(series).second) {
            return false;
        }
        // Placed after the duplicate test and before the sample line: a family's header lines
        // precede its first sample and appear once, however many samples follow.
        if (!started_) {
            text_.append("# HELP ").append(name_).append(" ").append(help_).append("\n");
            text_.append("# TYPE ").append(name_).append(" ").append(type_).append("\n");
            started_ = true;
        }
        text_.append(name_).append(series);
        text_.push_back(' ');
        return true;
    }

    std::string text_;
    std::string_view name_;
    std::string_view help_;
    std::string_view type_;
    bool started_ = false;
    std::unordered_set<std::string> written_;  // the label sets of the family's samples
};

// Converts to a floating-point count of seconds, so a fraction of a second survives: 1500 ms after
// the epoch gives 1.5.
double seconds(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

double flag(bool value) {
    return value ? 1.0 : 0.0;
}

void machineFamilies(Exposition& out, const SystemSnapshot& snapshot, const SystemInfo& machine) {
    out.family("orrelin_machine_info", "The machine's model, processor name and system version.");
    // The facts are in the labels and the value is a constant 1, the usual form for text in
    // Prometheus, whose samples hold only numbers. An unknown model or chip becomes an empty
    // label, which Prometheus treats like a missing one.
    out.sample(1.0, {{"model", machine.modelIdentifier.value_or("")},
                     {"chip", machine.chip.value_or("")},
                     {"os_version", machine.osVersion}});
    out.family("orrelin_machine_processors", "Logical processors of the machine.");
    // The cast selects the double overload of sample(); a plain int would convert equally well to
    // double and to std::uint64_t, and the call would be ambiguous.
    out.sample(static_cast<double>(machine.coreCount));
    // distantPast stands for a snapshot without a time of its own; its family is left out instead
    // of reporting a meaningless instant.
    if (snapshot.timestamp > distantPast) {
        out.family("orrelin_snapshot_timestamp_seconds",
                   "When the snapshot was taken, in seconds since the Unix epoch.");
        out.sample(seconds(snapshot.timestamp));
    }
    out.family("orrelin_uptime_seconds", "Time the system has been awake since it started.");
    out.sample(snapshot.uptime);
}

void cpuFamilies(Exposition& out, const CPUUsage& cpu) {
    out.family("orrelin_cpu_busy_ratio",
               "Mean busy fraction (user and system) of all processors since the last sample.");
    out.sample(cpu.busy());
    out.family("orrelin_cpu_mode_ratio",
               "Mean fraction of time the processors spent in each mode since the last sample.");
    out.sample(cpu.user, {{"mode", "user"}});
    out.sample(cpu.system, {{"mode", "system"}});
    out.sample(cpu.idle, {{"mode", "idle"}});
    out.family("orrelin_processor_busy_ratio",
               "Busy fraction of one logical processor since the last sample.");
    for (std::size_t index = 0; index < cpu.perCoreBusy.size(); ++index) {
        out.sample(cpu.perCoreBusy[index], {{"cpu", std::to_string(index)}});
    }
    // The kernel's own counters, as node_exporter's node_cpu_seconds_total has them: a rate over
    // any window follows from them, where the ratios above cover only the last interval.
    if (cpu.processorSeconds.empty()) {
        return;
    }
    out.family("orrelin_cpu_seconds_total",
               "Seconds a logical processor spent in each mode since it started counting.",
               "counter");
    for (std::size_t index = 0; index < cpu.processorSeconds.size(); ++index) {
        const ProcessorSeconds& seconds = cpu.processorSeconds[index];
        const std::string number = std::to_string(index);
        const std::array<std::pair<std::string_view, double>, 8> modes{{
            {"user", seconds.user},
            {"nice", seconds.nice},
            {"system", seconds.system},
            {"idle", seconds.idle},
            {"iowait", seconds.iowait},
            {"irq", seconds.irq},
            {"softirq", seconds.softirq},
            {"steal", seconds.steal},
        }};
        for (const auto& [mode, value] : modes) {
            out.sample(value, {{"cpu", number}, {"mode", std::string(mode)}});
        }
    }
}

void memoryFamilies(Exposition& out, const MemoryUsage& memory) {
    // Each row becomes a family with one unlabelled sample. The array's size must match the number
    // of rows: a row too many does not compile, but a row too few leaves a blank entry that would
    // be written as a family without a name.
    const std::array<std::tuple<std::string_view, std::string_view, std::uint64_t>, 8> rows{{
        {"orrelin_memory_total_bytes", "Installed physical memory.", memory.total},
        {"orrelin_memory_used_bytes", "Memory in use: app, wired and compressed.", memory.used},
        {"orrelin_memory_app_bytes", "Anonymous memory of processes.", memory.app},
        {"orrelin_memory_wired_bytes", "Memory wired down by the kernel.", memory.wired},
        {"orrelin_memory_compressed_bytes", "Memory held by the compressor.", memory.compressed},
        {"orrelin_memory_cached_bytes", "File-backed and purgeable memory.", memory.cached},
        {"orrelin_swap_used_bytes", "Swap space in use.", memory.swapUsed},
        {"orrelin_swap_total_bytes", "Swap space allocated.", memory.swapTotal},
    }};
    for (const auto& [name, help, value] : rows) {
        out.family(name, help);
        out.sample(value);
    }
}

void volumeFamilies(Exposition& out, const std::vector<VolumeUsage>& volumes) {
    if (volumes.empty()) {
        return;
    }
    // The path is part of the labels because two mounted volumes can share a name; with the name
    // alone, the second would be dropped as a duplicate series.
    const auto labels = [](const VolumeUsage& volume) {
        return Labels{{"volume", volume.name}, {"path", volume.path}};
    };
    // One pass over the volumes for each family, instead of one pass writing all three figures,
    // because the format wants a family's samples together under its header.
    out.family("orrelin_volume_total_bytes", "Total capacity of a mounted volume.");
    for (const VolumeUsage& volume : volumes) {
        out.sample(volume.total, labels(volume));
    }
    out.family("orrelin_volume_available_bytes", "Capacity still available on a volume.");
    for (const VolumeUsage& volume : volumes) {
        out.sample(volume.available, labels(volume));
    }
    out.family("orrelin_volume_used_ratio", "Fraction of a volume's capacity in use.");
    for (const VolumeUsage& volume : volumes) {
        out.sample(volume.usedFraction(), labels(volume));
    }
}

// A volume dropped silently would hide the fault that dropped it: each one left out for not
// answering in time is a sample of its own.
void unansweredVolumeFamily(Exposition& out, const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    out.family("orrelin_volume_unanswered",
               "1 for a mounted volume left out because its file system did not answer in time.");
    for (const std::string& path : paths) {
        out.sample(1.0, Labels{{"path", path}});
    }
}

// The byte totals as counters, for rate() and increase(): they survive a missed scrape and can
// be summed over interfaces and machines, which the ready-made per-second gauges cannot.
void interfaceCounterFamilies(Exposition& out, const NetworkThroughput& network) {
    if (network.interfaces.empty()) {
        return;
    }
    // receive and transmit, and the label device, as node_exporter names them and as the
    // per-second gauges and the disks' counters here already do.
    out.family("orrelin_network_receive_bytes_total",
               "Bytes received by a counted interface since its counters started.", "counter");
    for (const InterfaceThroughput& interface : network.interfaces) {
        out.count(interface.bytesInTotal, {{"device", interface.name}});
    }
    out.family("orrelin_network_transmit_bytes_total",
               "Bytes sent by a counted interface since its counters started.", "counter");
    for (const InterfaceThroughput& interface : network.interfaces) {
        out.count(interface.bytesOutTotal, {{"device", interface.name}});
    }
    // A 32-bit total drops back to 0 every 4 GiB, which rate() takes for a reset: this lets a
    // query tell the two apart.
    out.family("orrelin_network_totals_wrapping",
               "1 when the interface's byte totals are 32-bit and wrap every 4 GiB, 0 when whole.");
    for (const InterfaceThroughput& interface : network.interfaces) {
        out.sample(interface.counterBits < 64 ? 1.0 : 0.0, {{"device", interface.name}});
    }
}

// The operation counters under node_exporter's names, for IOPS (rate of the completed
// operations), latency (time over operations) and utilisation (rate of the busy time).
void diskOperationFamilies(Exposition& out, const std::vector<DiskActivity>& disks) {
    using Totals = DiskOperationTotals;
    struct Family {
        std::string_view name;
        std::string_view help;
        std::uint64_t Totals::*count;
        double Totals::*seconds;
    };
    const std::array<Family, 5> families{{
        {"orrelin_disk_reads_completed_total", "Reads a physical disk completed since it appeared.",
         &Totals::readsCompleted, nullptr},
        {"orrelin_disk_writes_completed_total",
         "Writes a physical disk completed since it appeared.", &Totals::writesCompleted, nullptr},
        {"orrelin_disk_read_time_seconds_total",
         "Seconds a physical disk spent on reads, summed over them.", nullptr, &Totals::readSeconds},
        {"orrelin_disk_write_time_seconds_total",
         "Seconds a physical disk spent on writes, summed over them.", nullptr,
         &Totals::writeSeconds},
        {"orrelin_disk_io_time_seconds_total",
         "Seconds a physical disk had I/O in flight since it appeared.", nullptr,
         &Totals::busySeconds},
    }};
    for (const Family& family : families) {
        out.family(family.name, family.help, "counter");
        for (const DiskActivity& disk : disks) {
            if (!disk.operations) {
                continue;
            }
            if (family.count != nullptr) {
                out.count((*disk.operations).*family.count, {{"device", disk.name}});
            } else {
                out.sample((*disk.operations).*family.seconds, {{"device", disk.name}});
            }
        }
    }
}

void diskFamilies(Exposition& out, const DiskThroughput& disks) {
    out.family("orrelin_disk_read_bytes_per_second",
               "Bytes read per second from the physical disks since the last sample.");
    out.sample(disks.bytesReadPerSecond);
    out.family("orrelin_disk_written_bytes_per_second",
               "Bytes written per second to the physical disks since the last sample.");
    out.sample(disks.bytesWrittenPerSecond);
    if (disks.disks.empty()) {
        return;
    }
    out.family("orrelin_disk_read_bytes_total",
               "Bytes read from a physical disk since it appeared.", "counter");
    for (const DiskActivity& disk : disks.disks) {
        out.count(disk.bytesReadTotal, {{"device", disk.name}});
    }
    out.family("orrelin_disk_written_bytes_total",
               "Bytes written to a physical disk since it appeared.", "counter");
    for (const DiskActivity& disk : disks.disks) {
        out.count(disk.bytesWrittenTotal, {{"device", disk.name}});
    }
    diskOperationFamilies(out, disks.disks);
}

void loadFamilies(Exposition& out, const LoadAverage& load) {
    // The array's size and its rows must agree here as well, since an unfilled row would become a
    // nameless family.
    const std::array<std::tuple<std::string_view, std::string_view, double>, 3> rows{{
        {"orrelin_load1", "Load average over the last minute.", load.oneMinute},
        {"orrelin_load5", "Load average over the last 5 minutes.", load.fiveMinutes},
        {"orrelin_load15", "Load average over the last 15 minutes.", load.fifteenMinutes},
    }};
    for (const auto& [name, help, value] : rows) {
        out.family(name, help);
        out.sample(value);
    }
}

// The stalled time as a counter, for rate(); the kernel's running averages as gauges, as ratios.
void pressureFamilies(Exposition& out, const Pressure& pressure) {
    const std::vector<NamedStall> stalls = namedStalls(pressure);
    out.family("orrelin_pressure_stall_seconds_total",
               "Time in which some or all runnable tasks stalled on a resource since boot.",
               "counter");
    for (const NamedStall& stall : stalls) {
        out.sample(stall.figures->totalSeconds,
                   {{"resource", stall.resource}, {"kind", stall.kind}});
    }
    out.family("orrelin_pressure_stall_ratio",
               "Share of time in which tasks stalled on a resource, averaged over a window.");
    for (const NamedStall& stall : stalls) {
        const std::array<std::pair<const char*, double>, 3> windows{{
            {"10s", stall.figures->tenSeconds},
            {"60s", stall.figures->sixtySeconds},
            {"300s", stall.figures->threeHundredSeconds},
        }};
        for (const auto& [window, percent] : windows) {
            out.sample(stallRatio(percent),
                       {{"resource", stall.resource}, {"kind", stall.kind}, {"window", window}});
        }
    }
    if (pressure.memoryLevel) {
        out.family("orrelin_memory_pressure_level",
                   "The kernel's memory pressure level: 0 normal, 1 warning, 2 critical.");
        const double levels[] = {0, 1, 2};
        const MemoryPressureLevel level = *pressure.memoryLevel;
        out.sample(level == MemoryPressureLevel::normal    ? levels[0]
                   : level == MemoryPressureLevel::warning ? levels[1]
                                                           : levels[2]);
    }
    if (pressure.memoryAvailablePercent) {
        out.family("orrelin_memory_available_ratio",
                   "Share of memory the kernel counts as available to processes.");
        out.sample(*pressure.memoryAvailablePercent / 100);
    }
}

// Only the counts: a series per process would give a fleet one time series per pid ever seen.
void processFamilies(Exposition& out, const ProcessCounts& counts) {
    const std::array<
        std::tuple<std::string_view, std::string_view, const std::optional<std::uint64_t>&>, 4>
        rows{{
            {"orrelin_processes", "Processes in all.", counts.processes},
            {"orrelin_threads", "Threads in all.", counts.threads},
            {"orrelin_processes_running", "Threads running or ready to run.", counts.running},
            {"orrelin_processes_blocked", "Threads waiting for I/O.", counts.blocked},
        }};
    for (const auto& [name, help, value] : rows) {
        if (value) {
            out.family(name, help);
            out.sample(*value);
        }
    }
}

void networkFamilies(Exposition& out, const NetworkThroughput& network) {
    out.family("orrelin_network_receive_bytes_per_second",
               "Bytes received per second over the counted interfaces since the last sample.");
    out.sample(network.bytesInPerSecond);
    out.family("orrelin_network_transmit_bytes_per_second",
               "Bytes sent per second over the counted interfaces since the last sample.");
    out.sample(network.bytesOutPerSecond);
}

void batteryFamilies(Exposition& out, const BatteryStatus& battery) {
    out.family("orrelin_battery_charge_ratio", "Charge of the internal battery.");
    // The percentage becomes a fraction to match the "_ratio" suffix: 80 gives 0.8.
    out.sample(chargeFraction(battery));
    out.family("orrelin_battery_charging", "1 while the battery is being charged.");
    out.sample(flag(battery.isCharging));
    out.family("orrelin_battery_plugged_in", "1 while the machine runs on mains power.");
    out.sample(flag(battery.isPluggedIn));
    out.family("orrelin_battery_charged", "1 when the battery reports itself fully charged.");
    out.sample(flag(battery.isCharged));
    // The system gives the time to full on mains power and the time to empty on battery; two
    // families, so that a query never mistakes one for the other.
    if (const auto remaining = secondsRemaining(battery)) {
        if (battery.isPluggedIn) {
            out.family("orrelin_battery_time_to_full_seconds",
                       "Time until the battery is full, while the machine runs on mains power.");
        } else {
            out.family("orrelin_battery_time_to_empty_seconds",
                       "Time until the battery is empty, while the machine runs on it.");
        }
        out.sample(static_cast<double>(*remaining));
    }
    if (battery.health) {
        out.family("orrelin_battery_info", "The battery's health as the system reports it.");
        out.sample(1.0, {{"health", *battery.health}});
    }
}

// The driver's chip and label of a sensor as the labels `chip` and `label`, each only when known.
// The SMC key or fan number stays in every series, so two sensors of one label (two chips' "temp1"
// or "edge") never make one series twice.
void addSensorName(Labels& labels, const std::string& chip, const std::string& label) {
    if (!chip.empty()) {
        labels.emplace_back("chip", chip);
    }
    if (!label.empty()) {
        labels.emplace_back("label", label);
    }
}

void temperatureFamilies(Exposition& out, const Temperatures& temperatures) {
    out.family("orrelin_temperature_celsius", "Temperature of one SMC sensor.");
    for (const TemperatureReading& reading : temperatures.readings) {
        Labels labels{{"group", std::string(rawValue(reading.group))}, {"sensor", reading.key}};
        addSensorName(labels, reading.chip, reading.label);
        out.sample(reading.celsius, labels);
    }
}

void fanFamilies(Exposition& out, const Fans& fans) {
    const auto label = [](const FanReading& fan) {
        Labels labels{{"fan", std::to_string(fan.index)}};
        addSensorName(labels, fan.chip, fan.label);
        return labels;
    };
    // A fan without a plausible speed is left out of every family, as of the other outputs.
    std::vector<FanReading> shown;
    std::copy_if(fans.readings.begin(), fans.readings.end(), std::back_inserter(shown),
                 [](const FanReading& fan) { return isPlausibleSpeed(fan.rpm); });
    out.family("orrelin_fan_speed_rpm", "Current speed of a fan, revolutions per minute.");
    for (const FanReading& fan : shown) {
        out.sample(fan.rpm, label(fan));
    }
    out.family("orrelin_fan_minimum_rpm", "Rated minimum speed of a fan.");
    for (const FanReading& fan : shown) {
        if (const auto minimum = plausibleSpeed(fan.minimumRPM)) {
            out.sample(*minimum, label(fan));
        }
    }
    out.family("orrelin_fan_maximum_rpm", "Rated maximum speed of a fan.");
    for (const FanReading& fan : shown) {
        if (const auto maximum = plausibleSpeed(fan.maximumRPM)) {
            out.sample(*maximum, label(fan));
        }
    }
    out.family("orrelin_fan_speed_ratio",
               "Where a fan's speed lies between its rated minimum and maximum.");
    for (const FanReading& fan : shown) {
        if (const auto fraction = fan.fraction()) {
            out.sample(*fraction, label(fan));
        }
    }
}

void sensorFamilies(Exposition& out, const SensorAvailability& sensors) {
    out.family("orrelin_sensors_info",
               "Where the temperatures and fans came from: the helper, a stale helper, the SMC "
               "directly, or a missing helper.");
    // Exactly one sample whatever the source, so the family is present in every exposition; the
    // version label is empty when none is known.
    out.sample(1.0, {{"source", std::string(sensorSourceName(sensors.kind()))},
                     {"helper_version", sensors.version().value_or("")}});
    if (const auto lastSeen = sensors.lastSeen()) {
        out.family("orrelin_sensors_last_seen_timestamp_seconds",
                   "When the stale helper last published, in seconds since the Unix epoch.");
        out.sample(seconds(*lastSeen));
    }
}

void alertFamilies(Exposition& out, const SystemSnapshot& snapshot, const Thresholds& thresholds) {
    out.family("orrelin_alert_level",
               "Alert level of a figure against its threshold rule: 0 none, 1 warning, 2 "
               "critical.");
    // gradeSnapshot() lists a figure at most once and only when the snapshot has it, so a missing
    // sample means "not measured", while 0 means "measured, no alert".
    for (const auto& [figure, level] : gradeSnapshot(snapshot, thresholds)) {
        out.sample(static_cast<double>(rawValue(level)),
                   {{"figure", std::string(figureName(figure))}});
    }
}

}  // namespace

std::string escapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    while (!value.empty()) {
        // A run of plain ASCII, the common case, goes in whole without being decoded.
        std::size_t plain = 0;
        while (plain < value.size()) {
            const auto byte = static_cast<unsigned char>(value[plain]);
            if (byte >= 0x80 || byte == '\\' || byte == '"' || byte == '\n') {
                break;
            }
            ++plain;
        }
        if (plain > 0) {
            escaped.append(value.substr(0, plain));
            value.remove_prefix(plain);
            continue;
        }
        const platform::Utf8Sequence sequence = platform::firstUtf8Sequence(value);
        const std::size_t length = sequence.length;
        if (!sequence.wellFormed) {
            escaped.append(platform::replacementCharacter);  // one for the maximal subpart
            value.remove_prefix(length);
            continue;
        }
        switch (value.front()) {
            case '\\':
                escaped.append("\\\\");
                break;
            case '"':
                escaped.append("\\\"");
                break;
            case '\n':
                escaped.append("\\n");
                break;
            default:
                escaped.append(value.substr(0, length));
        }
        value.remove_prefix(length);
    }
    return escaped;
}

std::string renderPrometheus(const SystemSnapshot& snapshot, const SystemInfo& machine,
                             const Thresholds& thresholds) {
    Exposition out;
    machineFamilies(out, snapshot, machine);
    if (snapshot.cpu) {
        cpuFamilies(out, *snapshot.cpu);
    }
    if (snapshot.memory) {
        memoryFamilies(out, *snapshot.memory);
    }
    volumeFamilies(out, snapshot.volumes);
    unansweredVolumeFamily(out, snapshot.unansweredVolumes);
    if (snapshot.network) {
        networkFamilies(out, *snapshot.network);
        interfaceCounterFamilies(out, *snapshot.network);
    }
    if (snapshot.disks) {
        diskFamilies(out, *snapshot.disks);
    }
    if (snapshot.load) {
        loadFamilies(out, *snapshot.load);
    }
    if (snapshot.pressure) {
        pressureFamilies(out, *snapshot.pressure);
    }
    if (snapshot.processCounts) {
        processFamilies(out, *snapshot.processCounts);
    }
    if (snapshot.battery) {
        batteryFamilies(out, *snapshot.battery);
    }
    if (snapshot.temperatures) {
        temperatureFamilies(out, *snapshot.temperatures);
    }
    if (snapshot.fans) {
        fanFamilies(out, *snapshot.fans);
    }
    sensorFamilies(out, snapshot.sensors);
    alertFamilies(out, snapshot, thresholds);
    return out.take();
}

}  // namespace orrelin::monitor
