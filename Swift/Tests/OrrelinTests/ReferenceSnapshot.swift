// The C++ library's snapshot of the same machine, as the ReferenceSnapshot program of the C++
// test suite prints it, decoded into plain values for the comparisons.
import Foundation
import XCTest

struct Reference: Decodable {
    struct CPU: Decodable {
        let user, system, idle, busy: Double
        let perCoreBusy: [Double]
        let processorSeconds: [[Double]]  // user, nice, system, idle, iowait, irq, softirq, steal
    }
    struct Memory: Decodable {
        let total, used, app, wired, compressed, cached, swapUsed, swapTotal: UInt64
        let usedFraction: Double
    }
    struct Volume: Decodable {
        let name, path: String
        let total, available, used: UInt64
        let usedFraction: Double
        let browsable: Bool
    }
    struct Interface: Decodable {
        let name: String
        let bytesInPerSecond, bytesOutPerSecond: Double?
        let bytesInTotal, bytesOutTotal: UInt64
        let counterBits: Int
    }
    struct Network: Decodable {
        let bytesInPerSecond, bytesOutPerSecond: Double
        let interfaces: [Interface]
    }
    struct DiskOperations: Decodable {
        let readsCompleted, writesCompleted: UInt64
        let readSeconds, writeSeconds, busySeconds: Double
    }
    struct Disk: Decodable {
        let name: String
        let bytesReadPerSecond, bytesWrittenPerSecond: Double?
        let bytesReadTotal, bytesWrittenTotal: UInt64
        let operations: DiskOperations?
    }
    struct Disks: Decodable {
        let bytesReadPerSecond, bytesWrittenPerSecond: Double
        let disks: [Disk]
    }
    struct Load: Decodable { let oneMinute, fiveMinutes, fifteenMinutes: Double }
    struct Stall: Decodable {
        let resource, kind: String
        let tenSeconds, sixtySeconds, threeHundredSeconds, totalSeconds: Double
    }
    struct Pressure: Decodable { let stalls: [Stall] }
    struct Battery: Decodable {
        let percentage: Int
        let isCharging, isPluggedIn, isCharged: Bool
        let minutesRemaining: Int?
        let health: String?
    }
    struct Temperature: Decodable {
        let key: String
        let group: Int
        let celsius: Double
        let chip, label: String?
    }
    struct Temperatures: Decodable { let readings: [Temperature] }
    struct Fan: Decodable {
        let index: Int
        let rpm: Double
        let minimumRPM, maximumRPM: Double?
        let chip, label: String?
    }
    struct Fans: Decodable { let readings: [Fan] }
    struct Sensors: Decodable { let kind: Int; let version: String?; let lastSeen: Int64? }
    struct ProcessCounts: Decodable { let processes, threads, running, blocked: UInt64? }
    struct ListedProcess: Decodable {
        let pid: Int32
        let parentPid: Int32?
        let name: String
        let uid: UInt32?
        let user: String?
        let state: String
        let cpu: Double?
        let residentBytes: UInt64?
        let threads: UInt32?
        let startTime: Int64?
    }
    struct Processes: Decodable { let byCPU, byMemory: [ListedProcess] }
    struct Snapshot: Decodable {
        let cpu: CPU?
        let memory: Memory?
        let volumes: [Volume]
        let unansweredVolumes: [String]
        let network: Network?
        let battery: Battery?
        let temperatures: Temperatures?
        let fans: Fans?
        let sensors: Sensors
        let uptime: Double
        let timestamp: Int64
        let disks: Disks?
        let load: Load?
        let pressure: Pressure?
        let processCounts: ProcessCounts?
        let processes: Processes?
    }
    struct Machine: Decodable {
        let chip, modelIdentifier: String?
        let osVersion: String
        let coreCount: Int
    }

    let snapshot: Snapshot
    let systemInfo: Machine

    /// Runs the program named by ORRELIN_REFERENCE_SNAPSHOT in this process's environment (so on
    /// the same fixture machine) and decodes what it prints.
    static func take(file: StaticString = #filePath, line: UInt = #line) throws -> Reference {
        guard let program = ProcessInfo.processInfo.environment["ORRELIN_REFERENCE_SNAPSHOT"] else {
            XCTFail("set ORRELIN_REFERENCE_SNAPSHOT to the C++ suite's ReferenceSnapshot program "
                    + "(scripts/swift-check.sh does)", file: file, line: line)
            throw XCTSkip("no reference program")
        }
        let process = Process()
        process.executableURL = URL(fileURLWithPath: program)
        let output = Pipe()
        process.standardOutput = output
        try process.run()
        let data = output.fileHandleForReading.readDataToEndOfFile()
        process.waitUntilExit()
        XCTAssertEqual(process.terminationStatus, 0, "\(program) failed", file: file, line: line)
        return try JSONDecoder().decode(Reference.self, from: data)
    }
}
