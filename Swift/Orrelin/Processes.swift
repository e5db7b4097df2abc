// Who is using the machine: the counts of processes and threads, and the processes that used the
// most CPU and hold the most memory.
import COrrelin
import Foundation

/// The kernel's counts; each nil where the platform does not say it (macOS counts no threads
/// waiting for I/O).
public struct ProcessCounts: Equatable, Sendable {
    public var processes: UInt64?  // processes in all
    public var threads: UInt64?    // threads in all
    public var running: UInt64?    // threads running or ready to run
    public var blocked: UInt64?    // threads waiting for I/O (Linux)

    init(_ c: orrelin_process_counts) {
        processes = c.has_processes ? c.processes : nil
        threads = c.has_threads ? c.threads : nil
        running = c.has_running ? c.running : nil
        blocked = c.has_blocked ? c.blocked : nil
    }
}

/// A process's scheduling state; the raw value is its ps(1) letter.
public enum ProcessState: String, Equatable, Sendable {
    case running = "R"   // running or ready to run
    case sleeping = "S"  // waiting for an event
    case waiting = "D"   // waiting for I/O, not to be interrupted
    case stopped = "T"   // stopped by a signal or a tracer
    case zombie = "Z"    // ended, not yet reaped by its parent
    case idle = "I"      // an idle kernel thread
    case unknown = "?"   // anything else, or not readable
}

/// One process. Nil figures could not be read (another user's process whose details the kernel
/// refuses, a process that exited mid-read); the process is still listed.
public struct ProcessUsage: Equatable, Sendable, Identifiable {
    public var pid: Int32
    public var parentPid: Int32?
    /// The kernel's short command name; bytes that are not UTF-8 are shown repaired.
    public var name: String
    public var uid: UInt32?
    public var user: String?  // nil for a uid without a user name
    public var state: ProcessState
    /// CPU time used since the previous process sample per second of that interval: the share of
    /// ONE processor, as top and Activity Monitor show it (1 is one processor busy all the time; a
    /// process on four processors reaches 4). Nil when the process started within the interval or
    /// its pid belonged to another process before.
    public var cpu: Double?
    /// Bytes: Linux's resident set, macOS's physical footprint (Activity Monitor's Memory).
    public var residentBytes: UInt64?
    public var threads: UInt32?
    public var startTime: Date?

    public var id: Int32 { pid }

    init(_ c: orrelin_process_usage) {
        pid = c.pid
        parentPid = c.has_parent_pid ? c.parent_pid : nil
        name = string(c.name)
        uid = c.has_uid ? c.uid : nil
        user = optionalString(c.user)
        // A state a newer library adds reads as unknown here.
        state = ProcessState(rawValue: string(c.state_letter)) ?? .unknown
        cpu = c.has_cpu ? c.cpu : nil
        residentBytes = c.has_resident_bytes ? c.resident_bytes : nil
        threads = c.has_threads ? c.threads : nil
        startTime = c.has_start_time ? date(microseconds: c.start_time_microseconds) : nil
    }
}

/// The top of the process table.
public struct Processes: Equatable, Sendable {
    /// The processes with the highest CPU share, highest first (ties by pid).
    public var byCPU: [ProcessUsage]
    /// The processes with the most resident memory, most first (ties by pid).
    public var byMemory: [ProcessUsage]
}
