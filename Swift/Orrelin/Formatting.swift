// Short display texts for a monitor's compact views, as the library writes them: ASCII digits
// and a full stop whatever the locale, units in English. Every function is pure.
import COrrelin

public enum Formatting {
    /// U+2007 FIGURE SPACE: as wide as one digit, the padding of `percent(_:minimumDigits:)`.
    public static let figureSpace = "\u{2007}"

    /// A fraction (1 = 100 %) as "50%", padded with figure spaces to `minimumDigits` digits
    /// (at most 32; more are taken as 32).
    public static func percent(_ fraction: Double, minimumDigits: Int) -> String {
        let digits = Int32(min(max(minimumDigits, 0), 32))
        return text { orrelin_format_percent(fraction, digits, $0, $1, $2) }
    }

    /// A byte count with a unit: "1.5 KB"; steps of 1024 when `binary`, else of 1000.
    public static func bytes(_ count: UInt64, binary: Bool) -> String {
        text { orrelin_format_bytes(count, binary, $0, $1, $2) }
    }

    /// Bytes per second in decimal units: "1.5 KB/s".
    public static func rate(_ bytesPerSecond: Double) -> String {
        text { orrelin_format_rate(bytesPerSecond, $0, $1, $2) }
    }

    /// Bytes per second in a few characters: "1.5K", "150K", "2.5M".
    public static func compactRate(_ bytesPerSecond: Double) -> String {
        text { orrelin_format_compact_rate(bytesPerSecond, $0, $1, $2) }
    }

    /// Elapsed time: "1d 2h 3m", "1h 0m", "59m".
    public static func duration(_ seconds: Double) -> String {
        text { orrelin_format_duration(seconds, $0, $1, $2) }
    }

    /// Elapsed time in at most two parts: "2d 7h", "1h 5m", "59m".
    public static func shortDuration(_ seconds: Double) -> String {
        text { orrelin_format_short_duration(seconds, $0, $1, $2) }
    }

    /// Whole degrees: "45°C".
    public static func celsius(_ degrees: Double) -> String {
        text { orrelin_format_celsius(degrees, $0, $1, $2) }
    }

    /// A fan speed: "1200 RPM".
    public static func rpm(_ revolutionsPerMinute: Double) -> String {
        text { orrelin_format_rpm(revolutionsPerMinute, $0, $1, $2) }
    }

    /// Minutes as "H:MM": "2:05".
    public static func clockDuration(minutes: Int) -> String {
        text { orrelin_format_clock_duration(Int64(minutes), $0, $1, $2) }
    }

    private static func text(
        _ write: (UnsafeMutablePointer<CChar>?, Int, UnsafeMutablePointer<Int>) -> orrelin_error
    ) -> String {
        do {
            return try writtenText(write)
        } catch {
            preconditionFailure("formatting: \(error)")
        }
    }
}
