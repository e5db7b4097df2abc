// The SMC key-image reader on any bytes: an image is refused or gives keys that an SMC could
// hold (unique codes of four printable characters for name and type, a size of at most 32), and
// the store built from them answers for every key it lists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "Check.hpp"
#include "SMCShim/Transport/ImageFile.hpp"

namespace {

bool printableCode(std::uint32_t code) {
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = static_cast<std::uint8_t>(code >> shift);
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto keys = orrelin::smc::parseImage(bytes);
    if (!keys) {
        return 0;
    }
    std::set<std::uint32_t> codes;
    orrelin::smc::MemoryKeyStore store;
    for (const auto& key : *keys) {
        ORRELIN_FUZZ_CHECK(printableCode(key.code));
        ORRELIN_FUZZ_CHECK(printableCode(key.type));
        ORRELIN_FUZZ_CHECK(key.size <= 32);
        ORRELIN_FUZZ_CHECK(codes.insert(key.code).second);
        store.add(key);
    }
    ORRELIN_FUZZ_CHECK(store.keyCount() == keys->size());
    for (std::uint32_t index = 0; index < store.keyCount(); ++index) {
        const auto code = store.keyAt(index);
        ORRELIN_FUZZ_CHECK(code == (*keys)[index].code);
        const auto info = store.keyInfo(*code);
        ORRELIN_FUZZ_CHECK(info.has_value() && info->size == (*keys)[index].size);
        std::array<std::uint8_t, 32> out{};
        ORRELIN_FUZZ_CHECK(store.readKey(*code, out) == orrelin::smc::ReadResult::ok);
    }
    return 0;
}
