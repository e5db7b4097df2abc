// The parser of macOS's NET_RT_IFLIST2 interface list on any bytes (the parser is plain C++ and
// runs anywhere). Every interface it lists has a name of 1 to 15 bytes inside the input, a list
// that fails still keeps only whole interfaces, and parsing a prefix of the input never lists
// more interfaces than parsing all of it. The same bytes as an interface's ifmib record: read
// only when they hold a whole record, and the counters untouched otherwise.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Check.hpp"
#include "OrrelinPlatform/Darwin/MachConversions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orrelin::platform::ListedInterface;
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<ListedInterface> interfaces;
    const bool whole = orrelin::platform::interfacesFromIfList2(bytes, interfaces);
    for (const ListedInterface& interface : interfaces) {
        ORRELIN_FUZZ_CHECK(!interface.name.empty() && interface.name.size() <= 15);
        const auto* name = reinterpret_cast<const std::uint8_t*>(interface.name.data());
        ORRELIN_FUZZ_CHECK(name >= data && name + interface.name.size() <= data + size);
    }
    // Every message is at least 4 bytes and an interface's at least 160 plus its address.
    ORRELIN_FUZZ_CHECK(interfaces.size() * 168 <= size);
    std::vector<ListedInterface> prefix;
    (void)orrelin::platform::interfacesFromIfList2(bytes.first(size / 2), prefix);
    ORRELIN_FUZZ_CHECK(prefix.size() <= interfaces.size() || !whole);

    const orrelin::platform::LinkData before{7, 8, 32};
    orrelin::platform::LinkData record = before;
    const auto result = orrelin::platform::wholeCountersFromIfMibData(bytes, "en0", record);
    if (result == orrelin::platform::WholeCounters::read) {
        ORRELIN_FUZZ_CHECK(size >= sizeof(orrelin::platform::mach::ifmibdata));
        ORRELIN_FUZZ_CHECK(record.bits == 64);
    } else {
        ORRELIN_FUZZ_CHECK(record == before);
    }
    return 0;
}
