// Where a sampler takes temperatures and fans from, where a snapshot's came from, the
// temperature groups, and the sandbox test that helps choose the source.
import COrrelin
import Foundation

/// The source of a sampler's temperatures and fans.
public enum SensorSource: Sendable {
    /// The sensor helper's feed file at this location (see `SensorFeedStore.url`).
    case feed(URL)
    /// The SMC, read by this process; not possible inside the App Sandbox.
    case direct
}

/// Where a snapshot's temperatures and fans came from, or why they are missing.
public enum SensorAvailability: Equatable, Sendable {
    /// A fresh feed, written by the helper of this version.
    case helper(version: String)
    /// A feed that is 15 seconds old or older; its readings are not passed on.
    case helperStale(lastSeen: Date)
    /// Read from the SMC by this process.
    case direct
    /// The source is the feed, and there is no usable feed file.
    case helperMissing

    /// True when the user should be asked to start the helper.
    public var needsHelper: Bool {
        switch self {
        case .helperStale, .helperMissing: return true
        case .helper, .direct: return false
        }
    }

    init(_ record: orrelin_sensor_availability) {
        switch record.kind {
        case ORRELIN_SENSORS_HELPER: self = .helper(version: string(record.helper_version))
        case ORRELIN_SENSORS_HELPER_STALE:
            self = .helperStale(lastSeen: date(microseconds: record.last_seen_microseconds))
        case ORRELIN_SENSORS_HELPER_MISSING: self = .helperMissing
        default: self = .direct
        }
    }
}

/// The temperature groups, in display order.
public enum SensorGroup: Int, CaseIterable, Comparable, Sendable {
    case cpu, gpu, memory, storage, battery, wireless, enclosure, airflow

    /// The group's display text: "CPU", "GPU", "Memory", "SSD", "Battery", "Wi-Fi",
    /// "Enclosure", "Airflow".
    public var name: String {
        string(orrelin_sensor_group_name(orrelin_sensor_group(rawValue: UInt32(rawValue)))!)
    }

    public static func < (lhs: SensorGroup, rhs: SensorGroup) -> Bool {
        lhs.rawValue < rhs.rawValue
    }
}

public enum Sandbox {
    /// Whether this process runs inside the App Sandbox, where only the feed can give sensors.
    public static var isActive: Bool { orrelin_sandbox_is_active() }
}

/// The library's own version, as "MAJOR.MINOR.PATCH".
public enum OrrelinLibrary {
    public static var version: String { string(orrelin_version_string()) }
}
