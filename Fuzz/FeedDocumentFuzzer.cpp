// The feed document reader on any bytes: it must end with a feed or absence, never a crash, and
// a feed it returns must write back to a document that reads as the same feed (to the whole
// second, which is all the document keeps of the timestamp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Check.hpp"
#include "OrrelinCore/SensorFeed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto feed = orrelin::decodeSensorFeed(bytes);
    if (!feed) {
        return 0;
    }
    feed->timestamp = std::chrono::floor<std::chrono::seconds>(feed->timestamp);
    std::string written;
    try {
        written = orrelin::encodeSensorFeed(*feed);
    } catch (const orrelin::SensorFeedEncodingError& error) {
        std::fprintf(stderr, "a feed that was read cannot be written: %s\n", error.what());
        std::abort();
    }
    const auto reread = orrelin::decodeSensorFeed(written);
    ORRELIN_FUZZ_CHECK(reread.has_value());
    ORRELIN_FUZZ_CHECK(*reread == *feed);
    // Writing is deterministic: the same feed gives the same bytes again.
    ORRELIN_FUZZ_CHECK(orrelin::encodeSensorFeed(*reread) == written);
    return 0;
}
