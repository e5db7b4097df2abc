// The SMC of a Mac running Linux, through the applesmc driver's sysfs attributes. The driver
// sits on a platform device whose directory holds the attributes and the chip `name`
// "applesmc"; its hwmon directory links to it as `device`.
//
// With write access to `key_at_index` (root), the driver's key listing serves the real SMC:
// writing an index to `key_at_index` selects a key, after which `key_at_index_name`, `_type`,
// `_data_length` and `_data` describe it (name and type as text lines, the length in decimal,
// the data as the key's raw bytes) and `key_count` holds the number of keys. That index is one
// per machine, so every use of it in this process is serialised; another process moving it in
// between can still make a read fail, which is then reported as a failed read.
//
// Without write access, the attributes that everyone may read serve what they expose: each
// `temp<N>_label` names a real SMC key, whose value is `temp<N>_input` (millidegrees, served as
// "flt " degrees); `fan<N>_input`, `fan<N>_min`, `fan<N>_max` are the SMC's "F<N-1>Ac", "Mn"
// and "Mx" (served as "flt " RPM); "FNum" ("ui8 ") is the highest fan number present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "SMCShim/Transport/KeyStore.hpp"
#include "SMCShim/Transport/Linux/SysfsKeyStore.hpp"

namespace orrelin::smc {

// The directory holding the applesmc attributes under root: the hwmon directory or its
// `device` whose `name` is "applesmc"; absent when there is none.
[[nodiscard]] std::optional<std::filesystem::path> findAppleSMC(const std::filesystem::path& root);

// The driver's key-listing attributes, one call per attribute access, so that tests can stand
// in for the driver's behaviour (which plain files cannot show).
class AppleSMCKeyListing {
public:
    enum class Attribute { keyCount, keyAtIndex, name, type, dataLength, data };

    virtual ~AppleSMCKeyListing() = default;

    // Reads the attribute's current contents into buffer: the number of bytes, or absent when
    // the driver refuses.
    [[nodiscard]] virtual std::optional<std::size_t> read(Attribute attribute,
                                                          std::span<char> buffer) = 0;
    // Writes text to the attribute (the driver accepts it only for keyAtIndex).
    [[nodiscard]] virtual bool write(Attribute attribute, std::string_view text) = 0;
};

// The listing attributes in an applesmc directory, kept open; nullptr unless all six can be
// opened and this process may write `key_at_index`.
[[nodiscard]] std::unique_ptr<AppleSMCKeyListing> openAppleSMCKeyListing(
    const std::filesystem::path& directory);

// The SMC's own keys, types and raw bytes through the key listing. The key count is read once;
// a count that cannot be read as one, or is negative or above kMaxKeyCount, counts as 0 and
// marks the listing refused.
// Looking up a key by name is a binary search over the listing, which the SMC (and the driver,
// which searches it the same way) keeps sorted by name; each found key is remembered, so later
// reads cost one index write, one data read and one index check. Used by one caller at a time;
// the listing's index itself is guarded across all stores of the process.
class AppleSMCIndexedKeyStore final : public KeyStore {
public:
    explicit AppleSMCIndexedKeyStore(std::unique_ptr<AppleSMCKeyListing> listing);

    [[nodiscard]] std::uint32_t keyCount() override;
    [[nodiscard]] std::optional<std::uint32_t> keyAt(std::uint32_t index) override;
    [[nodiscard]] std::optional<KeyInfo> keyInfo(std::uint32_t code) override;
    [[nodiscard]] ReadResult readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) override;

    // The driver's key count is no count (unreadable, negative, more than kMaxKeyCount keys): it
    // is broken, and nothing it serves is believed (its labelled sensors come from the same
    // listing).
    [[nodiscard]] bool countRefused() const { return countRefused_; }

private:
    struct Entry {
        std::uint32_t index = 0;
        KeyInfo info;
    };

    [[nodiscard]] std::optional<Entry> locate(std::uint32_t code);

    std::unique_ptr<AppleSMCKeyListing> listing_;
    bool countRefused_ = false;
    std::uint32_t count_ = 0;
    std::unordered_map<std::uint32_t, Entry> found_;
};

// The keys that the readable attributes of an applesmc directory expose (labelled temperatures
// and fans, named as the chip "applesmc" and, for a fan, the driver's `fan<N>_label`); nullptr
// when there is none. `read` replaces pread for later reads (tests).
[[nodiscard]] std::unique_ptr<SysfsKeyStore> discoverAppleSMCSensorKeys(
    const std::filesystem::path& directory, platform::ReadFunction read = nullptr);

// The SMC of the applesmc driver under root: its key listing where this process may select keys
// (and the driver lists any), else its readable sensors; nullptr when there is no applesmc, it
// serves nothing, or its key count is no count.
[[nodiscard]] std::unique_ptr<KeyStore> openAppleSMCKeyStore(const std::filesystem::path& root);

}  // namespace orrelin::smc
