// swift-tools-version:5.9
// The Orrelin library for Swift: Swift values over the C interface of liborrelin, which the
// package finds with pkg-config ("orrelin": the installed liborrelin-dev package, or a staged
// `cmake --install` named by PKG_CONFIG_PATH). The Swift sources live under Swift/, apart from
// the C++ tree's Sources/ and Tests/, whose CMake globs and module walls read every file there.
import PackageDescription

let package = Package(
    name: "Orrelin",
    platforms: [.macOS(.v14)],
    products: [
        .library(name: "Orrelin", targets: ["Orrelin"]),
        .executable(name: "orrelin-swift-example", targets: ["OrrelinExample"]),
    ],
    targets: [
        .systemLibrary(
            name: "COrrelin",
            path: "Swift/COrrelin",
            pkgConfig: "orrelin",
            providers: [.apt(["liborrelin-dev"])]),
        .target(name: "Orrelin", dependencies: ["COrrelin"], path: "Swift/Orrelin"),
        .executableTarget(
            name: "OrrelinExample", dependencies: ["Orrelin"], path: "Swift/Examples/OrrelinExample"),
        .executableTarget(
            name: "OrrelinBenchmark", dependencies: ["Orrelin"],
            path: "Swift/Benchmarks/OrrelinBenchmark"),
        .testTarget(name: "OrrelinTests", dependencies: ["Orrelin", "COrrelin"],
                    path: "Swift/Tests/OrrelinTests"),
    ]
)
