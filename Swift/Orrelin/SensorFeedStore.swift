// The sensor helper's feed file, for an application that reads it itself rather than through a
// sampler with the feed as its source.
import COrrelin
import Foundation

/// One sample of the SMC temperatures and fans as the helper published it.
public struct SensorFeed: Equatable, Sendable {
    public var format: Int            // the layout version; always 1 for a feed that was read
    public var timestamp: Date        // when the helper took the sample, to the second
    public var helperVersion: String
    public var temperatures: Temperatures?  // nil when the helper had none to report
    public var fans: Fans?                  // nil when the helper had none to report
}

public enum SensorFeedStore {
    /// A feed this old or older is stale.
    public static let staleAfter: TimeInterval = ORRELIN_FEED_STALE_AFTER_SECONDS

    /// The feed file in the container this process shares with the helper, or nil when the
    /// platform has none for the group. Worked out anew on every use; creates nothing.
    public static var url: URL? {
        guard let path = try? writtenText({ orrelin_feed_path($0, $1, $2) }) else {
            return nil
        }
        return URL(fileURLWithPath: path)
    }

    /// The feed in the file at `url`, or nil when the file is missing, unreadable, not a feed or
    /// of another format.
    public static func read(from url: URL) -> SensorFeed? {
        var feed: OpaquePointer?
        let code = url.withUnsafeFileSystemRepresentation { orrelin_feed_read($0, &feed) }
        guard code == ORRELIN_OK, let feed else {
            return nil
        }
        defer { orrelin_feed_free(feed) }
        var record: UnsafePointer<orrelin_feed_record>?
        expectSuccess(orrelin_feed_get(feed, &record), "orrelin_feed_get")
        let r = record!.pointee
        func readings<Record, Reading>(
            _ count: Int,
            _ element: (OpaquePointer?, Int, UnsafeMutablePointer<UnsafePointer<Record>?>?)
                -> orrelin_error,
            _ make: (Record) -> Reading?
        ) -> [Reading] {
            (0..<count).compactMap { index in
                var reading: UnsafePointer<Record>?
                expectSuccess(element(feed, index, &reading), "a feed's reading")
                return make(reading!.pointee)
            }
        }
        return SensorFeed(
            format: Int(r.format), timestamp: date(microseconds: r.timestamp_microseconds),
            helperVersion: string(r.helper_version),
            temperatures: r.has_temperatures
                ? Temperatures(readings: readings(r.temperature_count, orrelin_feed_temperature,
                                                  TemperatureReading.init))
                : nil,
            fans: r.has_fans
                ? Fans(readings: readings(r.fan_count, orrelin_feed_fan, FanReading.init)) : nil)
    }

    /// True when the feed is younger than `staleAfter` at `now`: exactly 15 s old is stale, and
    /// a timestamp in the future is fresh. The library's rule, on the feed's own time.
    public static func isFresh(_ feed: SensorFeed, now: Date) -> Bool {
        now.timeIntervalSince(feed.timestamp) < staleAfter
    }
}
