// Key image files: a simulated SMC written down as JSON, for demos and for end-to-end tests of
// the sensor helper on machines without an SMC. The ORRELIN_SMC_IMAGE environment variable
// names one (see MachineTransports.hpp).
//
// Format: one object whose member "keys" is an array of keys in the order the simulated driver
// lists them (its key-at-index order). Each key is an object:
//
//   {"name": "TC0P", "type": "sp78", "bytes": "3440"}
//   {"name": "RPlt", "type": "ch8*", "bytes": "6a 31 35 32", "size": 8}
//
//   name   the key's four characters (printable ASCII, so that it has a four-character code)
//   type   the data type's four characters, trailing space included ("flt ", "ui8 ")
//   bytes  the value as hexadecimal, two digits per byte, either case, optionally with spaces
//          between bytes; at most 32 bytes, the size of the SMC's data field
//   size   optional: the data size that key info reports, 0 to 32; defaults to the number of
//          bytes. A larger size reads as the bytes followed by zeros.
// Other members, in the document or in a key, are ignored (room for notes).
//
// Bad input never crashes; it is handled by what it means for the rest of the image:
//   - The whole image is refused (no SMC service) when it is larger than kMaximumImageSize
//     (1 MiB, the feed's own cap; said on standard error as one line, and the file is not read
//     at all), when it is not JSON, has no "keys" array,
//     has a key that is not an object or lacks a text name, type or bytes, a size that is not
//     a whole number from 0 up, a malformed hexadecimal string (odd digit count, a non-hex
//     character), or two keys with the same name. These mean the document itself is broken
//     or contradicts itself, so no part of it can be trusted.
//   - A single key is skipped when its name or type is not four printable ASCII characters, or
//     when its bytes or size exceed 32. Such a key is well written but could not exist in an
//     SMC that the bridge talks to; leaving it out gives the SMC that the rest describes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "SMCShim/Transport/MemoryKeyStore.hpp"

namespace orrelin::smc {

// The largest image read. A key takes about 50 bytes of JSON, so 1 MiB holds some 20,000 keys,
// several times what any SMC lists (a few thousand); beyond it an image could only cost time and
// memory (a 200 MB one took seconds and most of a gigabyte to read), again on every change.
inline constexpr std::size_t kMaximumImageSize = std::size_t{1} << 20;

// The keys of an image document, in document order; absent when the image is refused. Pure.
[[nodiscard]] std::optional<std::vector<MemoryKey>> parseImage(std::string_view document);

// Reads and parses an image file; nullptr when it cannot be read or is refused.
[[nodiscard]] std::unique_ptr<MemoryKeyStore> loadImage(const std::filesystem::path& path);

}  // namespace orrelin::smc
