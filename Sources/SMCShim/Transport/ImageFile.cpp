// Reading key image files into a MemoryKeyStore. JSON parsing is nlohmann's, in its
// non-throwing mode; every member is type-checked before it is read, so no exception can leave.
#include "SMCShim/Transport/ImageFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "OrrelinPlatform/Posix/FileTimes.hpp"
#include "OrrelinPlatform/Posix/RegularFile.hpp"
#include "OrrelinPlatform/Posix/StandardError.hpp"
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

// Says on standard error, as one line, why the image at `path` is refused, where the reason is
// one a person setting ORRELIN_SMC_IMAGE needs to hear: without it the programs would only show
// that no SMC was found. Once per path in a process, however many connections open the image
// (the temperature and the fan sampler each open one) or however often a changed file is read
// again. Nothing leaves: running out of memory only loses the line.
void sayRefused(const std::filesystem::path& path, std::string_view reason) noexcept try {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::string line = "SMC image ";
    line.append(path.string()).append(" refused: ").append(reason).append("\n");
    {
        const std::lock_guard lock(mutex);
        if (!said.insert(path.string()).second) {
            return;
        }
    }
    orrelin::platform::writeStandardError(line);
} catch (...) {
}

// The whole of a regular file of at most kMaximumImageSize bytes, through the platform's one
// non-blocking read of one (plain system calls, so nothing can throw on the way to the bridge; a
// FIFO given as the image is refused at once instead of holding the process until a writer
// comes). A larger file is refused by its size, before any of it is read.
std::optional<std::string> readDocument(const std::filesystem::path& path) {
    auto read = platform::readRegularFile(path, kMaximumImageSize);
    if (auto* document = std::get_if<std::string>(&read)) {
        return std::move(*document);
    }
    if (std::get<platform::FileError>(read).kind == platform::FileError::Kind::tooLarge) {
        sayRefused(path, "larger than 1 MiB (" + std::to_string(kMaximumImageSize) +
                             " bytes), far more than the keys of any SMC take");
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<MemoryKey>> parseImage(std::string_view document) {
    if (document.size() > kMaximumImageSize) {
        return std::nullopt;
    }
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

namespace {

// What tells one version of the image file from another without reading it.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds

    bool operator==(const FileVersion&) const = default;
};

std::optional<FileVersion> versionOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileVersion{status.st_dev, status.st_ino, status.st_size,
                       platform::modificationNanoseconds(status)};
}

// The simulated SMC behind an image file, which plays the driver: when the file changes, the
// SMC changes with it. A changed file that is refused (garbage, removed) is an SMC that answers
// nothing: its keys are no longer listed and every read fails, as a real driver's do when its
// device stops answering, until the file holds a good image again. The file is looked at (one
// stat) at the first call once `recheckAfter` has passed, so the burst of key reads of one
// sample costs one stat, not one per key; it is read again only when it changed.
class ImageFileKeyStore final : public KeyStore {
public:
    ImageFileKeyStore(std::filesystem::path path, std::unique_ptr<MemoryKeyStore> store,
                      std::optional<FileVersion> version, std::chrono::nanoseconds recheckAfter)
        : path_(std::move(path)),
          store_(std::move(store)),
          version_(version),
          recheckAfter_(recheckAfter),
          checked_(Clock::now()) {}

    std::uint32_t keyCount() override {
        refresh();
        return store_ ? store_->keyCount() : 0;
    }
    std::optional<std::uint32_t> keyAt(std::uint32_t index) override {
        refresh();
        return store_ ? store_->keyAt(index) : std::nullopt;
    }
    std::optional<KeyInfo> keyInfo(std::uint32_t code) override {
        refresh();
        return store_ ? store_->keyInfo(code) : std::nullopt;
    }
    ReadResult readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) override {
        refresh();
        return store_ ? store_->readKey(code, out) : ReadResult::failed;
    }

private:
    // steady_clock is CLOCK_MONOTONIC, read without a system call; that it pauses while the
    // machine sleeps only delays a look by what is left of the window.
    using Clock = std::chrono::steady_clock;

    void refresh() {
        const Clock::time_point now = Clock::now();
        if (recheckAfter_.count() > 0 && now - checked_ < recheckAfter_) {
            return;
        }
        checked_ = now;
        const std::optional<FileVersion> version = versionOf(path_);
        if (version == version_) {
            return;
        }
        version_ = version;
        store_ = version ? loadImage(path_) : nullptr;
    }

    std::filesystem::path path_;
    std::unique_ptr<MemoryKeyStore> store_;  // nullptr while the file is refused
    std::optional<FileVersion> version_;
    std::chrono::nanoseconds recheckAfter_;
    Clock::time_point checked_;  // when the file was last looked at
};

}  // namespace

std::unique_ptr<Transport> openImageTransport(const std::filesystem::path& image,
                                              std::chrono::nanoseconds recheckAfter) {
    const std::optional<FileVersion> version = versionOf(image);
    std::unique_ptr<MemoryKeyStore> store = loadImage(image);
    if (!store) {
        return nullptr;
    }
    return std::make_unique<KeyStoreTransport>(
        std::make_unique<ImageFileKeyStore>(image, std::move(store), version, recheckAfter));
}

}  // namespace orrelin::smc
