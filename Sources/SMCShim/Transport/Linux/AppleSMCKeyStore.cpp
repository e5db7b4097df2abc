// The applesmc driver's attributes as SMC keys: its key listing where this process may select
// keys, its labelled sensors otherwise.
#include "SMCShim/Transport/Linux/AppleSMCKeyStore.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <string>
#include <vector>

#include "SMCShim/Transport/MachineTransports.hpp"

namespace orrelin::smc {
namespace {

namespace fs = std::filesystem;
using Attribute = AppleSMCKeyListing::Attribute;

// Opening goes from finding the driver's directory, to trying its key listing, to falling back on
// the numbered temp and fan attributes, and the chosen store is then wrapped in a
// KeyStoreTransport. Listing access works in two steps: write an index to select a key, then read
// the attributes that describe the selected key. That selection is shared state, so each select
// and the reads that depend on it stay under one hold of listingIndexMutex(). Lookups by code
// search the listing by halves and remember where each found key sits.
constexpr std::string_view kChipName = "applesmc";
constexpr unsigned long kMaxFans = 10;  // "F0Ac" to "F9Ac"

// The driver has one selected index per machine, however many connections use it. Never
// destroyed, like the connection table: a connection closed at exit may still list keys.
std::mutex& listingIndexMutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

// The listing attributes, in the order of AppleSMCKeyListing::Attribute.
constexpr std::array<const char*, 6> kListingFiles{
    "key_count",
    "key_at_index",
    "key_at_index_name",
    "key_at_index_type",
    "key_at_index_data_length",
    "key_at_index_data",
};

// Keeps the six attribute files open and uses the enum value as the array index. Every element
// must hold an open file, because read and write dereference the optionals unchecked;
// openAppleSMCKeyListing hands the array over only once all six have opened.
class SysfsKeyListing final : public AppleSMCKeyListing {
public:
    explicit SysfsKeyListing(std::array<std::optional<platform::KernelFile>, 6> files)
        : files_(std::move(files)) {}

    std::optional<std::size_t> read(Attribute attribute, std::span<char> buffer) override {
        return files_[static_cast<std::size_t>(attribute)]->readInto(buffer);
    }
    bool write(Attribute attribute, std::string_view text) override {
        return files_[static_cast<std::size_t>(attribute)]->write(text);
    }

private:
    std::array<std::optional<platform::KernelFile>, 6> files_;
};

// A four-character code from a text attribute: four bytes and at most a closing newline.
std::optional<std::uint32_t> readCode(AppleSMCKeyListing& listing, Attribute attribute) {
    // Eight bytes leave room to notice text that is too long: "TC0P" gives 4 and "TC0P\n" gives 5,
    // while a longer name gives a count that is refused instead of being cut to four characters.
    std::array<char, 8> buffer;
    std::optional<std::size_t> count = listing.read(attribute, buffer);
    if (!count || (*count != 4 && !(*count == 5 && buffer[4] == '\n'))) {
        return std::nullopt;
    }
    return fourCharCode(std::string_view(buffer.data(), 4));
}

std::optional<std::int64_t> readInteger(AppleSMCKeyListing& listing, Attribute attribute) {
    std::array<char, 32> buffer;
    std::optional<std::size_t> count = listing.read(attribute, buffer);
    // A full buffer may mean that the text was cut off, and a cut number would parse as a wrong
    // value, so it counts as a failure.
    if (!count || *count == buffer.size()) {
        return std::nullopt;
    }
    return platform::parseSysfsInteger(std::string_view(buffer.data(), *count));
}

// Makes `index` the driver's selected key. The caller holds listingIndexMutex().
bool select(AppleSMCKeyListing& listing, std::uint32_t index) {
    // The largest 32-bit index has ten digits, so 16 characters are enough. No terminating NUL is
    // written; the view's length marks the end.
    std::array<char, 16> text;
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), index);
    return error == std::errc() &&
           listing.write(Attribute::keyAtIndex, std::string_view(text.data(), end));
}

bool isPrintableCode(std::string_view text) {
    return text.size() == 4 &&
           std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

// Returns the directory that holds the matching name attribute, which is either the hwmon entry
// itself or its device subdirectory. An error while listing ends the walk but keeps the entries
// gathered so far.
std::optional<fs::path> findAppleSMC(const fs::path& root) {
    std::vector<fs::path> hwmons;
    std::error_code error;
    for (fs::directory_iterator it(root / "sys/class/hwmon", error), end; !error && it != end;
         it.increment(error)) {
        hwmons.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the choice repeatable when several entries
    // match. The order is that of text: hwmon10 comes before hwmon2.
    std::ranges::sort(hwmons);
    for (const fs::path& hwmon : hwmons) {
        for (const fs::path& directory : {hwmon, hwmon / "device"}) {
            if (platform::readAttribute(directory / "name") == kChipName) {
                return directory;
            }
        }
    }
    return std::nullopt;
}

std::unique_ptr<AppleSMCKeyListing> openAppleSMCKeyListing(const fs::path& directory) {
    // Element 1 is key_at_index, the one file that must be writable. Without write access no key
    // can be selected, and the nullptr lets openAppleSMCKeyStore fall back to the labelled
    // sensors.
    if (::access((directory / kListingFiles[1]).c_str(), W_OK) != 0) {
        return nullptr;
    }
    std::array<std::optional<platform::KernelFile>, 6> files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto mode = i == static_cast<std::size_t>(Attribute::keyAtIndex)
                        ? platform::KernelFile::Mode::readWrite
                        : platform::KernelFile::Mode::read;
        files[i] = platform::KernelFile::open(directory / kListingFiles[i], mode);
        if (!files[i]) {
            return nullptr;
        }
    }
    return std::make_unique<SysfsKeyListing>(std::move(files));
}

AppleSMCIndexedKeyStore::AppleSMCIndexedKeyStore(std::unique_ptr<AppleSMCKeyListing> listing)
    : listing_(std::move(listing)) {
    std::optional<std::int64_t> count = readInteger(*listing_, Attribute::keyCount);
    // A count that is no count (garbage, negative, beyond any SMC) is a broken driver's.
    countRefused_ = !count || *count < 0 || *count > std::int64_t{kMaxKeyCount};
    count_ = count && *count > 0 && !countRefused_ ? static_cast<std::uint32_t>(*count) : 0;
}

std::uint32_t AppleSMCIndexedKeyStore::keyCount() {
    return count_;
}

// Takes the index mutex itself so that select and the name read form one step. The mutex is not
// recursive, so a caller must not already hold it.
std::optional<std::uint32_t> AppleSMCIndexedKeyStore::keyAt(std::uint32_t index) {
    if (index >= count_) {
        return std::nullopt;
    }
    std::lock_guard lock(listingIndexMutex());
    if (!select(*listing_, index)) {
        return std::nullopt;
    }
    return readCode(*listing_, Attribute::name);
}

// Binary search over the listing, which relies on the driver listing keys in ascending code order.
// With 5 keys the first probe is index 2; if its code is too small, low becomes 3 and the next
// probe is 4. Only successful lookups are cached, so an unknown key or a failed read is searched
// for again next time.
std::optional<AppleSMCIndexedKeyStore::Entry> AppleSMCIndexedKeyStore::locate(std::uint32_t code) {
    if (auto found = found_.find(code); found != found_.end()) {
        return found->second;
    }
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
        std::uint32_t middle = low + (high - low) / 2;
        std::optional<std::uint32_t> listed = keyAt(middle);
        if (!listed) {
            return std::nullopt;
        }
        if (*listed < code) {
            low = middle + 1;
        } else if (*listed > code) {
            high = middle;
        } else {
            std::lock_guard lock(listingIndexMutex());
            // keyAt released the mutex on return, so the selection may have moved since. The key
            // is selected again and its name checked before the type and size are read under the
            // same lock.
            if (!select(*listing_, middle) || readCode(*listing_, Attribute::name) != code) {
                return std::nullopt;
            }
            std::optional<std::uint32_t> type = readCode(*listing_, Attribute::type);
            std::optional<std::int64_t> size = readInteger(*listing_, Attribute::dataLength);
            if (!type || !size || *size < 0) {
                return std::nullopt;
            }
            // A size above 32 is still cached and reported by keyInfo; readKey is what turns such
            // a key down.
            Entry entry{middle, KeyInfo{*type, static_cast<std::uint32_t>(*size)}};
            found_.emplace(code, entry);
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<KeyInfo> AppleSMCIndexedKeyStore::keyInfo(std::uint32_t code) {
    std::optional<Entry> entry = locate(code);
    if (!entry) {
        return std::nullopt;
    }
    return entry->info;
}

// Fills only the first info.size bytes of out, and only after every check has passed; on failure
// out is left untouched.
ReadResult AppleSMCIndexedKeyStore::readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) {
    std::optional<Entry> entry = locate(code);
    if (!entry) {
        return ReadResult::notFound;
    }
    if (entry->info.size > out.size()) {
        return ReadResult::failed;
    }
    std::array<char, 32> data;
    {
        std::lock_guard lock(listingIndexMutex());
        if (!select(*listing_, entry->index)) {
            return ReadResult::failed;
        }
        std::optional<std::size_t> count = listing_->read(Attribute::data, data);
        // A byte count that differs from the size found by locate fails the read, so a short value
        // is never passed on as a whole one.
        if (!count || *count != entry->info.size) {
            return ReadResult::failed;
        }
        // Another process may have selected another key in between; then these bytes are not
        // this key's.
        if (readInteger(*listing_, Attribute::keyAtIndex) != std::int64_t{entry->index}) {
            return ReadResult::failed;
        }
    }
    std::transform(data.begin(), data.begin() + entry->info.size, out.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
    return ReadResult::ok;
}

std::unique_ptr<SysfsKeyStore> discoverAppleSMCSensorKeys(const fs::path& directory,
                                                          platform::ReadFunction read) {
    std::vector<unsigned long> temps;
    std::vector<unsigned long> fans;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string file = it->path().filename().string();
        // Temperatures are found by their label files, since the label supplies the key name; fans
        // are found by their input files, because their key comes from the number.
        if (auto n = platform::attributeNumber(file, "temp", "_label")) {
            temps.push_back(*n);
        } else if (auto n = platform::attributeNumber(file, "fan", "_input");
                   n && *n >= 1 && *n <= kMaxFans) {
            fans.push_back(*n);
        }
    }
    std::ranges::sort(temps);
    std::ranges::sort(fans);

    auto store = std::make_unique<SysfsKeyStore>();
    for (unsigned long n : temps) {
        std::string stem = "temp" + std::to_string(n);
        std::optional<std::string> label = platform::readAttribute(directory / (stem + "_label"));
        if (!label || !isPrintableCode(*label)) {
            continue;
        }
        // hwmon temperature inputs are in thousandths of a degree Celsius, so 45000 stands for 45
        // degrees; hence the 1000.0.
        if (auto input = platform::KernelFile::open(directory / (stem + "_input"),
                                                    platform::KernelFile::Mode::read, read)) {
            // The label is the SMC's own key, which names the sensor: no label of its own.
            store->addSensor(*label, std::move(*input), 1000.0,
                             SensorName{std::string(kChipName), ""});
        }
    }
    unsigned long highest = 0;
    for (unsigned long n : fans) {
        // The driver labels its fans as the SMC does ("Left side", "Exhaust").
        std::string stem = "fan" + std::to_string(n);
        std::string label = platform::readAttribute(directory / (stem + "_label")).value_or("");
        if (label.size() > 64 || !std::ranges::all_of(label, [](char c) {
                return c >= 0x20 && c <= 0x7E;
            })) {
            label.clear();  // not a label the SMC holds
        }
        while (!label.empty() && label.back() == ' ') {
            label.pop_back();
        }
        // Driver fans count from 1 and the keys from 0, so fan1 becomes index 0 and fan10 index 9.
        if (store->addFan(static_cast<int>(n - 1), directory, stem, read,
                          SensorName{std::string(kChipName), std::move(label)})) {
            highest = n;
        }
    }
    // Checked before FNum is added, so that a directory without usable sensors gives no store
    // rather than one holding only a fan count.
    if (store->sensorCount() == 0) {
        return nullptr;
    }
    // Holds the highest fan number added, not how many were added: with fan1 and fan3 it is 3,
    // which keeps index 2 within the count. The kMaxFans limit keeps it within a byte.
    store->addByte("FNum", static_cast<std::uint8_t>(highest));
    return store;
}

std::unique_ptr<KeyStore> openAppleSMCKeyStore(const fs::path& root) {
    std::optional<fs::path> directory = findAppleSMC(root);
    if (!directory) {
        return nullptr;
    }
    if (std::unique_ptr<AppleSMCKeyListing> listing = openAppleSMCKeyListing(*directory)) {
        auto store = std::make_unique<AppleSMCIndexedKeyStore>(std::move(listing));
        // A count of zero that was not refused falls through to the labelled sensors, while a
        // refused count ends the search.
        if (store->keyCount() > 0) {
            return store;
        }
        if (store->countRefused()) {
            return nullptr;  // no SMC rather than one whose driver lists nonsense
        }
    }
    return discoverAppleSMCSensorKeys(*directory);
}

std::unique_ptr<Transport> openAppleSMCTransport(const fs::path& root) {
    std::unique_ptr<KeyStore> store = openAppleSMCKeyStore(root);
    if (!store) {
        return nullptr;
    }
    return std::make_unique<KeyStoreTransport>(std::move(store));
}

}  // namespace orrelin::smc
