// The records a snapshot carries, as Swift values. Fractions are 0 to 1, sizes bytes, rates
// bytes per second, temperatures degrees Celsius, fan speeds revolutions per minute; a figure
// the machine did not give is nil, never zero.
import COrrelin

public struct CPUUsage: Equatable, Sendable {
    public var user: Double    // mean over processors of the user share (user and nice time)
    public var system: Double  // mean over processors of the system share
    public var idle: Double    // mean over processors of the idle share
    public var busy: Double    // user + system, held to 0...1
    public var perCoreBusy: [Double]  // one busy share per logical processor
    /// Each processor's cumulative seconds per mode, in the order of perCoreBusy; empty where the
    /// platform counts no modes (macOS).
    public var processorSeconds: [ProcessorSeconds]

    init(_ c: orrelin_cpu_usage) {
        user = c.user
        system = c.system
        idle = c.idle
        busy = c.busy
        perCoreBusy = Array(UnsafeBufferPointer(start: c.processor_busy, count: c.processor_count))
        processorSeconds = UnsafeBufferPointer(start: c.processor_seconds,
                                               count: c.processor_seconds_count)
            .map(ProcessorSeconds.init)
    }
}

/// One logical processor's cumulative seconds in each mode the kernel counts, since it started
/// counting (usually boot).
public struct ProcessorSeconds: Equatable, Sendable {
    public var user: Double  // guest time included
    public var nice: Double
    public var system: Double
    public var idle: Double
    public var iowait: Double
    public var irq: Double
    public var softirq: Double
    public var steal: Double

    init(_ c: orrelin_processor_seconds) {
        user = c.user
        nice = c.nice
        system = c.system
        idle = c.idle
        iowait = c.iowait
        irq = c.irq
        softirq = c.softirq
        steal = c.steal
    }
}

public struct MemoryUsage: Equatable, Sendable {
    public var total: UInt64       // installed physical memory
    public var used: UInt64        // app + wired + compressed, never more than total
    public var app: UInt64
    public var wired: UInt64
    public var compressed: UInt64
    public var cached: UInt64      // file-backed and purgeable memory
    public var swapUsed: UInt64
    public var swapTotal: UInt64
    public var usedFraction: Double  // used of total; 0 when total is 0

    init(_ c: orrelin_memory_usage) {
        total = c.total
        used = c.used
        app = c.app
        wired = c.wired
        compressed = c.compressed
        cached = c.cached
        swapUsed = c.swap_used
        swapTotal = c.swap_total
        usedFraction = c.used_fraction
    }
}

public struct VolumeUsage: Equatable, Sendable, Identifiable {
    public var name: String       // display name
    public var path: String       // mount point, "/" for the root volume
    public var total: UInt64      // used plus available
    public var available: UInt64  // what an ordinary user may still write
    public var used: UInt64
    public var usedFraction: Double
    /// False for a volume that holds data but that file managers hide (/boot, /tmp, /run).
    public var isBrowsable: Bool

    public var id: String { path }

    init(_ c: orrelin_volume_usage) {
        name = string(c.name)
        path = string(c.path)
        total = c.total
        available = c.available
        used = c.used
        usedFraction = c.used_fraction
        isBrowsable = c.browsable
    }
}

public struct InterfaceThroughput: Equatable, Sendable, Identifiable {
    public var name: String  // "en0", "eth0"
    public var bytesInPerSecond: Double?   // nil when the counter went backwards in the interval
    public var bytesOutPerSecond: Double?
    public var bytesInTotal: UInt64        // since the interface's counters started
    public var bytesOutTotal: UInt64
    /// 64: the totals are whole. 32: only 32-bit counters could be had, so they wrap every 4 GiB.
    public var counterBits: Int

    public var id: String { name }

    init(_ c: orrelin_interface_throughput) {
        name = string(c.name)
        bytesInPerSecond = c.has_bytes_in_per_second ? c.bytes_in_per_second : nil
        bytesOutPerSecond = c.has_bytes_out_per_second ? c.bytes_out_per_second : nil
        bytesInTotal = c.bytes_in_total
        bytesOutTotal = c.bytes_out_total
        counterBits = Int(c.counter_bits)
    }
}

public struct NetworkThroughput: Equatable, Sendable {
    public var bytesInPerSecond: Double   // summed over the counted interfaces
    public var bytesOutPerSecond: Double
    public var interfaces: [InterfaceThroughput]
}

public struct DiskActivity: Equatable, Sendable, Identifiable {
    public var name: String  // "disk0", "sda", "nvme0n1"
    public var bytesReadPerSecond: Double?     // nil when the counter went backwards
    public var bytesWrittenPerSecond: Double?
    public var bytesReadTotal: UInt64          // since the disk appeared
    public var bytesWrittenTotal: UInt64
    public var operations: DiskOperations?     // nil where the platform counts none (macOS)

    public var id: String { name }

    init(_ c: orrelin_disk_activity) {
        name = string(c.name)
        bytesReadPerSecond = c.has_bytes_read_per_second ? c.bytes_read_per_second : nil
        bytesWrittenPerSecond = c.has_bytes_written_per_second ? c.bytes_written_per_second : nil
        bytesReadTotal = c.bytes_read_total
        bytesWrittenTotal = c.bytes_written_total
        operations = c.has_operations ? DiskOperations(c) : nil
    }
}

/// A disk's operation counters since it appeared: from them follow IOPS, latency and utilisation
/// over any window.
public struct DiskOperations: Equatable, Sendable {
    public var readsCompleted: UInt64
    public var writesCompleted: UInt64
    public var readSeconds: Double   // spent on reads, summed over them
    public var writeSeconds: Double  // spent on writes, summed over them
    public var busySeconds: Double   // with any I/O in flight

    init(_ c: orrelin_disk_activity) {
        readsCompleted = c.reads_completed_total
        writesCompleted = c.writes_completed_total
        readSeconds = c.read_seconds_total
        writeSeconds = c.write_seconds_total
        busySeconds = c.busy_seconds_total
    }
}

public struct DiskThroughput: Equatable, Sendable {
    public var bytesReadPerSecond: Double  // summed over the counted disks
    public var bytesWrittenPerSecond: Double
    public var disks: [DiskActivity]
}

public struct LoadAverage: Equatable, Sendable {
    public var oneMinute: Double
    public var fiveMinutes: Double
    public var fifteenMinutes: Double

    init(_ c: orrelin_load_average) {
        oneMinute = c.one_minute
        fiveMinutes = c.five_minutes
        fifteenMinutes = c.fifteen_minutes
    }
}

/// The share of time tasks stalled on one resource, in percent of each window, and the time
/// stalled since boot.
public struct StallFigures: Equatable, Sendable {
    public var tenSeconds: Double
    public var sixtySeconds: Double
    public var threeHundredSeconds: Double
    public var totalSeconds: Double

    init?(_ c: orrelin_stall_figures) {
        guard c.present else { return nil }
        tenSeconds = c.ten_seconds
        sixtySeconds = c.sixty_seconds
        threeHundredSeconds = c.three_hundred_seconds
        totalSeconds = c.total_seconds
    }
}

/// One resource's stalls: `some` while at least one runnable task waited, `full` while all did.
public struct ResourceStall: Equatable, Sendable {
    public var some: StallFigures?
    public var full: StallFigures?

    init?(some c: orrelin_stall_figures, full f: orrelin_stall_figures) {
        guard c.present || f.present else { return nil }
        some = StallFigures(c)
        full = StallFigures(f)
    }
}

/// The kernel's memory pressure level (macOS).
public enum MemoryPressureLevel: Int, Sendable {
    case normal = 1
    case warning = 2
    case critical = 4
}

/// How pressed the system is for its resources, as it rates itself: stalls on Linux, the memory
/// pressure level and the share of memory available on macOS.
public struct Pressure: Equatable, Sendable {
    public var cpu: ResourceStall?
    public var memory: ResourceStall?
    public var io: ResourceStall?
    public var memoryLevel: MemoryPressureLevel?
    public var memoryAvailablePercent: Double?  // 0...100

    init(_ c: orrelin_pressure) {
        cpu = ResourceStall(some: c.cpu_some, full: c.cpu_full)
        memory = ResourceStall(some: c.memory_some, full: c.memory_full)
        io = ResourceStall(some: c.io_some, full: c.io_full)
        memoryLevel = c.has_memory_level
            ? MemoryPressureLevel(rawValue: Int(c.memory_level.rawValue)) : nil
        memoryAvailablePercent = c.has_memory_available_percent ? c.memory_available_percent : nil
    }
}

public struct BatteryStatus: Equatable, Sendable {
    public var percentage: Int    // charge, 0...100
    public var isCharging: Bool
    public var isPluggedIn: Bool  // the machine runs on mains power
    public var isCharged: Bool    // the battery reports itself full
    public var minutesRemaining: Int?  // nil while the system is still estimating
    public var health: String?

    init(_ c: orrelin_battery_status) {
        percentage = Int(c.percentage)
        isCharging = c.is_charging
        isPluggedIn = c.is_plugged_in
        isCharged = c.is_charged
        minutesRemaining = c.has_minutes_remaining ? Int(c.minutes_remaining) : nil
        health = optionalString(c.health)
    }
}

public struct TemperatureReading: Equatable, Sendable, Identifiable {
    public var key: String  // the SMC key; names the sensor within a snapshot
    public var group: SensorGroup
    public var celsius: Double
    /// What the driver calls the sensor (Linux's hwmon and applesmc), nil where it gives none.
    public var chip: String?
    public var label: String?

    public var id: String { key }

    /// Nil for a group this package does not know (a newer library's): counted under any known
    /// group, the reading would change that group's hottest figure and its alert.
    init?(_ c: orrelin_temperature_reading) {
        guard let group = SensorGroup(rawValue: Int(c.group.rawValue)) else { return nil }
        key = string(c.key)
        self.group = group
        celsius = c.celsius
        chip = optionalString(c.chip)
        label = optionalString(c.label)
    }
}

public struct Temperatures: Equatable, Sendable {
    /// Sorted by group, then by key.
    public var readings: [TemperatureReading]

    /// The hottest reading of `group`, or nil when it has none.
    public func maximum(_ group: SensorGroup) -> Double? {
        readings.filter { $0.group == group }.map(\.celsius).max()
    }

    public var cpu: Double? { maximum(.cpu) }
    public var gpu: Double? { maximum(.gpu) }
}

public struct FanReading: Equatable, Sendable, Identifiable {
    public var index: Int       // as the SMC counts fans, from 0
    public var rpm: Double      // current speed
    public var minimumRPM: Double?  // rated minimum, when the SMC reports it
    public var maximumRPM: Double?  // rated maximum, when the SMC reports it
    public var chip: String?        // the driver's chip and label of the fan, nil where none
    public var label: String?

    public var id: Int { index }

    init(_ c: orrelin_fan_reading) {
        index = Int(c.index)
        rpm = c.rpm
        minimumRPM = c.has_minimum_rpm ? c.minimum_rpm : nil
        maximumRPM = c.has_maximum_rpm ? c.maximum_rpm : nil
        chip = optionalString(c.chip)
        label = optionalString(c.label)
    }
}

public struct Fans: Equatable, Sendable {
    /// Ordered by fan index.
    public var readings: [FanReading]
}
