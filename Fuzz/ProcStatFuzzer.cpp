// The /proc/stat parser on any bytes. A parse that succeeds gives one record per processor line
// ("cpuN" up to the first space), every one of them well formed (at least four fields, each a
// decimal counter below 2^64, ended by a newline), whose user and nice are the low 32 bits of
// the line's first two fields; a parse fails exactly when there is no processor line or one of
// them is not well formed. Checked against a plain re-reading of the lines here.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/ProcStat.hpp"

namespace {

struct ProcessorLine {
    bool wellFormed = false;
    std::uint64_t user = 0;
    std::uint64_t nice = 0;
};

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The line's fields after its label, split on runs of spaces, checked one by one.
ProcessorLine readFields(std::string_view rest) {
    ProcessorLine line;
    std::size_t count = 0;
    while (true) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        const std::string_view field = rest.substr(0, rest.find(' '));
        rest.remove_prefix(field.size());
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (!allDigits(field) || error != std::errc()) {
            return line;
        }
        if (count == 0) {
            line.user = value;
        } else if (count == 1) {
            line.nice = value;
        }
        ++count;
    }
    line.wellFormed = count >= 4;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<ProcessorLine> expected;
    bool allWellFormed = true;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        const std::size_t space = line.find(' ');
        const std::string_view label = line.substr(0, space);
        if (!label.starts_with("cpu") || !allDigits(label.substr(3))) {
            continue;
        }
        ProcessorLine processor =
            readFields(space == std::string_view::npos ? "" : line.substr(space + 1));
        processor.wellFormed = processor.wellFormed && newline != std::string_view::npos;
        allWellFormed = allWellFormed && processor.wellFormed;
        expected.push_back(processor);
    }

    // Stale records from an earlier parse must never survive into this one.
    std::vector<orrelin::CPUTicks> ticks{{1, 2, 3, 4}};
    const bool parsed = orrelin::platform::detail::parseProcStat(text, ticks);
    ORRELIN_FUZZ_CHECK(parsed == (!expected.empty() && allWellFormed));
    // The whole columns of the same parse: one record per processor, nothing cut to 32 bits.
    std::vector<orrelin::CPUTicks> again;
    std::vector<orrelin::CPUModeTicks> modes{{1, 2, 3, 4, 5, 6, 7, 8}};
    ORRELIN_FUZZ_CHECK(orrelin::platform::detail::parseProcStat(text, again, &modes) == parsed);
    if (!parsed) {
        return 0;
    }
    ORRELIN_FUZZ_CHECK(again == ticks);
    ORRELIN_FUZZ_CHECK(ticks.size() == expected.size() && modes.size() == expected.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ORRELIN_FUZZ_CHECK(ticks[i].user == static_cast<std::uint32_t>(expected[i].user));
        ORRELIN_FUZZ_CHECK(ticks[i].nice == static_cast<std::uint32_t>(expected[i].nice));
        ORRELIN_FUZZ_CHECK(modes[i].user == expected[i].user && modes[i].nice == expected[i].nice);
    }
    return 0;
}
