// The hwmon attribute parsers on any bytes: the integer of an attribute file and the number in
// an attribute's name, then the same bytes as the contents of every sensor attribute of a
// laptop's chips, read through the key store the SMC bridge serves. Every read ends with a
// value or a failed read, never a crash; a value is one the attribute could hold.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "AttributeReads.hpp"
#include "Check.hpp"
#include "SMCShim/Transport/Linux/HwmonKeyStore.hpp"
#include "OrrelinPlatform/Posix/KernelFile.hpp"
#include "OrrelinPlatform/Posix/Utf8.hpp"

namespace {

bool isDecimal(std::string_view text) {
    if (text.starts_with('-')) {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

orrelin::smc::SysfsKeyStore& laptop() {
    static const std::unique_ptr<orrelin::smc::SysfsKeyStore> store =
        orrelin::smc::discoverHwmonKeys(std::string(ORRELIN_FIXTURES_DIR) + "/hwmon-laptop",
                                        orrelin::fuzz::readFuzzedAttribute);
    if (!store) {
        std::fprintf(stderr, "the hwmon-laptop fixture serves no keys\n");
        std::abort();
    }
    return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto value = orrelin::platform::parseSysfsInteger(text)) {
        std::string_view number = text;
        if (number.ends_with('\n')) {
            number.remove_suffix(1);
        }
        ORRELIN_FUZZ_CHECK(isDecimal(number));
        ORRELIN_FUZZ_CHECK(*value >= std::numeric_limits<std::int32_t>::min() &&
                           *value <= std::numeric_limits<std::int32_t>::max());
    }
    if (const auto number = orrelin::platform::attributeNumber(text, "temp", "_input")) {
        ORRELIN_FUZZ_CHECK(text.starts_with("temp") && text.ends_with("_input"));
        ORRELIN_FUZZ_CHECK(isDecimal(text.substr(4, text.size() - 10)));
    }
    (void)orrelin::smc::hwmonKeyPrefix(text, size % 2 == 0);

    // The same bytes as a chip's name or a sensor's label: safe text, short, trimmed; text that
    // was all of that already comes back as it was.
    const std::string shown = orrelin::smc::hwmonSensorText(text);
    ORRELIN_FUZZ_CHECK(shown.size() <= 64);
    ORRELIN_FUZZ_CHECK(orrelin::platform::replacingIllFormedUtf8(shown) == shown);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    ORRELIN_FUZZ_CHECK(shown.empty() || (!blank(shown.front()) && !blank(shown.back())));
    if (text.size() <= 64 && orrelin::platform::replacingIllFormedUtf8(text) == text &&
        (text.empty() || (!blank(text.front()) && !blank(text.back())))) {
        ORRELIN_FUZZ_CHECK(shown == text);
    }

    orrelin::fuzz::attributeContents = text;
    auto& store = laptop();
    for (std::uint32_t index = 0; index < store.keyCount(); ++index) {
        const auto code = store.keyAt(index);
        ORRELIN_FUZZ_CHECK(code.has_value());
        const auto info = store.keyInfo(*code);
        ORRELIN_FUZZ_CHECK(info.has_value() && info->size <= 32);
        std::array<std::uint8_t, 32> out{};
        if (store.readKey(*code, out) != orrelin::smc::ReadResult::ok) {
            continue;
        }
        // "flt " values are degrees or RPM from an attribute's integer: finite and in range.
        if (info->size == 4 && *code != 0x464E756D /* FNum */) {
            float value = 0;
            std::memcpy(&value, out.data(), sizeof value);
            ORRELIN_FUZZ_CHECK(std::isfinite(value));
        }
    }
    return 0;
}
