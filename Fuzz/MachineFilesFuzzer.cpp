// The parsers of the machine's small description files on any bytes, each given the whole input
// as its file: /proc/meminfo (fields, page counts, installed memory), /proc/swaps, the model
// name of /proc/cpuinfo, a sysfs CPU list and os-release. Each ends with a value or absence;
// a value keeps to what the file can say: page counts never exceed MemTotal's pages, swap in
// use never exceeds swap, a name is a trimmed piece of one line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/MachineFiles.hpp"
#include "OrrelinPlatform/Linux/ProcMeminfo.hpp"

namespace {

namespace detail = orrelin::platform::detail;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void checkMeminfo(std::string_view text, std::size_t size) {
    const auto memory = detail::parseMeminfo(text);
    if (!memory) {
        return;
    }
    // Every line the parser accepts is at most 1 EiB.
    for (std::uint64_t kb :
         {memory->memTotal, memory->memFree, memory->buffers, memory->cached, memory->shmem,
          memory->anonPages, memory->sReclaimable, memory->zswap}) {
        ORRELIN_FUZZ_CHECK(kb <= std::uint64_t{1} << 50);
    }
    // Pages of 4, 16 and 64 KiB, as x86, arm64 and ppc64 kernels use.
    constexpr std::uint64_t pageSizes[] = {4096, 16384, 65536};
    const std::uint64_t pageSize = pageSizes[size % 3];
    const auto pages = detail::pageCounts(*memory, pageSize);
    const std::uint64_t totalPages = memory->memTotal * 1024 / pageSize;
    for (std::uint64_t count :
         {pages.wire, pages.compressor, pages.internal, pages.external, pages.purgeable}) {
        ORRELIN_FUZZ_CHECK(count <= totalPages);
    }
    ORRELIN_FUZZ_CHECK(pages.purgeable <= pages.internal);
    // The installed memory is read from the same file, so a file that gives page counts gives
    // the total too.
    const auto total = detail::parseMemTotalBytes(text);
    ORRELIN_FUZZ_CHECK(total.has_value());
}

// A piece of the input that lies on one line and has no blanks at its ends.
bool isTrimmedPieceOfOneLine(std::string_view piece, std::string_view input) {
    const auto* begin = input.data();
    const auto* end = input.data() + input.size();
    return piece.data() >= begin && piece.data() + piece.size() <= end &&
           piece.find('\n') == std::string_view::npos &&
           (piece.empty() || (!isBlank(piece.front()) && !isBlank(piece.back())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    checkMeminfo(text, size);
    if (const auto bytes = detail::parseMemTotalBytes(text)) {
        ORRELIN_FUZZ_CHECK(*bytes % 1024 == 0 && *bytes <= std::uint64_t{1} << 60);
    }

    if (const auto swap = detail::parseProcSwaps(text)) {
        ORRELIN_FUZZ_CHECK(swap->used <= swap->size);
    }

    if (const auto model = detail::firstModelName(text)) {
        ORRELIN_FUZZ_CHECK(isTrimmedPieceOfOneLine(*model, text));
    }

    if (const auto count = detail::countCPUList(text)) {
        // Each comma-separated range counts at least one and at most 2^20 + 1 processors.
        std::int64_t ranges = 1;
        for (char c : text) {
            ranges += c == ',' ? 1 : 0;
        }
        ORRELIN_FUZZ_CHECK(*count >= ranges && *count <= ranges * ((std::int64_t{1} << 20) + 1));
    }

    if (const auto name = detail::prettyName(text)) {
        // Unquoting only ever drops characters of one line.
        ORRELIN_FUZZ_CHECK(!name->empty() && name->size() < text.size());
        ORRELIN_FUZZ_CHECK(name->find('\n') == std::string::npos);
    }
    return 0;
}
