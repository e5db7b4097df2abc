// Threshold rules that grade a measured value as none, warning or critical, and their JSON form.
import COrrelin

/// How serious a graded value is; none < warning < critical.
public enum AlertLevel: Int, Comparable, Sendable {
    case none = 0, warning = 1, critical = 2

    public static func < (lhs: AlertLevel, rhs: AlertLevel) -> Bool {
        lhs.rawValue < rhs.rawValue
    }
}

/// Two inclusive limits on one measured value. The limits are not checked against each other:
/// in reverse order the critical limit, tested first, wins everywhere.
public struct ThresholdRule: Equatable, Sendable {
    public var enabled: Bool    // a disabled rule grades every value as none
    public var warning: Double  // the value becomes a warning at this limit
    public var critical: Double // the value becomes critical at this limit

    public init(enabled: Bool, warning: Double, critical: Double) {
        self.enabled = enabled
        self.warning = warning
        self.critical = critical
    }

    /// Reads the JSON object {"enabled": boolean, "warning": number, "critical": number},
    /// members in any order, others ignored. Throws `OrrelinError.invalidJSON` for a text that is
    /// not one JSON document and `.invalidRule` for a member missing, null or of another type.
    public init(jsonText: String) throws {
        var rule = orrelin_threshold_rule()
        var utf8 = Array(jsonText.utf8)
        try utf8.withUnsafeMutableBytes { bytes in
            try check(orrelin_threshold_rule_from_json(
                bytes.baseAddress!.assumingMemoryBound(to: CChar.self), bytes.count, &rule))
        }
        self.init(enabled: rule.enabled, warning: rule.warning, critical: rule.critical)
    }

    /// The rule's JSON object. A limit that is not finite is written as null.
    public var jsonText: String {
        var rule = cRule
        do {
            return try writtenText { orrelin_threshold_rule_to_json(&rule, $0, $1, $2) }
        } catch {
            preconditionFailure("orrelin_threshold_rule_to_json: \(error)")
        }
    }

    /// Grades `value`: critical when it reaches the critical limit, else warning when it reaches
    /// the warning limit, else none. Reaching is at or above a limit, or at or below when
    /// `lowIsBad`; not-a-number reaches no limit.
    public func level(for value: Double, lowIsBad: Bool) -> AlertLevel {
        var rule = cRule
        var level = ORRELIN_ALERT_NONE
        expectSuccess(orrelin_threshold_rule_level(&rule, value, lowIsBad, &level),
                      "orrelin_threshold_rule_level")
        return AlertLevel(rawValue: Int(level.rawValue))!
    }

    private var cRule: orrelin_threshold_rule {
        orrelin_threshold_rule(enabled: enabled, warning: warning, critical: critical)
    }
}
