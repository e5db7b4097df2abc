// The feed as a sampler's source and as a file an application reads itself: a feed file written
// here in the helper's format, fresh, stale, missing and of another format.
import Foundation
import Orrelin
import XCTest

final class SensorFeedTests: XCTestCase {
    private var folder: URL!

    override func setUpWithError() throws {
        folder = FileManager.default.temporaryDirectory
            .appendingPathComponent("orrelin-swift-\(UUID().uuidString)")
        try FileManager.default.createDirectory(at: folder, withIntermediateDirectories: true)
    }

    override func tearDownWithError() throws {
        try FileManager.default.removeItem(at: folder)
    }

    /// A feed document as the helper writes it, taken at `time` (whole seconds).
    private func writeFeed(at time: Date, format: Int = 1, named name: String = "sensors.json")
        throws -> URL
    {
        let timestamp = ISO8601DateFormatter().string(from: time)
        let document = """
            {"format":\(format),"timestamp":"\(timestamp)","helperVersion":"1.4",\
            "temperatures":{"readings":[{"key":"TC0P","group":"CPU","celsius":52.25},\
            {"key":"TW0P","group":"Wi-Fi","celsius":44}]},\
            "fans":{"readings":[{"index":0,"rpm":2160,"minimumRPM":1200}]}}
            """
        let url = folder.appendingPathComponent(name)
        try Data(document.utf8).write(to: url)
        return url
    }

    private func wholeSecond(_ date: Date) -> Date {
        Date(timeIntervalSince1970: date.timeIntervalSince1970.rounded(.down))
    }

    func testReadGivesEveryFieldOfTheFile() throws {
        let time = wholeSecond(Date()) - 3
        let feed = try XCTUnwrap(SensorFeedStore.read(from: writeFeed(at: time)))
        XCTAssertEqual(feed.format, 1)
        XCTAssertEqual(feed.timestamp, time)
        XCTAssertEqual(feed.helperVersion, "1.4")
        XCTAssertEqual(feed.temperatures?.readings.map(\.key), ["TC0P", "TW0P"])
        XCTAssertEqual(feed.temperatures?.readings.map(\.group), [.cpu, .wireless])
        XCTAssertEqual(feed.temperatures?.readings.map(\.celsius), [52.25, 44])
        XCTAssertEqual(feed.fans?.readings.first?.rpm, 2160)
        XCTAssertEqual(feed.fans?.readings.first?.minimumRPM, 1200)
        XCTAssertNil(feed.fans?.readings.first?.maximumRPM)

        XCTAssertTrue(SensorFeedStore.isFresh(feed, now: time + 14.9))
        XCTAssertFalse(SensorFeedStore.isFresh(feed, now: time + SensorFeedStore.staleAfter))
        XCTAssertTrue(SensorFeedStore.isFresh(feed, now: time - 5))
    }

    func testUnusableFilesReadAsNothing() throws {
        XCTAssertNil(SensorFeedStore.read(from: folder.appendingPathComponent("none.json")))
        XCTAssertNil(SensorFeedStore.read(from: try writeFeed(at: Date(), format: 2)))
        let broken = folder.appendingPathComponent("broken.json")
        try Data("{\"format\":1".utf8).write(to: broken)
        XCTAssertNil(SensorFeedStore.read(from: broken))
    }

    func testSamplerReportsWhereItsSensorsCameFrom() throws {
        let fresh = wholeSecond(Date()) - 2
        let stale = wholeSecond(Date()) - 3600
        let cases: [(name: String, url: URL, sensors: SensorAvailability, hasReadings: Bool)] = [
            ("fresh", try writeFeed(at: fresh, named: "fresh.json"), .helper(version: "1.4"), true),
            ("stale", try writeFeed(at: stale, named: "stale.json"), .helperStale(lastSeen: stale),
             false),
            ("other format", try writeFeed(at: fresh, format: 2, named: "two.json"),
             .helperMissing, false),
            ("missing", folder.appendingPathComponent("missing.json"), .helperMissing, false),
        ]
        for row in cases {
            let sampler = try SystemSampler(volumeRefreshInterval: 60, sensorSource: .feed(row.url))
            let snapshot = sampler.sample()
            XCTAssertEqual(snapshot.sensors, row.sensors, row.name)
            XCTAssertEqual(snapshot.sensors.needsHelper, row.name != "fresh", row.name)
            XCTAssertEqual(snapshot.temperatures != nil, row.hasReadings, row.name)
            XCTAssertEqual(snapshot.fans != nil, row.hasReadings, row.name)
            if row.hasReadings {
                XCTAssertEqual(snapshot.temperatures?.maximum(.cpu), 52.25, row.name)
            }
        }
    }

    func testURLIsTheFeedFileInTheSharedContainer() {
        guard let url = SensorFeedStore.url else {
            return XCTAssertNil(ProcessInfo.processInfo.environment["XDG_RUNTIME_DIR"])
        }
        XCTAssertEqual(url.lastPathComponent, "sensors.json")
        XCTAssertEqual(url.deletingLastPathComponent().lastPathComponent, "group.kelbo.orrelin")
    }
}
