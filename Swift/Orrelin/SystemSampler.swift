// The library's entry point: a sampler of this machine that hands out one snapshot per call.
import COrrelin
import Foundation

/// One complete sample of the machine. Optional figures are nil when the machine did not give
/// them; CPU, network and disk throughput are nil in a sampler's first snapshot, since they
/// cover the time since the previous one.
public struct SystemSnapshot: Equatable, Sendable {
    public var cpu: CPUUsage?
    public var memory: MemoryUsage?
    /// The mounted volumes in display order (root first, then by name); may be up to one volume
    /// refresh interval old.
    public var volumes: [VolumeUsage]
    /// The mount points of the volumes left out of `volumes` because their file system did not
    /// answer within the refresh's deadline.
    public var unansweredVolumes: [String]
    public var network: NetworkThroughput?
    public var battery: BatteryStatus?
    /// Nil when `sensors` gives no data.
    public var temperatures: Temperatures?
    /// Nil when `sensors` gives no data.
    public var fans: Fans?
    /// Where `temperatures` and `fans` came from.
    public var sensors: SensorAvailability
    /// Seconds the system has been awake since it was last restarted.
    public var uptime: TimeInterval
    /// When the sample was completed.
    public var timestamp: Date
    public var disks: DiskThroughput?
    /// The 1-, 5- and 15-minute load averages.
    public var load: LoadAverage?
    /// The system's own rating of its CPU, memory and I/O pressure; nil where it gives none.
    public var pressure: Pressure?
    /// The process and thread counts; nil when the platform gives none.
    public var processCounts: ProcessCounts?
    /// The top processes, once the sampler was asked for them (`setProcesses`) and has taken two
    /// process samples; may be up to one process refresh interval old.
    public var processes: Processes?
}

/// Samples this machine. Calls of `sample()` from several threads run one after the other, so
/// one sampler may be shared between threads and tasks.
public final class SystemSampler: @unchecked Sendable {
    // @unchecked: the C sampler serialises its own calls, and the pointer never changes.
    private let handle: OpaquePointer

    /// A sampler that lists the volumes at most once per `volumeRefreshInterval` seconds (0: on
    /// every sample) and takes temperatures and fans from `sensorSource`. Reads nothing yet.
    /// Throws `OrrelinError.invalidInterval` for an interval that is negative, not a number or
    /// infinite.
    public init(volumeRefreshInterval: TimeInterval, sensorSource: SensorSource) throws {
        var made: OpaquePointer?
        switch sensorSource {
        case .direct:
            try check(orrelin_sampler_create(volumeRefreshInterval, ORRELIN_SENSOR_SOURCE_DIRECT,
                                             nil, &made))
        case .feed(let url):
            try url.withUnsafeFileSystemRepresentation { path in
                try check(orrelin_sampler_create(volumeRefreshInterval, ORRELIN_SENSOR_SOURCE_FEED,
                                                 path, &made))
            }
        }
        handle = made!
    }

    deinit {
        orrelin_sampler_destroy(handle)
    }

    /// From now on every snapshot carries the top `count` processes by CPU and by memory (0, the
    /// default, for none), read afresh at most once per `refreshInterval` seconds and reused in
    /// between; the first lists come two samples later, as CPU shares need two readings. Throws
    /// `OrrelinError.invalidArgument` for a negative count and `.invalidInterval` for an
    /// interval that is negative, not a number or infinite; the sampler is then unchanged.
    public func setProcesses(count: Int, refreshInterval: TimeInterval) throws {
        guard count >= 0 else { throw OrrelinError.invalidArgument }
        try check(orrelin_sampler_set_processes(handle, count, refreshInterval))
    }

    /// One complete snapshot; it cannot fail.
    public func sample() -> SystemSnapshot {
        var snapshot: OpaquePointer?
        expectSuccess(orrelin_sampler_sample(handle, &snapshot), "orrelin_sampler_sample")
        defer { orrelin_snapshot_free(snapshot) }
        return SystemSnapshot(snapshot!)
    }
}

extension SystemSnapshot {
    /// Copies every figure out of the C snapshot, which the caller frees afterwards.
    init(_ s: OpaquePointer) {
        cpu = Self.record(s, orrelin_snapshot_cpu).map(CPUUsage.init)
        memory = Self.record(s, orrelin_snapshot_memory).map(MemoryUsage.init)
        var count = 0
        expectSuccess(orrelin_snapshot_volume_count(s, &count), "orrelin_snapshot_volume_count")
        volumes = Self.list(s, count, orrelin_snapshot_volume).map(VolumeUsage.init)
        expectSuccess(orrelin_snapshot_unanswered_volume_count(s, &count),
                      "orrelin_snapshot_unanswered_volume_count")
        unansweredVolumes = (0..<count).map { index in
            var path: UnsafePointer<CChar>?
            expectSuccess(orrelin_snapshot_unanswered_volume(s, index, &path),
                          "orrelin_snapshot_unanswered_volume")
            return string(path!)
        }
        network = Self.record(s, orrelin_snapshot_network).map { network in
            NetworkThroughput(
                bytesInPerSecond: network.bytes_in_per_second,
                bytesOutPerSecond: network.bytes_out_per_second,
                interfaces: Self.list(s, network.interface_count, orrelin_snapshot_interface)
                    .map(InterfaceThroughput.init))
        }
        battery = Self.record(s, orrelin_snapshot_battery).map(BatteryStatus.init)
        var present = false
        expectSuccess(orrelin_snapshot_temperature_count(s, &present, &count),
                      "orrelin_snapshot_temperature_count")
        temperatures = present
            ? Temperatures(readings: Self.list(s, count, orrelin_snapshot_temperature)
                .compactMap(TemperatureReading.init))
            : nil
        expectSuccess(orrelin_snapshot_fan_count(s, &present, &count), "orrelin_snapshot_fan_count")
        fans = present
            ? Fans(readings: Self.list(s, count, orrelin_snapshot_fan).map(FanReading.init)) : nil
        sensors = SensorAvailability(Self.record(s, orrelin_snapshot_sensors)!)
        var seconds = 0.0
        expectSuccess(orrelin_snapshot_uptime(s, &seconds), "orrelin_snapshot_uptime")
        uptime = seconds
        var microseconds: Int64 = 0
        expectSuccess(orrelin_snapshot_timestamp(s, &microseconds), "orrelin_snapshot_timestamp")
        timestamp = date(microseconds: microseconds)
        disks = Self.record(s, orrelin_snapshot_disks).map { disks in
            DiskThroughput(
                bytesReadPerSecond: disks.bytes_read_per_second,
                bytesWrittenPerSecond: disks.bytes_written_per_second,
                disks: Self.list(s, disks.disk_count, orrelin_snapshot_disk).map(DiskActivity.init))
        }
        load = Self.record(s, orrelin_snapshot_load).map(LoadAverage.init)
        pressure = Self.record(s, orrelin_snapshot_pressure).map(Pressure.init)
        processCounts = Self.record(s, orrelin_snapshot_process_counts).map(ProcessCounts.init)
        var byCPU = 0
        var byMemory = 0
        expectSuccess(orrelin_snapshot_process_lists(s, &present, &byCPU, &byMemory),
                      "orrelin_snapshot_process_lists")
        processes = present
            ? Processes(
                byCPU: Self.list(s, byCPU, orrelin_snapshot_process_by_cpu).map(ProcessUsage.init),
                byMemory: Self.list(s, byMemory, orrelin_snapshot_process_by_memory)
                    .map(ProcessUsage.init))
            : nil
    }

    /// The record one accessor gives, copied; nil when the snapshot lacks it.
    private static func record<Record>(
        _ s: OpaquePointer,
        _ accessor: (OpaquePointer?, UnsafeMutablePointer<UnsafePointer<Record>?>?) -> orrelin_error
    ) -> Record? {
        var record: UnsafePointer<Record>?
        expectSuccess(accessor(s, &record), "a snapshot's record")
        return record?.pointee
    }

    /// The `count` elements of one list, copied.
    private static func list<Record>(
        _ s: OpaquePointer, _ count: Int,
        _ element: (OpaquePointer?, Int, UnsafeMutablePointer<UnsafePointer<Record>?>?)
            -> orrelin_error
    ) -> [Record] {
        (0..<count).map { index in
            var record: UnsafePointer<Record>?
            expectSuccess(element(s, index, &record), "a snapshot's list element")
            return record!.pointee
        }
    }
}
