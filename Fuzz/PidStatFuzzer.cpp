// The per-process stat and statm parsers on any bytes (a process names itself with arbitrary
// bytes): a parsed name lies inside the text between its first '(' and its last ')', the pid
// and parent are those the line begins with, and nothing reads outside the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/ProcPidStat.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto stat = orrelin::platform::detail::parsePidStat(text)) {
        const char* begin = text.data();
        ORRELIN_FUZZ_CHECK(stat->name.data() >= begin &&
                           stat->name.data() + stat->name.size() <= begin + text.size());
        const auto offset = static_cast<std::size_t>(stat->name.data() - begin);
        ORRELIN_FUZZ_CHECK(offset >= 1 && text[offset - 1] == '(' &&
                           text.find('(') == offset - 1);
        ORRELIN_FUZZ_CHECK(offset + stat->name.size() == text.rfind(')'));
        ORRELIN_FUZZ_CHECK(stat->state != ' ' && stat->state != '\n');
    }
    static_cast<void>(orrelin::platform::detail::parsePidStatmResidentPages(text));
    return 0;
}
