// The applesmc driver's attributes on any bytes: a key listing whose every attribute read and
// write answers from the fuzz input (so the driver may report any count, name, type, length or
// data, refuse at any step, or change its mind between reads), and the labelled sensor
// attributes of a Mac's applesmc directory holding the input's bytes. Every lookup ends with a
// key, absence or a failed read; a read never hands out more than the key's size or 32 bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AttributeReads.hpp"
#include "Check.hpp"
#include "SMCShim/Transport/AppleSMCKeyStore.hpp"

namespace {

using orrelin::smc::AppleSMCKeyListing;

class FuzzedListing final : public AppleSMCKeyListing {
public:
    explicit FuzzedListing(FuzzedDataProvider& input) : input_(input) {}

    std::optional<std::size_t> read(Attribute, std::span<char> buffer) override {
        if (input_.remaining_bytes() == 0 || input_.ConsumeIntegralInRange<int>(0, 15) == 0) {
            return std::nullopt;  // the driver refuses
        }
        const std::string contents = input_.ConsumeRandomLengthString(buffer.size() + 8);
        const std::size_t count = std::min(contents.size(), buffer.size());
        std::copy_n(contents.data(), count, buffer.data());
        return count;
    }

    bool write(Attribute, std::string_view text) override {
        ORRELIN_FUZZ_CHECK(!text.empty() && text.size() <= 10);
        return input_.remaining_bytes() == 0 || input_.ConsumeIntegralInRange<int>(0, 15) != 0;
    }

private:
    FuzzedDataProvider& input_;
};

std::uint32_t code(const char* name) {
    return orrelin::smc::fourCharCode(name);
}

orrelin::smc::SysfsKeyStore& labelledSensors() {
    static const std::unique_ptr<orrelin::smc::SysfsKeyStore> store =
        orrelin::smc::discoverAppleSMCSensorKeys(
            std::string(ORRELIN_FIXTURES_DIR) +
                "/applesmc-labels/sys/devices/platform/applesmc.768",
            orrelin::fuzz::readFuzzedAttribute);
    if (!store) {
        std::fprintf(stderr, "the applesmc-labels fixture serves no keys\n");
        std::abort();
    }
    return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The labelled sensors first, on the input as it is.
    orrelin::fuzz::attributeContents = std::string_view(reinterpret_cast<const char*>(data), size);
    auto& sensors = labelledSensors();
    for (std::uint32_t index = 0; index < sensors.keyCount(); ++index) {
        const auto key = sensors.keyAt(index);
        ORRELIN_FUZZ_CHECK(key.has_value());
        std::array<std::uint8_t, 32> out{};
        (void)sensors.readKey(*key, out);
    }

    FuzzedDataProvider input(data, size);
    orrelin::smc::AppleSMCIndexedKeyStore store(std::make_unique<FuzzedListing>(input));
    const std::uint32_t count = store.keyCount();
    for (std::uint32_t index = 0; index < std::min<std::uint32_t>(count, 4); ++index) {
        (void)store.keyAt(index);
    }
    const std::vector<std::uint32_t> wanted{code("TC0P"), code("F0Ac"), code("#KEY"),
                                            input.ConsumeIntegral<std::uint32_t>()};
    for (std::uint32_t key : wanted) {
        const auto info = store.keyInfo(key);
        std::array<std::uint8_t, 32> out{};
        const auto result = store.readKey(key, out);
        if (result == orrelin::smc::ReadResult::ok) {
            // A key that was read has a size that fits the data field, known before the read.
            const auto known = store.keyInfo(key);
            ORRELIN_FUZZ_CHECK(known.has_value() && known->size <= 32);
        }
        (void)info;
    }
    return 0;
}
