// The display texts and threshold rules as Swift calls them; the texts are those the library's
// own tests fix, here to show that each call reaches its C function with its arguments.
import Orrelin
import XCTest

final class PresentationTests: XCTestCase {
    func testFormattingReachesTheLibrary() {
        let rows: [(String, String)] = [
            (Formatting.percent(0.05, minimumDigits: 3), "\(Formatting.figureSpace)\(Formatting.figureSpace)5%"),
            (Formatting.percent(1.7, minimumDigits: 0), "100%"),
            (Formatting.bytes(1536, binary: true), "1.5 KB"),
            (Formatting.bytes(1000, binary: false), "1.0 KB"),
            (Formatting.rate(2_500_000), "2.5 MB/s"),
            (Formatting.compactRate(999.5), "1K"),
            (Formatting.duration(90061), "1d 1h 1m"),
            (Formatting.shortDuration(200_000), "2d 7h"),
            (Formatting.celsius(-0.5), "-1°C"),
            (Formatting.rpm(1199.5), "1200 RPM"),
            (Formatting.clockDuration(minutes: 125), "2:05"),
        ]
        for (index, (text, expected)) in rows.enumerated() {
            XCTAssertEqual(text, expected, "row \(index)")
        }
        // 32 figure spaces are 96 bytes: more than the first buffer holds.
        let padded = Formatting.percent(0.5, minimumDigits: 34)
        XCTAssertEqual(padded, String(repeating: Formatting.figureSpace, count: 30) + "50%")
    }

    func testRulesGradeReadAndWriteTheirJSON() throws {
        let rule = ThresholdRule(enabled: true, warning: 80, critical: 95)
        XCTAssertEqual([79.9, 80, 94.9, 95, .nan].map { rule.level(for: $0, lowIsBad: false) },
                       [.none, .warning, .warning, .critical, .none])
        let battery = ThresholdRule(enabled: true, warning: 20, critical: 10)
        XCTAssertEqual([50, 20, 10.5, 10].map { battery.level(for: $0, lowIsBad: true) },
                       [.none, .warning, .warning, .critical])
        XCTAssertLessThan(AlertLevel.none, .warning)
        XCTAssertLessThan(AlertLevel.warning, .critical)

        let read = try ThresholdRule(jsonText: #"{"critical": 90, "enabled": true, "warning": 70}"#)
        XCTAssertEqual(read, ThresholdRule(enabled: true, warning: 70, critical: 90))
        XCTAssertEqual(try ThresholdRule(jsonText: rule.jsonText), rule)

        let refused: [(String, OrrelinError)] = [
            ("{\"warning\": 70, \"critical\": 90}", .invalidRule),
            ("{\"enabled\": 1, \"warning\": 70, \"critical\": 90}", .invalidRule),
            ("enabled", .invalidJSON),
            ("{\"enabled\":true,\"warning\":1,\"critical\":2}\u{0}", .invalidJSON),
        ]
        for (json, error) in refused {
            XCTAssertThrowsError(try ThresholdRule(jsonText: json), json) {
                XCTAssertEqual($0 as? OrrelinError, error, json)
            }
        }
    }

    func testLibraryNamesItsVersion() {
        XCTAssertEqual(OrrelinLibrary.version.split(separator: ".").count, 3)
        XCTAssertEqual(SensorGroup.allCases.map(\.name),
                       ["CPU", "GPU", "Memory", "SSD", "Battery", "Wi-Fi", "Enclosure", "Airflow"])
    }
}
