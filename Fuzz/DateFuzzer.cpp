// The RFC 3339 date reader on any text, and the writer on any date: a date that is read writes
// back to a text that reads as the same whole second, and a date that is written reads back as
// its whole second. Neither ever overflows, whatever the input.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Check.hpp"
#include "OrrelinCore/Date.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using std::chrono::floor;
    using std::chrono::seconds;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto date = orrelin::parseRFC3339(text)) {
        const auto written = orrelin::rfc3339(*date);
        ORRELIN_FUZZ_CHECK(written.has_value());
        ORRELIN_FUZZ_CHECK(orrelin::parseRFC3339(*written) == floor<seconds>(*date));
    }
    // The same bytes as a count of microseconds: any date the type holds.
    if (size >= sizeof(std::int64_t)) {
        std::int64_t micros = 0;
        std::memcpy(&micros, data, sizeof micros);
        const orrelin::Date date{std::chrono::microseconds{micros}};
        if (const auto written = orrelin::rfc3339(date)) {
            ORRELIN_FUZZ_CHECK(written->size() == 20);
            ORRELIN_FUZZ_CHECK(orrelin::parseRFC3339(*written) == floor<seconds>(date));
        }
    }
    return 0;
}
