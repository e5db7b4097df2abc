// Reading key image files into a MemoryKeyStore. JSON parsing is nlohmann's, in its
// non-throwing mode; every member is type-checked before it is read, so no exception can leave.
#include "SMCShim/Transport/ImageFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

#include "SMCShim/Transport/MachineTransports.hpp"

namespace orrelin::smc {
namespace {

using nlohmann::json;

constexpr std::size_t kDataBytes = 32;

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// The bytes of a hexadecimal string, any length; absent when it is malformed.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            return std::nullopt;  // half a byte
        }
        std::optional<int> high = hexDigit(text[i]);
        std::optional<int> low = hexDigit(text[i + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(*high * 16 + *low));
        i += 2;
    }
    return bytes;
}

bool isFourCharacterCode(std::string_view text) {
    return text.size() == 4 &&
           std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

const std::string* textMember(const json& object, const char* member) {
    auto found = object.find(member);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                       : nullptr;
}

// The whole of a regular file. Plain system calls rather than a stream: a stream's buffer can
// throw on a read error (as it does for a directory), and nothing may escape to the bridge.
std::optional<std::string> readDocument(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> document;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        document.emplace();
        char buffer[8192];
        for (;;) {
            ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                document.reset();
                break;
            }
            if (count == 0) {
                break;
            }
            document->append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return document;
}

}  // namespace

std::optional<std::vector<MemoryKey>> parseImage(std::string_view document) {
    // The JSON lexer stops at a NUL byte as if the input ended there; JSON text never holds a raw
    // NUL, so a document with one is refused rather than read up to it.
    if (document.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    json image = json::parse(document.begin(), document.end(), nullptr, /*allow_exceptions=*/false);
    if (!image.is_object()) {
        return std::nullopt;  // also what a parse error gives
    }
    auto list = image.find("keys");
    if (list == image.end() || !list->is_array()) {
        return std::nullopt;
    }

    std::vector<MemoryKey> keys;
    std::unordered_set<std::string> names;
    for (const json& entry : *list) {
        if (!entry.is_object()) {
            return std::nullopt;
        }
        const std::string* name = textMember(entry, "name");
        const std::string* type = textMember(entry, "type");
        const std::string* hex = textMember(entry, "bytes");
        if (name == nullptr || type == nullptr || hex == nullptr) {
            return std::nullopt;
        }
        std::optional<std::vector<std::uint8_t>> bytes = parseHex(*hex);
        if (!bytes) {
            return std::nullopt;
        }
        std::uint64_t size = bytes->size();
        if (auto member = entry.find("size"); member != entry.end()) {
            if (!member->is_number_unsigned()) {
                return std::nullopt;
            }
            size = member->get<std::uint64_t>();
        }
        if (!names.insert(*name).second) {
            return std::nullopt;
        }
        if (!isFourCharacterCode(*name) || !isFourCharacterCode(*type) ||
            bytes->size() > kDataBytes || size > kDataBytes) {
            continue;
        }
        MemoryKey key;
        key.code = fourCharCode(*name);
        key.type = fourCharCode(*type);
        key.size = static_cast<std::uint32_t>(size);
        std::ranges::copy(*bytes, key.bytes.begin());
        keys.push_back(key);
    }
    return keys;
}

std::unique_ptr<MemoryKeyStore> loadImage(const std::filesystem::path& path) {
    std::optional<std::string> document = readDocument(path);
    if (!document) {
        return nullptr;
    }
    std::optional<std::vector<MemoryKey>> keys = parseImage(*document);
    if (!keys) {
        return nullptr;
    }
    auto store = std::make_unique<MemoryKeyStore>();
    for (const MemoryKey& key : *keys) {
        store->add(key);
    }
    return store;
}

std::unique_ptr<Transport> openImageTransport(const std::filesystem::path& image) {
    std::unique_ptr<MemoryKeyStore> store = loadImage(image);
    if (!store) {
        return nullptr;
    }
    return std::make_unique<KeyStoreTransport>(std::move(store));
}

}  // namespace orrelin::smc
