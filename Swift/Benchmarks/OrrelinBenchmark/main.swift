// What a snapshot costs through the Swift package next to SystemSampler::sample() itself, in
// one process: the C++ reference is loaded from the benchmark-only library named on the command
// line (built as Benchmarks/CInterface/libOrrelinReferenceSampler.so), and the two are called alternately,
// each on its own sampler of this machine in the steady state (direct sensors, volumes not
// due), so that both see the same load. Prints each one's median time per snapshot over rounds
// of calls and their ratio; the goal is 1.3 or less.
//
//   swift run -c release OrrelinBenchmark <libOrrelinReferenceSampler.so> [ROUNDS]
import Foundation
import Orrelin

#if canImport(Glibc)
import Glibc
#elseif canImport(Darwin)
import Darwin
#endif

let arguments = CommandLine.arguments
guard arguments.count >= 2, let library = dlopen(arguments[1], RTLD_NOW | RTLD_LOCAL) else {
    FileHandle.standardError.write(Data(
        "usage: OrrelinBenchmark <libOrrelinReferenceSampler.so> [ROUNDS]\n".utf8))
    exit(2)
}
let rounds = arguments.count > 2 ? Int(arguments[2]) ?? 50 : 50
let callsPerRound = 200

typealias Create = @convention(c) () -> UnsafeMutableRawPointer?
typealias Sample = @convention(c) (UnsafeMutableRawPointer?) -> Double
typealias Destroy = @convention(c) (UnsafeMutableRawPointer?) -> Void
func function<T>(_ name: String, as: T.Type) -> T {
    guard let symbol = dlsym(library, name) else {
        FileHandle.standardError.write(Data("OrrelinBenchmark: no \(name) in \(arguments[1])\n".utf8))
        exit(2)
    }
    return unsafeBitCast(symbol, to: T.self)
}
let createReference = function("orrelin_reference_sampler_create", as: Create.self)
let sampleReference = function("orrelin_reference_sampler_sample", as: Sample.self)
let destroyReference = function("orrelin_reference_sampler_destroy", as: Destroy.self)

let reference = createReference()
let sampler = try SystemSampler(volumeRefreshInterval: 86400, sensorSource: .direct)
var sink = 0.0
for _ in 0..<3 {  // primes the rate samplers and every buffer
    sink += sampleReference(reference)
    sink += sampler.sample().uptime
}

func seconds(_ body: () -> Void) -> Double {
    let start = DispatchTime.now().uptimeNanoseconds
    body()
    return Double(DispatchTime.now().uptimeNanoseconds - start) / 1e9
}

var cppTimes: [Double] = []
var swiftTimes: [Double] = []
for _ in 0..<rounds {
    cppTimes.append(seconds {
        for _ in 0..<callsPerRound { sink += sampleReference(reference) }
    } / Double(callsPerRound))
    swiftTimes.append(seconds {
        for _ in 0..<callsPerRound {
            let snapshot = sampler.sample()
            sink += snapshot.uptime + Double(snapshot.volumes.count)
        }
    } / Double(callsPerRound))
}
destroyReference(reference)

func median(_ values: [Double]) -> Double {
    let sorted = values.sorted()
    return sorted[sorted.count / 2]
}
let cpp = median(cppTimes)
let swift = median(swiftTimes)
print(String(format: "snapshot: C++ %.1f us, Swift %.1f us, Swift/C++ %.3f (median of %d rounds of %d calls)",
             cpp * 1e6, swift * 1e6, swift / cpp, rounds, callsPerRound))
if sink.isNaN { print(sink) }
