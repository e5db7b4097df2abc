// The sampler and its snapshots through the C interface. A snapshot keeps the C++ snapshot it
// was made from and C records that point into it, built once when the sample is taken, so that
// reading a record costs a pointer and no call allocates after orrelin_sampler_sample.
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "OrrelinC/internal/Boundary.hpp"
#include "OrrelinC/internal/Readings.hpp"
#include "OrrelinC/orrelin.h"
#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SystemSampler.hpp"
#include "OrrelinCore/SystemSnapshot.hpp"

using namespace orrelin;

// The constructor of orrelin_snapshot casts the kind straight to the C enumeration, so the numbers
// on both sides must agree. Reordering either enumeration without the other stops the build here.
static_assert(static_cast<int>(SensorAvailability::Kind::helper) == ORRELIN_SENSORS_HELPER &&
              static_cast<int>(SensorAvailability::Kind::helperStale) ==
                  ORRELIN_SENSORS_HELPER_STALE &&
              static_cast<int>(SensorAvailability::Kind::direct) == ORRELIN_SENSORS_DIRECT &&
              static_cast<int>(SensorAvailability::Kind::helperMissing) ==
                  ORRELIN_SENSORS_HELPER_MISSING);
// processRecord casts the state by number in the same way. A state added to ProcessState needs a C
// constant and a line here, since these checks cover just the values they name.
static_assert(static_cast<int>(ProcessState::running) == ORRELIN_PROCESS_RUNNING &&
              static_cast<int>(ProcessState::sleeping) == ORRELIN_PROCESS_SLEEPING &&
              static_cast<int>(ProcessState::waiting) == ORRELIN_PROCESS_WAITING &&
              static_cast<int>(ProcessState::stopped) == ORRELIN_PROCESS_STOPPED &&
              static_cast<int>(ProcessState::zombie) == ORRELIN_PROCESS_ZOMBIE &&
              static_cast<int>(ProcessState::idle) == ORRELIN_PROCESS_IDLE &&
              static_cast<int>(ProcessState::unknown) == ORRELIN_PROCESS_UNKNOWN);
// Checks the two ends and the length instead of each group: with the first and last constants
// equal and the list exactly one longer than the last constant, a group added on one side alone is
// noticed. temperatureRecords casts groups by number, and orrelin_sensor_group_name uses the
// number as an index.
static_assert(static_cast<int>(SensorGroup::cpu) == ORRELIN_SENSOR_GROUP_CPU &&
              static_cast<int>(SensorGroup::airflow) == ORRELIN_SENSOR_GROUP_AIRFLOW &&
              allSensorGroups.size() == ORRELIN_SENSOR_GROUP_AIRFLOW + 1);
// The levels are compared through rawValue, not by a cast of the enumerator, because rawValue is
// what pressureRecord converts.
static_assert(rawValue(MemoryPressureLevel::normal) == ORRELIN_MEMORY_PRESSURE_NORMAL &&
              rawValue(MemoryPressureLevel::warning) == ORRELIN_MEMORY_PRESSURE_WARNING &&
              rawValue(MemoryPressureLevel::critical) == ORRELIN_MEMORY_PRESSURE_CRITICAL);

// The handle C callers hold: orrelin_sampler_create allocates it and orrelin_sampler_destroy
// deletes it.
struct orrelin_sampler {
    SystemSampler sampler;
};

// The getters hand out pointers to the members below, so these must not be reassigned or resized
// once the constructor has finished. `source` is declared first because members are initialised in
// declaration order and the records are made from it.
struct orrelin_snapshot {
    // Every text of the records below points into this, so it never moves once they are made.
    const SystemSnapshot source;

    std::optional<orrelin_cpu_usage> cpu;
    // Backs the `processor_seconds` pointer inside `cpu`. Adding or removing an element after
    // construction could move the storage and leave that pointer dangling.
    std::vector<orrelin_processor_seconds> processorSeconds;
    std::optional<orrelin_memory_usage> memory;
    std::vector<orrelin_volume_usage> volumes;
    std::optional<orrelin_network_throughput> network;
    // Kept apart from `network`, whose record carries only the number of interfaces; the elements
    // are fetched one by one. `disks` and `diskActivity` are split in the same way.
    std::vector<orrelin_interface_throughput> interfaces;
    std::optional<orrelin_disk_throughput> disks;
    std::vector<orrelin_disk_activity> diskActivity;
    std::optional<orrelin_load_average> load;
    std::optional<orrelin_pressure> pressure;
    std::optional<orrelin_battery_status> battery;
    std::vector<orrelin_temperature_reading> temperatures;
    std::vector<orrelin_fan_reading> fans;
    // Starts zeroed and is filled in the constructor's body, because it points into
    // `sensorsVersion`, which is declared after it and so is not yet made when this member is
    // initialised.
    orrelin_sensor_availability sensors{};
    std::optional<std::string> sensorsVersion;  // the availability's version text, kept alive
    std::optional<orrelin_process_counts> processCounts;
    // The two lists are converted separately, so a process found in both has a record in each.
    std::vector<orrelin_process_usage> processesByCPU;
    std::vector<orrelin_process_usage> processesByMemory;

    explicit orrelin_snapshot(SystemSnapshot snapshot);
    // A copy's records would point into the texts and vectors of the original and dangle once that
    // was freed.
    orrelin_snapshot(const orrelin_snapshot&) = delete;
    orrelin_snapshot& operator=(const orrelin_snapshot&) = delete;
};

namespace {

// `cpu` must be the object inside the snapshot's `source`, not a temporary, because the record
// keeps a pointer to its `perCoreBusy` array. Readers should go by the count beside it, since the
// data pointer of an empty vector may or may not be null.
orrelin_cpu_usage cpuRecord(const CPUUsage& cpu) {
    return {sizeof(orrelin_cpu_usage),
            cpu.user,
            cpu.system,
            cpu.idle,
            cpu.busy(),
            cpu.perCoreBusy.size(),
            cpu.perCoreBusy.data(),
            0,
            nullptr};  // the seconds are the snapshot's own records, set once they are made
}

// Filled by position, as are the other records here: values must stand in the order the C struct
// declares them. Two neighbours of the same type could be swapped without a compile error.
orrelin_processor_seconds processorSecondsRecord(const ProcessorSeconds& seconds) {
    return {sizeof(orrelin_processor_seconds),
            seconds.user,
            seconds.nice,
            seconds.system,
            seconds.idle,
            seconds.iowait,
            seconds.irq,
            seconds.softirq,
            seconds.steal};
}

// The used fraction is worked out once here and stored, so reading it from C calls nothing.
orrelin_memory_usage memoryRecord(const MemoryUsage& memory) {
    return {sizeof(orrelin_memory_usage),
            memory.total,
            memory.used,
            memory.app,
            memory.wired,
            memory.compressed,
            memory.cached,
            memory.swapUsed,
            memory.swapTotal,
            memory.usedFraction()};
}

// The name and path are borrowed from `volume`, while `used()` and `usedFraction()` are evaluated
// now and stored as plain numbers.
orrelin_volume_usage volumeRecord(const VolumeUsage& volume) {
    return {sizeof(orrelin_volume_usage),
            volume.name.c_str(),
            volume.path.c_str(),
            volume.total,
            volume.available,
            volume.used(),
            volume.usedFraction(),
            volume.browsable};
}

// The two rates are optional and the totals are not. A missing rate becomes false with 0, and a
// measured rate of zero becomes true with 0, so a reader must look at the flag before the number.
orrelin_interface_throughput interfaceRecord(const InterfaceThroughput& interface) {
    return {sizeof(orrelin_interface_throughput),
            interface.name.c_str(),
            interface.bytesInPerSecond.has_value(),
            interface.bytesInPerSecond.value_or(0),
            interface.bytesOutPerSecond.has_value(),
            interface.bytesOutPerSecond.value_or(0),
            interface.bytesInTotal,
            interface.bytesOutTotal,
            interface.counterBits};
}

// One flag covers the five operation figures, because they come from a single optional: either all
// five are taken from it or all five are 0. The read and write rates have a flag each.
orrelin_disk_activity diskRecord(const DiskActivity& disk) {
    return {sizeof(orrelin_disk_activity),
            disk.name.c_str(),
            disk.bytesReadPerSecond.has_value(),
            disk.bytesReadPerSecond.value_or(0),
            disk.bytesWrittenPerSecond.has_value(),
            disk.bytesWrittenPerSecond.value_or(0),
            disk.bytesReadTotal,
            disk.bytesWrittenTotal,
            disk.operations.has_value(),
            disk.operations ? disk.operations->readsCompleted : 0,
            disk.operations ? disk.operations->writesCompleted : 0,
            disk.operations ? disk.operations->readSeconds : 0,
            disk.operations ? disk.operations->writeSeconds : 0,
            disk.operations ? disk.operations->busySeconds : 0};
}

// `kind` is a pointer to a member and picks which half of the stall to read, so one function
// serves both `some` and `full`.
orrelin_stall_figures stallRecord(const std::optional<ResourceStall>& stall,
                                  std::optional<StallFigures> ResourceStall::*kind) {
    // Two absences give the same result: no stall for the resource at all, or a stall without this
    // half. The empty braces make the presence flag false and the figures 0. With `some` set and
    // `full` missing, the first call returns true with its figures and the second returns false
    // with zeros.
    if (!stall || !((*stall).*kind)) {
        return {};
    }
    const StallFigures& figures = *((*stall).*kind);
    return {true, figures.tenSeconds, figures.sixtySeconds, figures.threeHundredSeconds,
            figures.totalSeconds};
}

// Without a memory level the record still has to hold a valid constant, so it says
// ORRELIN_MEMORY_PRESSURE_NORMAL with a false flag before it. That constant is a real reading only
// when the flag is true.
orrelin_pressure pressureRecord(const Pressure& pressure) {
    return {sizeof(orrelin_pressure),
            stallRecord(pressure.cpu, &ResourceStall::some),
            stallRecord(pressure.cpu, &ResourceStall::full),
            stallRecord(pressure.memory, &ResourceStall::some),
            stallRecord(pressure.memory, &ResourceStall::full),
            stallRecord(pressure.io, &ResourceStall::some),
            stallRecord(pressure.io, &ResourceStall::full),
            pressure.memoryLevel.has_value(),
            pressure.memoryLevel
                ? static_cast<orrelin_memory_pressure_level>(rawValue(*pressure.memoryLevel))
                : ORRELIN_MEMORY_PRESSURE_NORMAL,
            pressure.memoryAvailablePercent.has_value(),
            pressure.memoryAvailablePercent.value_or(0)};
}

// Absence is shown in two ways: `minutesRemaining` has a flag, because 0 minutes could be a real
// value, while `health` is simply NULL when there is none.
orrelin_battery_status batteryRecord(const BatteryStatus& battery) {
    return {sizeof(orrelin_battery_status),
            battery.percentage,
            battery.isCharging,
            battery.isPluggedIn,
            battery.isCharged,
            battery.minutesRemaining.has_value(),
            battery.minutesRemaining.value_or(0),
            battery.health ? battery.health->c_str() : nullptr};
}

// Each count has its own flag, so one may be missing while the others are known. No blocked
// processes is true with 0; an unknown number is false with 0.
orrelin_process_counts processCountsRecord(const ProcessCounts& counts) {
    return {sizeof(orrelin_process_counts),
            counts.processes.has_value(),
            counts.processes.value_or(0),
            counts.threads.has_value(),
            counts.threads.value_or(0),
            counts.running.has_value(),
            counts.running.value_or(0),
            counts.blocked.has_value(),
            counts.blocked.value_or(0)};
}

// The flags matter most for the ids: a missing `uid` is stored as 0, which is also the number of
// the root user, so it must not be read without its flag. The state goes out twice, as the C
// constant and as its raw value. `name` and `user` are borrowed from `process`, which must
// therefore live in the snapshot's `source`.
orrelin_process_usage processRecord(const ProcessUsage& process) {
    return {sizeof(orrelin_process_usage),
            process.pid,
            process.parentPid.has_value(),
            process.parentPid.value_or(0),
            process.name.c_str(),
            process.uid.has_value(),
            process.uid.value_or(0),
            process.user ? process.user->c_str() : nullptr,
            static_cast<orrelin_process_state>(process.state),
            rawValue(process.state),
            process.cpu.has_value(),
            process.cpu.value_or(0),
            process.residentBytes.has_value(),
            process.residentBytes.value_or(0),
            process.threads.has_value(),
            process.threads.value_or(0),
            process.startTime.has_value(),
            process.startTime ? c::microsecondsSinceEpoch(*process.startTime) : 0};
}

// The return type is spelled out because the two returns differ in type, std::nullopt and a
// record, and could not be deduced together. `make` is given a reference to the object inside
// `value`, so pointers it stores stay good for as long as `value` does.
template <typename From, typename Make>
auto optionalRecord(const std::optional<From>& value, Make make)
    -> std::optional<decltype(make(*value))> {
    if (!value) {
        return std::nullopt;
    }
    return make(*value);
}

// Converts in order, so index i of the result describes element i of `values`. The call to
// `front()` in the decltype is never evaluated, which is why an empty list is fine and yields an
// empty result.
template <typename From, typename Make>
auto records(const std::vector<From>& values, Make make) {
    std::vector<decltype(make(values.front()))> result;
    result.reserve(values.size());
    for (const From& value : values) {
        result.push_back(make(value));
    }
    return result;
}

// The record `member` of the snapshot, or NULL when the snapshot lacks it.
template <typename Record>
orrelin_error optionalMember(const orrelin_snapshot* snapshot,
                             std::optional<Record> orrelin_snapshot::*member,
                             const Record** record) noexcept {
    if (snapshot == nullptr || record == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // Must stay a reference: the pointer given to the caller leads into the snapshot, and a local
    // copy would be gone on return.
    const std::optional<Record>& value = snapshot->*member;
    *record = value ? &*value : nullptr;
    // A missing record is still ORRELIN_OK, so a caller has to test the pointer as well as the
    // code.
    return ORRELIN_OK;
}

// The element at `index` of the list `member`.
template <typename Record>
orrelin_error listElement(const orrelin_snapshot* snapshot,
                          std::vector<Record> orrelin_snapshot::*member, std::size_t index,
                          const Record** record) noexcept {
    // Checked here because the list cannot be reached without the snapshot. `index` and `record`
    // are passed on to c::element unchanged.
    if (snapshot == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    return c::element(snapshot->*member, index, record);
}

// Whether the optional list `list` is there, and its length.
template <typename List>
orrelin_error listPresence(const orrelin_snapshot* snapshot,
                           std::optional<List> SystemSnapshot::*list, bool* isPresent,
                           std::size_t* count) noexcept {
    if (snapshot == nullptr || isPresent == nullptr || count == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // Asks `source` and not the converted records, since those are an empty vector both when the
    // list is missing and when it has no readings. Missing gives false with 0; present but empty
    // gives true with 0.
    const std::optional<List>& value = snapshot->source.*list;
    *isPresent = value.has_value();
    *count = value ? value->readings.size() : 0;
    return ORRELIN_OK;
}

}  // namespace

// Works in two stages. The initialisers fill `source` and then make the records from it, in the
// order the members are declared; the body then sets what points from one member into another.
// Lists that hang on an optional part become empty vectors when that part is missing, so the
// getters need no case for it.
orrelin_snapshot::orrelin_snapshot(SystemSnapshot snapshot)
    : source(std::move(snapshot)),
      cpu(optionalRecord(source.cpu, cpuRecord)),
      processorSeconds(source.cpu ? records(source.cpu->processorSeconds, processorSecondsRecord)
                                  : std::vector<orrelin_processor_seconds>{}),
      memory(optionalRecord(source.memory, memoryRecord)),
      volumes(records(source.volumes, volumeRecord)),
      network(optionalRecord(source.network,
                             [](const NetworkThroughput& network) {
                                 // The count comes from the same vector that `interfaces` is
                                 // converted from, so the valid indexes of
                                 // orrelin_snapshot_interface are 0 up to this count less one.
                                 return orrelin_network_throughput{
                                     sizeof(orrelin_network_throughput), network.bytesInPerSecond,
                                     network.bytesOutPerSecond, network.interfaces.size()};
                             })),
      interfaces(source.network ? records(source.network->interfaces, interfaceRecord)
                                : std::vector<orrelin_interface_throughput>{}),
      disks(optionalRecord(source.disks,
                           [](const DiskThroughput& disks) {
                               // Here too the count and `diskActivity` come from the same vector,
                               // which keeps the count and the valid indexes in step.
                               return orrelin_disk_throughput{
                                   sizeof(orrelin_disk_throughput), disks.bytesReadPerSecond,
                                   disks.bytesWrittenPerSecond, disks.disks.size()};
                           })),
      diskActivity(source.disks ? records(source.disks->disks, diskRecord)
                                : std::vector<orrelin_disk_activity>{}),
      load(optionalRecord(source.load,
                          [](const LoadAverage& load) {
                              return orrelin_load_average{sizeof(orrelin_load_average),
                                                          load.oneMinute, load.fiveMinutes,
                                                          load.fifteenMinutes};
                          })),
      pressure(optionalRecord(source.pressure, pressureRecord)),
      battery(optionalRecord(source.battery, batteryRecord)),
      temperatures(c::temperatureRecords(source.temperatures)),
      fans(c::fanRecords(source.fans)),
      sensorsVersion(source.sensors.version()),
      processCounts(optionalRecord(source.processCounts, processCountsRecord)),
      processesByCPU(source.processes ? records(source.processes->byCPU, processRecord)
                                      : std::vector<orrelin_process_usage>{}),
      processesByMemory(source.processes ? records(source.processes->byMemory, processRecord)
                                         : std::vector<orrelin_process_usage>{}) {
    // `cpu` was made before `processorSeconds`, so cpuRecord left a count of 0 and a null pointer.
    // With four processors listed, the record now gets count 4 and the address of the first; with
    // none listed it keeps 0 and null.
    if (cpu && !processorSeconds.empty()) {
        cpu->processor_seconds_count = processorSeconds.size();
        cpu->processor_seconds = processorSeconds.data();
    }
    // A local is enough for the date, because the record stores it as a number. The version is
    // stored as a pointer and so needs the member `sensorsVersion` behind it.
    const std::optional<Date> lastSeen = source.sensors.lastSeen();
    sensors = {sizeof(orrelin_sensor_availability),
               static_cast<orrelin_sensor_availability_kind>(source.sensors.kind()),
               sensorsVersion ? sensorsVersion->c_str() : nullptr,
               lastSeen.has_value(),
               lastSeen ? c::microsecondsSinceEpoch(*lastSeen) : 0,
               source.sensors.needsHelper()};
}

extern "C" {

// Checks all arguments before anything is built. `*sampler` is assigned last, so it is left as it
// was on failure; on success the caller owns the sampler and must pass it to
// orrelin_sampler_destroy.
orrelin_error orrelin_sampler_create(double volume_refresh_interval,
                                     orrelin_sensor_source_kind source, const char* feed_path,
                                     orrelin_sampler** sampler) {
    if (sampler == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // The finite check is needed besides the sign check: NaN < 0 is false, so NaN would pass the
    // second test alone. An interval of 0 is accepted.
    if (!std::isfinite(volume_refresh_interval) || volume_refresh_interval < 0) {
        return ORRELIN_ERROR_INVALID_INTERVAL;
    }
    // A C caller can pass a number that is no constant of the enumeration, so the raw value is
    // compared with the two known sources before it is used.
    const auto kind = c::rawEnumeration(source);
    if (kind != ORRELIN_SENSOR_SOURCE_FEED && kind != ORRELIN_SENSOR_SOURCE_DIRECT) {
        return ORRELIN_ERROR_INVALID_SENSOR_SOURCE;
    }
    // The path is needed just for the feed. With the direct source it is ignored and may be NULL.
    if (kind == ORRELIN_SENSOR_SOURCE_FEED && feed_path == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    return c::guarded([&] {
        SensorSource sensorSource = kind == ORRELIN_SENSOR_SOURCE_FEED
                                        ? SensorSource::feed(feed_path)
                                        : SensorSource::direct();
        *sampler = new orrelin_sampler{SystemSampler(
            SystemSampler::Duration(volume_refresh_interval), std::move(sensorSource))};
        return ORRELIN_OK;
    });
}

// Deleting a null pointer does nothing, so NULL is allowed.
void orrelin_sampler_destroy(orrelin_sampler* sampler) {
    delete sampler;
}

// Each successful call gives the caller a new snapshot to release with orrelin_snapshot_free;
// earlier ones are not reused or changed.
orrelin_error orrelin_sampler_sample(orrelin_sampler* sampler, orrelin_snapshot** snapshot) {
    if (sampler == nullptr || snapshot == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // The sample is handed to the snapshot's constructor, which converts all its records before
    // `*snapshot` is assigned. If sampling or conversion throws, the caller's pointer keeps its
    // old value.
    return c::guarded([&] {
        *snapshot = std::make_unique<orrelin_snapshot>(sampler->sampler.sample()).release();
        return ORRELIN_OK;
    });
}

// Ends the life of the records the getters handed out, so nothing obtained through those pointers
// may be used afterwards. NULL is allowed.
void orrelin_snapshot_free(orrelin_snapshot* snapshot) {
    delete snapshot;
}

// The record also leads to the per-core and per-processor arrays, which belong to the snapshot and
// go with it.
orrelin_error orrelin_snapshot_cpu(const orrelin_snapshot* snapshot,
                                   const orrelin_cpu_usage** record) {
    return optionalMember(snapshot, &orrelin_snapshot::cpu, record);
}

orrelin_error orrelin_snapshot_memory(const orrelin_snapshot* snapshot,
                                      const orrelin_memory_usage** record) {
    return optionalMember(snapshot, &orrelin_snapshot::memory, record);
}

orrelin_error orrelin_snapshot_network(const orrelin_snapshot* snapshot,
                                       const orrelin_network_throughput** record) {
    return optionalMember(snapshot, &orrelin_snapshot::network, record);
}

orrelin_error orrelin_snapshot_disks(const orrelin_snapshot* snapshot,
                                     const orrelin_disk_throughput** record) {
    return optionalMember(snapshot, &orrelin_snapshot::disks, record);
}

orrelin_error orrelin_snapshot_load(const orrelin_snapshot* snapshot,
                                    const orrelin_load_average** record) {
    return optionalMember(snapshot, &orrelin_snapshot::load, record);
}

orrelin_error orrelin_snapshot_pressure(const orrelin_snapshot* snapshot,
                                        const orrelin_pressure** record) {
    return optionalMember(snapshot, &orrelin_snapshot::pressure, record);
}

orrelin_error orrelin_snapshot_battery(const orrelin_snapshot* snapshot,
                                       const orrelin_battery_status** record) {
    return optionalMember(snapshot, &orrelin_snapshot::battery, record);
}

// Unlike the optional records, this one is a plain member that the constructor always fills, so
// the pointer is not NULL on success.
orrelin_error orrelin_snapshot_sensors(const orrelin_snapshot* snapshot,
                                       const orrelin_sensor_availability** record) {
    if (snapshot == nullptr || record == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *record = &snapshot->sensors;
    return ORRELIN_OK;
}

// Volumes are a plain list in the snapshot, with no state for "not there", so a count without a
// presence flag says it all.
orrelin_error orrelin_snapshot_volume_count(const orrelin_snapshot* snapshot, size_t* count) {
    if (snapshot == nullptr || count == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *count = snapshot->volumes.size();
    return ORRELIN_OK;
}

orrelin_error orrelin_snapshot_temperature_count(const orrelin_snapshot* snapshot, bool* present,
                                                 size_t* count) {
    return listPresence(snapshot, &SystemSnapshot::temperatures, present, count);
}

orrelin_error orrelin_snapshot_fan_count(const orrelin_snapshot* snapshot, bool* present,
                                         size_t* count) {
    return listPresence(snapshot, &SystemSnapshot::fans, present, count);
}

orrelin_error orrelin_snapshot_volume(const orrelin_snapshot* snapshot, size_t index,
                                      const orrelin_volume_usage** record) {
    return listElement(snapshot, &orrelin_snapshot::volumes, index, record);
}

// When the snapshot has no network part the list is empty, and there is no valid index.
orrelin_error orrelin_snapshot_interface(const orrelin_snapshot* snapshot, size_t index,
                                         const orrelin_interface_throughput** record) {
    return listElement(snapshot, &orrelin_snapshot::interfaces, index, record);
}

orrelin_error orrelin_snapshot_disk(const orrelin_snapshot* snapshot, size_t index,
                                    const orrelin_disk_activity** record) {
    return listElement(snapshot, &orrelin_snapshot::diskActivity, index, record);
}

// Read straight from `source`: these entries are bare paths, so no C records are made for them.
orrelin_error orrelin_snapshot_unanswered_volume_count(const orrelin_snapshot* snapshot,
                                                       size_t* count) {
    if (snapshot == nullptr || count == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *count = snapshot->source.unansweredVolumes.size();
    return ORRELIN_OK;
}

orrelin_error orrelin_snapshot_unanswered_volume(const orrelin_snapshot* snapshot, size_t index,
                                                 const char** path) {
    if (snapshot == nullptr || path == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // Both numbers are unsigned, so this one comparison is enough. With two paths, 0 and 1 pass
    // and 2 returns ORRELIN_ERROR_OUT_OF_RANGE; with none, even 0 does.
    if (index >= snapshot->source.unansweredVolumes.size()) {
        return ORRELIN_ERROR_OUT_OF_RANGE;
    }
    *path = snapshot->source.unansweredVolumes[index].c_str();
    return ORRELIN_OK;
}

orrelin_error orrelin_snapshot_temperature(const orrelin_snapshot* snapshot, size_t index,
                                           const orrelin_temperature_reading** record) {
    return listElement(snapshot, &orrelin_snapshot::temperatures, index, record);
}

orrelin_error orrelin_snapshot_fan(const orrelin_snapshot* snapshot, size_t index,
                                   const orrelin_fan_reading** record) {
    return listElement(snapshot, &orrelin_snapshot::fans, index, record);
}

// Copied out as a number, so unlike the records it remains usable after the snapshot is freed.
orrelin_error orrelin_snapshot_uptime(const orrelin_snapshot* snapshot, double* seconds) {
    if (snapshot == nullptr || seconds == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *seconds = snapshot->source.uptime;
    return ORRELIN_OK;
}

orrelin_error orrelin_snapshot_timestamp(const orrelin_snapshot* snapshot, int64_t* microseconds) {
    if (snapshot == nullptr || microseconds == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *microseconds = c::microsecondsSinceEpoch(snapshot->source.timestamp);
    return ORRELIN_OK;
}

// Acts on the sampler, not on snapshots already taken, whose lists were fixed when they were
// built. `count` is passed on without a limit or a special case for 0.
orrelin_error orrelin_sampler_set_processes(orrelin_sampler* sampler, size_t count,
                                            double refresh_interval) {
    if (sampler == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    // The same rule as for the volume interval in orrelin_sampler_create: NaN, infinities and
    // negative numbers are refused, 0 is accepted.
    if (!std::isfinite(refresh_interval) || refresh_interval < 0) {
        return ORRELIN_ERROR_INVALID_INTERVAL;
    }
    return c::guarded([&] {
        sampler->sampler.setProcesses(count, SystemSampler::Duration(refresh_interval));
        return ORRELIN_OK;
    });
}

orrelin_error orrelin_snapshot_process_counts(const orrelin_snapshot* snapshot,
                                              const orrelin_process_counts** record) {
    return optionalMember(snapshot, &orrelin_snapshot::processCounts, record);
}

// Presence is read from `source`, because two empty lists could also mean that the processes were
// listed and none were found. The lists have separate counts, and an index must be checked against
// the count of its own list.
orrelin_error orrelin_snapshot_process_lists(const orrelin_snapshot* snapshot, bool* present,
                                             size_t* by_cpu_count, size_t* by_memory_count) {
    // All four pointers are required, even from a caller who wants one count, and they are checked
    // before any result is written.
    if (snapshot == nullptr || present == nullptr || by_cpu_count == nullptr ||
        by_memory_count == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    *present = snapshot->source.processes.has_value();
    *by_cpu_count = snapshot->processesByCPU.size();
    *by_memory_count = snapshot->processesByMemory.size();
    return ORRELIN_OK;
}

// `index` is the position in the sample's `byCPU` list, whose order the conversion keeps.
orrelin_error orrelin_snapshot_process_by_cpu(const orrelin_snapshot* snapshot, size_t index,
                                              const orrelin_process_usage** record) {
    return listElement(snapshot, &orrelin_snapshot::processesByCPU, index, record);
}

// An index here is unrelated to one in the CPU list; to find the same process in both, compare
// `pid`.
orrelin_error orrelin_snapshot_process_by_memory(const orrelin_snapshot* snapshot, size_t index,
                                                 const orrelin_process_usage** record) {
    return listElement(snapshot, &orrelin_snapshot::processesByMemory, index, record);
}

}  // extern "C"
