// The interface list on Linux over route netlink, with getifaddrs as the fallback.
#include "OrrelinPlatform/Linux/InterfaceAddresses.hpp"

#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "OrrelinPlatform/SystemRoot.hpp"

namespace orrelin::platform {
namespace {

// The largest datagram the kernel builds for a dump reply is a little under 32 KiB when the
// reader offers that much, so a buffer of this size takes every reply whole.
constexpr std::size_t kReceiveBufferSize = 32768;

}  // namespace

LinuxInterfaceAddresses::LinuxInterfaceAddresses(RouteSocketOpener open,
                                                 const std::filesystem::path& root)
    : open_(open), classNetPath_((root / "sys/class/net").string()) {}

LinuxInterfaceAddresses::~LinuxInterfaceAddresses() {
    closeSocket();
    if (classNet_ >= 0) {
        ::close(classNet_);
    }
}

void LinuxInterfaceAddresses::closeSocket() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

void LinuxInterfaceAddresses::keep(const LinkMessage& message) {
    Link& link = links_.emplace_back();
    // The parsers keep only names of at most 15 bytes, so the copy stays zero-terminated.
    link.length = std::min(message.name.size(), link.name.size() - 1);
    std::memcpy(link.name.data(), message.name.data(), link.length);
    link.flags = message.flags;
    link.data = message.data;
    link.index = message.index;
}

bool LinuxInterfaceAddresses::dumpLinks() {
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++sequence_;
    request.info.ifi_family = AF_UNSPEC;
    if (::send(socket_, &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request)) {
        return false;
    }
    if (buffer_.size() < kReceiveBufferSize) {
        buffer_.resize(kReceiveBufferSize);
    }
    for (;;) {
        // MSG_TRUNC: the datagram's full length even when it did not fit.
        const ssize_t count = ::recv(socket_, buffer_.data(), buffer_.size(), MSG_TRUNC);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (static_cast<std::size_t>(count) > buffer_.size()) {
            // Bigger than any reply should be; make room for the next dump.
            buffer_.resize(static_cast<std::size_t>(count));
            return false;
        }
        parsed_.clear();
        const LinkDumpStatus status = parseLinkDump(
            std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(count)),
            sequence_, parsed_);
        for (const LinkMessage& link : parsed_) {
            keep(link);
        }
        if (status != LinkDumpStatus::more) {
            return status == LinkDumpStatus::done;
        }
        if (count == 0) {
            return false;  // the other end went away
        }
    }
}

bool LinuxInterfaceAddresses::listInterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, &::freeifaddrs);
    parsed_.clear();
    appendPacketLinks(list, parsed_);
    for (const LinkMessage& link : parsed_) {
        keep(link);
    }
    return true;
}

void LinuxInterfaceAddresses::dropVirtualLinks() {
    if (classNet_ < 0) {
        // Kept open: the entries are looked up afresh through it on every read.
        classNet_ = ::open(classNetPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (classNet_ < 0) {
            return;  // no sysfs here: nothing tells virtual links from physical ones
        }
    }
    ++generation_;
    bool anyPhysical = false;
    for (Link& link : links_) {
        link.isVirtual = isVirtual(link);
        anyPhysical = anyPhysical || !link.isVirtual;
    }
    // Links that are gone (not seen in this read) are forgotten, so the table stays as long as
    // the list and an index the kernel hands out again later is classified afresh. A lookup per
    // link and one pass over the table: the cost grows with the links, not with their square.
    std::erase_if(classified_,
                  [this](const auto& known) { return known.second.seen != generation_; });
    if (anyPhysical) {
        std::erase_if(links_, [](const Link& link) { return link.isVirtual; });
    }
}

bool LinuxInterfaceAddresses::isVirtual(const Link& link) {
    if (link.index == 0) {
        return readsAsVirtual(link);  // nothing to know it by next time
    }
    const auto known = classified_.find(link.index);
    if (known != classified_.end() && known->second.name == link.name) {
        known->second.seen = generation_;
        return known->second.isVirtual;
    }
    const bool result = readsAsVirtual(link);
    Classified& entry = known != classified_.end() ? known->second : classified_[link.index];
    entry.name = link.name;
    entry.isVirtual = result;
    entry.seen = generation_;
    return result;
}

bool LinuxInterfaceAddresses::readsAsVirtual(const Link& link) const {
    std::array<char, 256> target{};
    const ssize_t length = ::readlinkat(classNet_, link.name.data(), target.data(), target.size());
    return length > 0 && static_cast<std::size_t>(length) < target.size() &&
           isVirtualLinkTarget(std::string_view(target.data(), static_cast<std::size_t>(length)));
}

bool LinuxInterfaceAddresses::read(std::vector<InterfaceAddress>& entries) {
    entries.clear();
    links_.clear();
    if (!opened_) {
        opened_ = true;
        socket_ = open_ != nullptr ? open_() : -1;
    }
    bool ok = false;
    if (socket_ >= 0) {
        ok = dumpLinks();
        if (!ok) {
            // Replies of the failed dump may still be queued; a new socket starts clean.
            closeSocket();
            socket_ = open_();
            links_.clear();
        }
    } else {
        ok = listInterfaceAddresses();
    }
    if (!ok) {
        return false;
    }
    dropVirtualLinks();
    for (const Link& link : links_) {
        entries.push_back({std::string_view(link.name.data(), link.length), link.flags,
                           addressFamilyLink, link.data, static_cast<unsigned>(link.index)});
    }
    return true;
}

std::shared_ptr<InterfaceAddresses> machineInterfaceAddresses() {
    return std::make_shared<LinuxInterfaceAddresses>(&openRouteSocket, systemRoot());
}

}  // namespace orrelin::platform
