// How the Swift values meet the C interface: its codes, its texts and its times.
import COrrelin
import Foundation

/// Throws the error of `code` unless it is ORRELIN_OK.
func check(_ code: orrelin_error) throws {
    if code != ORRELIN_OK {
        throw OrrelinError(code: code)
    }
}

/// For calls whose only failures are a NULL handle, which the Swift side never passes, and
/// allocation: the C interface's promise, kept or stopped at once.
func expectSuccess(_ code: orrelin_error, _ call: StaticString) {
    precondition(code == ORRELIN_OK, "\(call): \(String(cString: orrelin_error_name(code)))")
}

/// A text the C interface hands out, as a Swift string; bytes that are not UTF-8 (a volume's
/// path can hold them) become U+FFFD.
func string(_ text: UnsafePointer<CChar>) -> String {
    String(cString: text)
}

func optionalString(_ text: UnsafePointer<CChar>?) -> String? {
    text.map(string)
}

/// A text the C interface writes into a caller's buffer: tried in a small buffer first, and in
/// one of the size the call asks for when that is too small.
func writtenText(
    _ write: (UnsafeMutablePointer<CChar>?, Int, UnsafeMutablePointer<Int>) -> orrelin_error
) throws -> String {
    var needed = 0
    var result: String?
    var code = withUnsafeTemporaryAllocation(of: CChar.self, capacity: 64) { buffer in
        let code = write(buffer.baseAddress, buffer.count, &needed)
        if code == ORRELIN_OK {
            result = String(cString: buffer.baseAddress!)
        }
        return code
    }
    if code == ORRELIN_ERROR_BUFFER_TOO_SMALL {
        var buffer = [CChar](repeating: 0, count: needed)
        code = buffer.withUnsafeMutableBufferPointer { buffer in
            write(buffer.baseAddress, buffer.count, &needed)
        }
        if code == ORRELIN_OK {
            result = String(cString: buffer)
        }
    }
    try check(code)
    return result!
}

/// Microseconds since 1970 as a date.
func date(microseconds: Int64) -> Date {
    Date(timeIntervalSince1970: Double(microseconds) / 1_000_000)
}
