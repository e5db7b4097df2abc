// The Swift snapshot against the C++ library's snapshot of the same machine. The tests run on a
// fixture machine (ORRELIN_SYSTEM_ROOT and ORRELIN_SMC_IMAGE, set by scripts/swift-check.sh):
// its kernel files and SMC image fix the CPU, memory, disks, load, battery, temperatures, fans
// and the machine's description, which must be equal in both. What stays the machine's own
// (uptime, the time, free space on the volumes, interface counters) moves between the two
// samples, so of those the names, the presence and a plausible distance are compared.
import Foundation
import Orrelin
import XCTest

final class SystemSamplerTests: XCTestCase {
    func testEveryRecordMatchesTheCppSnapshot() throws {
        let reference = try Reference.take()
        let expected = reference.snapshot
        let sampler = try SystemSampler(volumeRefreshInterval: 60, sensorSource: .direct)
        try sampler.setProcesses(count: 5, refreshInterval: 0)
        let first = sampler.sample()
        XCTAssertNil(first.cpu, "the first snapshot has no CPU figures")
        XCTAssertNil(first.processes, "the first snapshot has no CPU shares to rank by")
        XCTAssertNil(first.network, "the first snapshot has no network figures")
        let snapshot = sampler.sample()

        let cpu = try XCTUnwrap(snapshot.cpu)
        let cpuExpected = try XCTUnwrap(expected.cpu)
        XCTAssertEqual([cpu.user, cpu.system, cpu.idle, cpu.busy],
                       [cpuExpected.user, cpuExpected.system, cpuExpected.idle, cpuExpected.busy])
        XCTAssertEqual(cpu.perCoreBusy, cpuExpected.perCoreBusy)
        XCTAssertFalse(cpuExpected.processorSeconds.isEmpty, "the fixture counts modes")
        XCTAssertEqual(cpu.processorSeconds.map {
            [$0.user, $0.nice, $0.system, $0.idle, $0.iowait, $0.irq, $0.softirq, $0.steal]
        }, cpuExpected.processorSeconds)

        let memory = try XCTUnwrap(snapshot.memory)
        let m = try XCTUnwrap(expected.memory)
        XCTAssertEqual([memory.total, memory.used, memory.app, memory.wired, memory.compressed,
                        memory.cached, memory.swapUsed, memory.swapTotal],
                       [m.total, m.used, m.app, m.wired, m.compressed, m.cached, m.swapUsed,
                        m.swapTotal])
        XCTAssertEqual(memory.usedFraction, m.usedFraction)

        XCTAssertEqual(snapshot.volumes.map(\.name), expected.volumes.map(\.name))
        XCTAssertEqual(snapshot.volumes.map(\.path), expected.volumes.map(\.path))
        XCTAssertEqual(snapshot.volumes.map(\.total), expected.volumes.map(\.total))
        XCTAssertEqual(snapshot.volumes.map(\.isBrowsable), expected.volumes.map(\.browsable))
        XCTAssertEqual(snapshot.unansweredVolumes, expected.unansweredVolumes)
        for (volume, reference) in zip(snapshot.volumes, expected.volumes) {
            XCTAssertEqual(volume.used + volume.available, volume.total, volume.path)
            // Other programs write to the disk between the two samples; a gigabyte is far more
            // than they do in that time and far less than a wrong field would be off by.
            XCTAssertLessThan(abs(Double(volume.available) - Double(reference.available)), 1e9,
                              volume.path)
            XCTAssertEqual(volume.usedFraction, Double(volume.used) / Double(volume.total),
                           accuracy: 1e-12, volume.path)
        }

        let network = try XCTUnwrap(snapshot.network)
        let n = try XCTUnwrap(expected.network)
        XCTAssertEqual(network.interfaces.map(\.name), n.interfaces.map(\.name))
        for (interface, reference) in zip(network.interfaces, n.interfaces) {
            // Counters only grow between the reference's sample and ours.
            XCTAssertGreaterThanOrEqual(interface.bytesInTotal, reference.bytesInTotal)
            XCTAssertGreaterThanOrEqual(interface.bytesOutTotal, reference.bytesOutTotal)
            XCTAssertEqual(interface.counterBits, reference.counterBits, interface.name)
            XCTAssertEqual(interface.bytesInPerSecond == nil, reference.bytesInPerSecond == nil)
            XCTAssertEqual(interface.bytesOutPerSecond == nil, reference.bytesOutPerSecond == nil)
        }
        XCTAssertGreaterThanOrEqual(network.bytesInPerSecond, 0)

        let disks = try XCTUnwrap(snapshot.disks)
        let d = try XCTUnwrap(expected.disks)
        XCTAssertEqual(disks.bytesReadPerSecond, d.bytesReadPerSecond)
        XCTAssertEqual(disks.bytesWrittenPerSecond, d.bytesWrittenPerSecond)
        XCTAssertEqual(disks.disks.map(\.name), d.disks.map(\.name))
        XCTAssertEqual(disks.disks.map(\.bytesReadTotal), d.disks.map(\.bytesReadTotal))
        XCTAssertEqual(disks.disks.map(\.bytesWrittenTotal), d.disks.map(\.bytesWrittenTotal))
        XCTAssertEqual(disks.disks.map(\.bytesReadPerSecond), d.disks.map(\.bytesReadPerSecond))
        XCTAssertEqual(disks.disks.map(\.bytesWrittenPerSecond),
                       d.disks.map(\.bytesWrittenPerSecond))
        XCTAssertEqual(disks.disks.map { $0.operations?.readsCompleted },
                       d.disks.map { $0.operations?.readsCompleted })
        XCTAssertEqual(disks.disks.map { $0.operations?.writesCompleted },
                       d.disks.map { $0.operations?.writesCompleted })
        XCTAssertEqual(disks.disks.map { $0.operations.map { [$0.readSeconds, $0.writeSeconds,
                                                               $0.busySeconds] } },
                       d.disks.map { $0.operations.map { [$0.readSeconds, $0.writeSeconds,
                                                          $0.busySeconds] } })

        let load = try XCTUnwrap(snapshot.load)
        let l = try XCTUnwrap(expected.load)
        XCTAssertEqual([load.oneMinute, load.fiveMinutes, load.fifteenMinutes],
                       [l.oneMinute, l.fiveMinutes, l.fifteenMinutes])

        // The fixture's pressure files give all six stalls, in the reference's order.
        let pressure = try XCTUnwrap(snapshot.pressure)
        let p = try XCTUnwrap(expected.pressure)
        let resources = [("cpu", pressure.cpu), ("memory", pressure.memory), ("io", pressure.io)]
        let stalls = resources.flatMap { name, stall in
            [(name, "some", stall?.some), (name, "full", stall?.full)]
        }.compactMap { resource, kind, figures in
            figures.map { [resource, kind, "\($0.tenSeconds)", "\($0.sixtySeconds)",
                           "\($0.threeHundredSeconds)", "\($0.totalSeconds)"] }
        }
        XCTAssertEqual(stalls, p.stalls.map {
            [$0.resource, $0.kind, "\($0.tenSeconds)", "\($0.sixtySeconds)",
             "\($0.threeHundredSeconds)", "\($0.totalSeconds)"]
        })
        XCTAssertEqual(stalls.count, 6)
        XCTAssertNil(pressure.memoryLevel)

        let battery = try XCTUnwrap(snapshot.battery)
        let b = try XCTUnwrap(expected.battery)
        XCTAssertEqual(battery.percentage, b.percentage)
        XCTAssertEqual([battery.isCharging, battery.isPluggedIn, battery.isCharged],
                       [b.isCharging, b.isPluggedIn, b.isCharged])
        XCTAssertEqual(battery.minutesRemaining, b.minutesRemaining)
        XCTAssertEqual(battery.health, b.health)

        let temperatures = try XCTUnwrap(snapshot.temperatures)
        let t = try XCTUnwrap(expected.temperatures)
        XCTAssertEqual(temperatures.readings.map(\.key), t.readings.map(\.key))
        XCTAssertEqual(temperatures.readings.map(\.group.rawValue), t.readings.map(\.group))
        XCTAssertEqual(temperatures.readings.map(\.celsius), t.readings.map(\.celsius))
        XCTAssertEqual(temperatures.readings.map(\.chip), t.readings.map(\.chip))
        XCTAssertEqual(temperatures.readings.map(\.label), t.readings.map(\.label))
        XCTAssertEqual(temperatures.cpu,
                       t.readings.filter { $0.group == SensorGroup.cpu.rawValue }.map(\.celsius).max())

        let fans = try XCTUnwrap(snapshot.fans)
        let f = try XCTUnwrap(expected.fans)
        XCTAssertEqual(fans.readings.map(\.index), f.readings.map(\.index))
        XCTAssertEqual(fans.readings.map(\.rpm), f.readings.map(\.rpm))
        XCTAssertEqual(fans.readings.map(\.minimumRPM), f.readings.map(\.minimumRPM))
        XCTAssertEqual(fans.readings.map(\.maximumRPM), f.readings.map(\.maximumRPM))
        XCTAssertEqual(fans.readings.map(\.chip), f.readings.map(\.chip))
        XCTAssertEqual(fans.readings.map(\.label), f.readings.map(\.label))

        XCTAssertEqual(expected.sensors.kind, 2, "the reference read the SMC directly")
        XCTAssertEqual(snapshot.sensors, .direct)
        XCTAssertFalse(snapshot.sensors.needsHelper)

        // The reference ran just before; both clocks are the machine's own.
        let referenceTime = Date(timeIntervalSince1970: Double(expected.timestamp) / 1e6)
        XCTAssertGreaterThanOrEqual(snapshot.timestamp, referenceTime)
        XCTAssertLessThan(snapshot.timestamp.timeIntervalSince(referenceTime), 60)
        XCTAssertGreaterThanOrEqual(snapshot.uptime, expected.uptime)
        XCTAssertLessThan(snapshot.uptime - expected.uptime, 60)

        // The fixture's processes are still, so both list the same figures.
        let counts = try XCTUnwrap(snapshot.processCounts)
        let c = try XCTUnwrap(expected.processCounts)
        XCTAssertEqual([counts.processes, counts.threads, counts.running, counts.blocked],
                       [c.processes, c.threads, c.running, c.blocked])
        let processes = try XCTUnwrap(snapshot.processes)
        let listed = try XCTUnwrap(expected.processes)
        XCTAssertFalse(listed.byMemory.isEmpty, "the fixture has processes")
        for (list, reference) in [(processes.byCPU, listed.byCPU),
                                  (processes.byMemory, listed.byMemory)] {
            XCTAssertEqual(list.map(\.pid), reference.map(\.pid))
            XCTAssertEqual(list.map(\.parentPid), reference.map(\.parentPid))
            XCTAssertEqual(list.map(\.name), reference.map(\.name))
            XCTAssertEqual(list.map(\.uid), reference.map(\.uid))
            XCTAssertEqual(list.map(\.user), reference.map(\.user))
            XCTAssertEqual(list.map(\.state.rawValue), reference.map(\.state))
            XCTAssertEqual(list.map(\.cpu), reference.map(\.cpu))
            XCTAssertEqual(list.map(\.residentBytes), reference.map(\.residentBytes))
            XCTAssertEqual(list.map(\.threads), reference.map(\.threads))
            XCTAssertEqual(list.map(\.startTime),
                           reference.map { $0.startTime.map { Date(timeIntervalSince1970:
                                                                   Double($0) / 1e6) } })
        }
    }

    func testSystemInfoIsTheCppRecord() throws {
        let expected = try Reference.take().systemInfo
        let info = SystemInfo.current
        XCTAssertEqual(info.chip, expected.chip)
        XCTAssertEqual(info.modelIdentifier, expected.modelIdentifier)
        XCTAssertEqual(info.osVersion, expected.osVersion)
        XCTAssertEqual(info.coreCount, expected.coreCount)
        XCTAssertEqual(SystemInfo.current, info)
    }

    func testRefusesIntervalsThatAreNoDuration() {
        for interval in [-1, -.ulpOfOne, .nan, .infinity, -.infinity] as [TimeInterval] {
            XCTAssertThrowsError(
                try SystemSampler(volumeRefreshInterval: interval, sensorSource: .direct),
                "\(interval)"
            ) { error in
                XCTAssertEqual(error as? OrrelinError, .invalidInterval, "\(interval)")
            }
        }
        XCTAssertNoThrow(try SystemSampler(volumeRefreshInterval: 0, sensorSource: .direct))
    }

    func testRefusesProcessSettingsOutsideTheirRange() throws {
        let sampler = try SystemSampler(volumeRefreshInterval: 60, sensorSource: .direct)
        let rows: [(String, Int, TimeInterval, OrrelinError)] = [
            ("negative count", -1, 1, .invalidArgument),
            ("negative interval", 5, -1, .invalidInterval),
            ("NaN interval", 5, .nan, .invalidInterval),
            ("infinite interval", 5, .infinity, .invalidInterval),
        ]
        for (name, count, interval, error) in rows {
            XCTAssertThrowsError(try sampler.setProcesses(count: count, refreshInterval: interval),
                                 name) { thrown in
                XCTAssertEqual(thrown as? OrrelinError, error, name)
            }
        }
        // Refused settings changed nothing: no process is read.
        _ = sampler.sample()
        XCTAssertNil(sampler.sample().processes)
    }

    // One sampler shared by several tasks: the calls run one after the other, and each second
    // and later call has the CPU figures of the interval since the one before it.
    func testSharedBetweenTasks() async throws {
        let sampler = try SystemSampler(volumeRefreshInterval: 60, sensorSource: .direct)
        let snapshots = await withTaskGroup(of: SystemSnapshot.self) { group in
            for _ in 0..<8 {
                group.addTask { sampler.sample() }
            }
            var all: [SystemSnapshot] = []
            for await snapshot in group {
                all.append(snapshot)
            }
            return all
        }
        XCTAssertEqual(snapshots.count, 8)
        XCTAssertEqual(snapshots.filter { $0.cpu == nil }.count, 1, "only the first has no CPU")
    }
}
