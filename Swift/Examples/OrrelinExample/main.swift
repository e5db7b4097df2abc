// The smallest monitor in Swift, the twin of Examples/consumer: two samples half a second apart
// (CPU load is measured between two), then the figures this machine has. Fails when the memory,
// which every machine has, cannot be read.
import Foundation
import Orrelin

let sampler = try SystemSampler(volumeRefreshInterval: 60, sensorSource: .direct)
_ = sampler.sample()
Thread.sleep(forTimeInterval: 0.5)
let snapshot = sampler.sample()
if let cpu = snapshot.cpu {
    print("CPU     \(Formatting.percent(cpu.busy, minimumDigits: 1)) busy")
}
if let memory = snapshot.memory {
    print("Memory  \(Formatting.bytes(memory.used, binary: true)) of "
        + "\(Formatting.bytes(memory.total, binary: true))")
}
print("Volumes \(snapshot.volumes.count)")
exit(snapshot.memory == nil ? 1 : 0)
