// The route netlink link-dump parser on any bytes. The input as a received datagram: every link
// read has a name of 1 to 15 bytes without a zero byte, pointing into the datagram; links are
// only ever appended; no more links come out than the datagram has room for messages. Then the
// input as a description of links: a dump built from it, with its end message, reads back as
// exactly those links, and every prefix of it reads without fault.
#include <fuzzer/FuzzedDataProvider.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "Check.hpp"
#include "OrrelinPlatform/Linux/NetlinkLinks.hpp"

namespace {

using orrelin::platform::LinkDumpStatus;
using orrelin::platform::LinkMessage;

constexpr std::uint32_t kSequence = 7;

void append(std::vector<std::uint8_t>& bytes, const void* data, std::size_t size) {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
    bytes.resize(NLMSG_ALIGN(bytes.size()));
}

void appendAttribute(std::vector<std::uint8_t>& message, unsigned short type, const void* data,
                     std::size_t size) {
    const rtattr header{static_cast<unsigned short>(RTA_LENGTH(size)), type};
    const std::size_t start = message.size();
    message.resize(start + RTA_SPACE(size));
    std::memcpy(message.data() + start, &header, sizeof header);
    std::memcpy(message.data() + start + RTA_LENGTH(0), data, size);
}

struct BuiltLink {
    std::string name;
    unsigned flags = 0;
    std::optional<orrelin::platform::LinkData> data;
};

// One RTM_NEWLINK message of the link, with attributes the parser passes over around its own.
// The link's counters take the width of the record chosen for them.
std::vector<std::uint8_t> linkMessage(BuiltLink& link, FuzzedDataProvider& input) {
    std::vector<std::uint8_t> message(NLMSG_LENGTH(sizeof(ifinfomsg)));
    ifinfomsg info{};
    info.ifi_flags = link.flags;
    std::memcpy(message.data() + NLMSG_HDRLEN, &info, sizeof info);
    const std::uint32_t mtu = input.ConsumeIntegral<std::uint32_t>();
    appendAttribute(message, IFLA_MTU, &mtu, sizeof mtu);
    appendAttribute(message, IFLA_IFNAME, link.name.c_str(), link.name.size() + 1);
    if (link.data) {
        if (input.ConsumeBool()) {
            // The 64-bit counters are read whole: the built link's own counters fill them, with
            // nothing above 32 bits, so the round trip expects exactly what was built.
            rtnl_link_stats64 stats{};
            stats.rx_bytes = link.data->ibytes;
            stats.tx_bytes = link.data->obytes;
            appendAttribute(message, IFLA_STATS64, &stats, sizeof stats);
        } else {
            rtnl_link_stats stats{};
            stats.rx_bytes = static_cast<std::uint32_t>(link.data->ibytes);
            stats.tx_bytes = static_cast<std::uint32_t>(link.data->obytes);
            appendAttribute(message, IFLA_STATS, &stats, sizeof stats);
            link.data->bits = 32;
        }
    }
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(message.size());
    header.nlmsg_type = RTM_NEWLINK;
    header.nlmsg_flags = NLM_F_MULTI;
    header.nlmsg_seq = kSequence;
    std::memcpy(message.data(), &header, sizeof header);
    return message;
}

void checkRawDatagram(std::span<const std::uint8_t> bytes) {
    std::vector<LinkMessage> links{{"kept0", 1, std::nullopt}};
    const LinkMessage kept = links.front();
    (void)orrelin::platform::parseLinkDump(bytes, kSequence, links);
    ORRELIN_FUZZ_CHECK(!links.empty() && links.front() == kept);
    ORRELIN_FUZZ_CHECK(links.size() - 1 <= bytes.size() / NLMSG_LENGTH(sizeof(ifinfomsg)));
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    for (std::size_t i = 1; i < links.size(); ++i) {
        const std::string_view name = links[i].name;
        ORRELIN_FUZZ_CHECK(!name.empty() && name.size() <= 15);
        ORRELIN_FUZZ_CHECK(name.find('\0') == std::string_view::npos);
        ORRELIN_FUZZ_CHECK(name.data() >= begin &&
                           name.data() + name.size() <= begin + bytes.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkRawDatagram(std::span<const std::uint8_t>(data, size));

    FuzzedDataProvider input(data, size);
    std::vector<BuiltLink> built(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    std::vector<std::uint8_t> dump;
    for (BuiltLink& link : built) {
        link.name = input.ConsumeRandomLengthString(15);
        link.name = link.name.substr(0, link.name.find('\0'));
        if (link.name.empty()) {
            link.name = "eth0";
        }
        link.flags = input.ConsumeIntegral<unsigned>();
        if (input.ConsumeBool()) {
            link.data = orrelin::platform::LinkData{input.ConsumeIntegral<std::uint32_t>(),
                                                    input.ConsumeIntegral<std::uint32_t>()};
        }
        const auto message = linkMessage(link, input);
        append(dump, message.data(), message.size());
    }
    const bool finished = input.ConsumeBool();
    if (finished) {
        nlmsghdr done{};
        done.nlmsg_len = NLMSG_LENGTH(sizeof(int));
        done.nlmsg_type = NLMSG_DONE;
        done.nlmsg_flags = NLM_F_MULTI;
        done.nlmsg_seq = kSequence;
        const int error = 0;
        std::vector<std::uint8_t> message(done.nlmsg_len);
        std::memcpy(message.data(), &done, sizeof done);
        std::memcpy(message.data() + NLMSG_HDRLEN, &error, sizeof error);
        append(dump, message.data(), message.size());
    }

    std::vector<LinkMessage> links;
    const LinkDumpStatus status = orrelin::platform::parseLinkDump(dump, kSequence, links);
    ORRELIN_FUZZ_CHECK(status == (finished ? LinkDumpStatus::done : LinkDumpStatus::more));
    ORRELIN_FUZZ_CHECK(links.size() == built.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        ORRELIN_FUZZ_CHECK(links[i].name == built[i].name);
        ORRELIN_FUZZ_CHECK(links[i].flags == built[i].flags);
        ORRELIN_FUZZ_CHECK(links[i].data == built[i].data);
    }
    // A datagram cut short anywhere is read without fault.
    const std::size_t cut = input.ConsumeIntegralInRange<std::size_t>(0, dump.size());
    checkRawDatagram(std::span<const std::uint8_t>(dump.data(), cut));
    return 0;
}
