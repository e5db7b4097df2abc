// The machine in four values that do not change while the process runs.
import COrrelin

public struct SystemInfo: Equatable, Sendable {
    public var chip: String?             // the processor's brand name, when known
    public var modelIdentifier: String?  // "MacBookPro16,1", when known
    public var osVersion: String         // the operating system's version and build
    public var coreCount: Int            // logical processors

    /// This machine's description, read on first use and the same for the rest of the process.
    public static let current: SystemInfo = {
        var record: UnsafePointer<orrelin_system_info>?
        expectSuccess(orrelin_system_info_current(&record), "orrelin_system_info_current")
        let info = record!.pointee
        return SystemInfo(chip: optionalString(info.chip),
                          modelIdentifier: optionalString(info.model_identifier),
                          osVersion: string(info.os_version), coreCount: Int(info.core_count))
    }()
}
