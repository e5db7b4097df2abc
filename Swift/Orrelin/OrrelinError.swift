// The C interface's error codes as a Swift error. Only the calls that can meet bad input throw:
// building a sampler with a bad interval, and reading a threshold rule.
import COrrelin

public enum OrrelinError: Error, Equatable, Sendable, CustomStringConvertible {
    case invalidInterval
    case invalidUTF8
    case invalidJSON
    case invalidRule
    case notFound
    case outOfMemory
    /// A value outside the range its call states (a negative process count).
    case invalidArgument
    /// A code the Swift side does not expect from the call that returned it: a fault of the
    /// library's own, with the C constant's name.
    case unexpected(name: String)

    init(code: orrelin_error) {
        switch code {
        case ORRELIN_ERROR_INVALID_INTERVAL: self = .invalidInterval
        case ORRELIN_ERROR_INVALID_UTF8: self = .invalidUTF8
        case ORRELIN_ERROR_INVALID_JSON: self = .invalidJSON
        case ORRELIN_ERROR_INVALID_RULE: self = .invalidRule
        case ORRELIN_ERROR_NOT_FOUND: self = .notFound
        case ORRELIN_ERROR_OUT_OF_MEMORY: self = .outOfMemory
        case ORRELIN_ERROR_INVALID_ARGUMENT: self = .invalidArgument
        default: self = .unexpected(name: String(cString: orrelin_error_name(code)))
        }
    }

    public var description: String {
        switch self {
        case .invalidInterval: return "the interval is negative, not a number or infinite"
        case .invalidUTF8: return "the text is not UTF-8"
        case .invalidJSON: return "the text is not one JSON document"
        case .invalidRule: return "the JSON is not a threshold rule"
        case .notFound: return "not found"
        case .outOfMemory: return "out of memory"
        case .invalidArgument: return "a value outside the range the call takes"
        case .unexpected(let name): return "the library returned \(name)"
        }
    }
}
