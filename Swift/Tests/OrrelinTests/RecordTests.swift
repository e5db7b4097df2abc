// The Swift records' reading of the C records, where a newer library may hand out values this
// package does not know.

import COrrelin
@testable import Orrelin
import XCTest

final class RecordTests: XCTestCase {
    func testATemperatureOfAGroupThisPackageDoesNotKnowIsLeftOut() {
        let rows: [(raw: UInt32, expected: SensorGroup?)] = [
            (0, .cpu), (1, .gpu), (7, .airflow), (8, nil), (99, nil),
        ]
        "TC0P".withCString { key in
            for row in rows {
                var c = orrelin_temperature_reading()
                c.size = MemoryLayout<orrelin_temperature_reading>.size
                c.key = key
                c.group = orrelin_sensor_group(rawValue: row.raw)
                c.celsius = 50
                XCTAssertEqual(TemperatureReading(c)?.group, row.expected, "group \(row.raw)")
            }
        }
    }
}
