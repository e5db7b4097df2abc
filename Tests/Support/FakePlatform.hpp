// Programmable stand-ins for every platform source the metric samplers read, so that the
// samplers' rules run against made-up machines. Each fake counts its calls and can be told to
// fail; tests keep a shared_ptr to the fake they hand to a sampler and change it between calls.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OrrelinCore/Date.hpp"
#include "OrrelinPlatform/BlockStorage.hpp"
#include "OrrelinPlatform/Clock.hpp"
#include "OrrelinPlatform/HostStatistics.hpp"
#include "OrrelinPlatform/InterfaceAddresses.hpp"
#include "OrrelinPlatform/KernelValues.hpp"
#include "OrrelinPlatform/LoadAverages.hpp"
#include "OrrelinPlatform/MountedVolumes.hpp"
#include "OrrelinPlatform/PowerSources.hpp"
#include "OrrelinPlatform/PressureStall.hpp"
#include "OrrelinPlatform/ProcessInfo.hpp"
#include "OrrelinPlatform/ProcessTable.hpp"

namespace orrelin::testing {

class FakeHostStatistics : public platform::HostStatistics {
public:
    std::optional<std::vector<CPUTicks>> ticks;   // absent: the processor query fails
    std::optional<platform::VMPageCounts> pages;  // absent: the statistics query fails
    std::uint64_t pageBytes = 4096;
    std::optional<std::uint64_t> blocked;  // the threads waiting for I/O it reports
    int processorLoadCalls = 0;
    int vmStatisticsCalls = 0;

    bool processorLoad(std::vector<CPUTicks>& out) override {
        ++processorLoadCalls;
        if (!ticks) {
            return false;
        }
        out.assign(ticks->begin(), ticks->end());
        return true;
    }
    std::optional<platform::VMPageCounts> vmStatistics() override {
        ++vmStatisticsCalls;
        return pages;
    }
    std::uint64_t pageSize() override { return pageBytes; }
    std::optional<std::uint64_t> threadsBlockedOnIO() override { return blocked; }
};

class FakeProcessInfo : public platform::ProcessInfo {
public:
    std::uint64_t memory = 0;
    std::int64_t processors = 1;
    std::string version = "Test OS 1.0";

    std::uint64_t physicalMemory() override { return memory; }
    std::int64_t processorCount() override { return processors; }
    std::string operatingSystemVersionString() override { return version; }
};

// Kernel values held as raw bytes by name; a name without bytes is unknown.
class FakeKernelValues : public platform::KernelValues {
public:
    std::map<std::string, std::string> values;
    // Size queries and value reads both count, so a caller that asks for the size first adds two
    // per value.
    int calls = 0;

    // A sysctl integer (CTLTYPE_INT) as its four bytes.
    void setInteger(const std::string& name, std::int32_t value) {
        std::string bytes(sizeof value, '\0');
        std::memcpy(bytes.data(), &value, sizeof value);
        values[name] = bytes;
    }

    // Stores the struct's own bytes, so a reader that copies them back into an XswUsage gets the
    // same fields. A second call replaces the first value.
    void setSwap(const platform::XswUsage& usage) {
        std::string bytes(sizeof usage, '\0');
        std::memcpy(bytes.data(), &usage, sizeof usage);
        values["vm.swapusage"] = bytes;
    }

    // Follows the two-step sysctl protocol: a null `oldp` asks only for the size, otherwise the
    // value is copied. An unknown name or a null length pointer gives -1 and leaves the outputs
    // alone.
    int sysctlByName(const char* name, void* oldp, std::size_t* oldlenp) override {
        ++calls;
        const auto value = values.find(name);
        if (value == values.end() || oldlenp == nullptr) {
            return -1;
        }
        if (oldp == nullptr) {
            *oldlenp = value->second.size();
            return 0;
        }
        // A short buffer is not an error here: with an 8-byte value and *oldlenp of 4, four bytes
        // are copied, *oldlenp stays 4 and the call returns 0. A larger buffer gets 8 bytes and
        // *oldlenp drops to 8, so the caller must check the length it gets back.
        const std::size_t count = std::min(*oldlenp, value->second.size());
        std::memcpy(oldp, value->second.data(), count);
        *oldlenp = count;
        return 0;
    }
};

class FakePowerSources : public platform::PowerSources {
public:
    // Absent: no power-source information at all.
    std::optional<std::vector<std::optional<platform::PowerSourceDescription>>> sources =
        std::vector<std::optional<platform::PowerSourceDescription>>{};

    std::optional<std::span<const std::optional<platform::PowerSourceDescription>>>
    copyPowerSources() override {
        if (!sources) {
            return std::nullopt;
        }
        // The span looks into `sources` itself. It stays valid only while the fake lives and the
        // test neither resizes nor replaces the list, so finish with one result before changing
        // the sources.
        return std::span<const std::optional<platform::PowerSourceDescription>>(*sources);
    }
};

class FakeInterfaceAddresses : public platform::InterfaceAddresses {
public:
    struct Entry {
        std::string name;
        unsigned flags = 0;
        std::optional<int> family;
        std::optional<platform::LinkData> data;
        unsigned index = 0;
    };
    std::vector<Entry> entries;
    bool fails = false;
    // What wholeCounters() answers per name (`unavailable` for a name not here), and the whole
    // counters it gives with `read`; the names it was asked for, in order.
    std::map<std::string, platform::WholeCounters> wholeAnswers;
    std::map<std::string, platform::LinkData> whole;
    std::vector<std::string> askedForWhole;

    // An up, running link-layer entry with the given counters, of `bits` bits.
    void setLink(const std::string& name, std::uint64_t in, std::uint64_t out,
                 unsigned flags = platform::interfaceUp | platform::interfaceRunning,
                 unsigned bits = 64) {
        for (Entry& entry : entries) {
            if (entry.name == name && entry.family == platform::addressFamilyLink) {
                entry.flags = flags;
                entry.data = platform::LinkData{in, out, bits};
                return;
            }
        }
        entries.push_back(
            {name, flags, platform::addressFamilyLink, platform::LinkData{in, out, bits}});
    }

    bool read(std::vector<platform::InterfaceAddress>& out) override {
        out.clear();
        if (fails) {
            return false;
        }
        for (const Entry& entry : entries) {
            out.push_back({entry.name, entry.flags, entry.family, entry.data, entry.index});
        }
        return true;
    }

    platform::WholeCounters wholeCounters(const platform::InterfaceAddress& entry,
                                          platform::LinkData& data) override {
        const std::string name(entry.name);
        askedForWhole.push_back(name);
        const auto answer = wholeAnswers.find(name);
        if (answer == wholeAnswers.end()) {
            return platform::WholeCounters::unavailable;
        }
        if (answer->second == platform::WholeCounters::read) {
            data = whole.at(name);
        }
        return answer->second;
    }
};

// Disks with their byte counters, in list order.
class FakeBlockStorage : public platform::BlockStorage {
public:
    struct Disk {
        std::string name;
        std::uint64_t bytesRead = 0;
        std::uint64_t bytesWritten = 0;
        std::optional<platform::DiskOperations> operations{};
    };
    std::vector<Disk> disks;
    bool fails = false;

    // The counters are absolute totals, not increments: to simulate 500 more bytes read after
    // 1000, pass 1500. A known disk keeps its place in the list; a new one goes to the end.
    void setDisk(const std::string& name, std::uint64_t read, std::uint64_t written) {
        for (Disk& disk : disks) {
            if (disk.name == name) {
                disk.bytesRead = read;
                disk.bytesWritten = written;
                return;
            }
        }
        disks.push_back({name, read, written});
    }

    bool read(std::vector<platform::DiskCounters>& out) override {
        out.clear();
        if (fails) {
            return false;
        }
        for (const Disk& disk : disks) {
            out.push_back({disk.name, disk.bytesRead, disk.bytesWritten, disk.operations});
        }
        return true;
    }
};

// Load averages as getloadavg would hand them out: `count` of them, or -1.
class FakeLoadAverages : public platform::LoadAverages {
public:
    std::array<double, 3> averages{0.5, 0.25, 0.125};
    int count = 3;

    int read(std::span<double, 3> out) override {
        // `count` is returned as it stands, but the copy is held to 0 to 3 values. With a count of
        // 2, out[0] and out[1] become 0.5 and 0.25 and out[2] is untouched; with -1 nothing is
        // written.
        for (int i = 0; i < std::max(count, 0) && i < 3; ++i) {
            out[static_cast<std::size_t>(i)] = averages[static_cast<std::size_t>(i)];
        }
        return count;
    }
};

// Pressure stall files by resource; a resource left absent has no file.
class FakePressureStall : public platform::PressureStall {
public:
    std::array<std::optional<platform::StallLines>, 3> lines;  // in StallResource's order

    std::optional<platform::StallLines> read(platform::StallResource resource) override {
        return lines[static_cast<std::size_t>(resource)];
    }
};

// A process table the test fills: `listable` false makes list() fail; userName answers from
// `users` (a uid not in it has no name). Counts each call.
class FakeProcessTable : public platform::ProcessTable {
public:
    platform::ProcessCountValues countValues;
    std::vector<platform::ProcessRecord> records;
    std::map<std::uint32_t, std::string> users;
    bool listable = true;
    int listCalls = 0;
    int userNameCalls = 0;

    platform::ProcessCountValues counts() override { return countValues; }
    bool list(std::vector<platform::ProcessRecord>& out) override {
        ++listCalls;
        out = listable ? records : std::vector<platform::ProcessRecord>{};
        return listable;
    }
    std::optional<std::string> userName(std::uint32_t uid) override {
        ++userNameCalls;
        const auto found = users.find(uid);
        return found == users.end() ? std::nullopt : std::optional(found->second);
    }
};

// Volumes with all four resource values; a fetch hands out only the values asked for. A volume
// without resources fails every fetch.
class FakeMountedVolumes : public platform::MountedVolumes {
public:
    // Empty by default, so a listing succeeds with no volumes; when absent, both the listing and
    // every single fetch fail.
    std::optional<std::vector<platform::MountedVolume>> volumes =
        std::vector<platform::MountedVolume>{};
    int calls = 0;                             // listings
    std::vector<std::string> capacityQueries;  // the paths whose capacities were asked for
    std::function<void()> duringListing;       // runs inside every listing (moves a clock)
    std::vector<std::string> unreachable;      // listed, but a later fetch of theirs fails

    using platform::MountedVolumes::mountedVolumes;

    std::optional<std::vector<platform::MountedVolume>> mountedVolumes(
        platform::VolumeKeys keys) override {
        ++calls;
        if (duringListing) {
            // Runs before `volumes` is read, so a hook that changes the volumes affects the
            // listing in progress.
            duringListing();
        }
        if (!volumes) {
            return std::nullopt;
        }
        // Works on a copy, because the trimming below would otherwise strip the stored values for
        // later queries.
        std::vector<platform::MountedVolume> listed = *volumes;
        for (platform::MountedVolume& volume : listed) {
            if (volume.resources) {
                noteCapacityQuery(volume.path, keys);
                volume.resources = only(*volume.resources, keys);
            }
        }
        return listed;
    }

    // Looks the volume up by path in the current `volumes` and ignores the resources carried by
    // the argument, so changes made after a listing show up here. A path no longer in the list
    // gives nothing. This does not add to `calls`, which counts listings only.
    std::optional<platform::VolumeResourceValues> resourceValues(
        const platform::MountedVolume& volume, platform::VolumeKeys keys) override {
        if (!volumes) {
            return std::nullopt;
        }
        for (const platform::MountedVolume& known : *volumes) {
            if (known.path == volume.path && known.resources) {
                // Noted before the unreachable check, so an attempt that fails still shows in
                // capacityQueries.
                noteCapacityQuery(volume.path, keys);
                if (std::find(unreachable.begin(), unreachable.end(), volume.path) !=
                    unreachable.end()) {
                    return std::nullopt;
                }
                return only(*known.resources, keys);
            }
        }
        return std::nullopt;
    }

private:
    // Either capacity key is enough, and asking for both in one fetch notes the path once.
    void noteCapacityQuery(const std::string& path, platform::VolumeKeys keys) {
        if ((keys & (platform::volumeTotalCapacityKey |
                     platform::volumeAvailableCapacityForImportantUsageKey)) != 0) {
            capacityQueries.push_back(path);
        }
    }

    // Takes the values by copy and resets each one whose key bit is not set. Asked for name and
    // total capacity, it drops the available capacity and the browsable flag. A value the test
    // left absent stays absent even when asked for.
    static platform::VolumeResourceValues only(platform::VolumeResourceValues values,
                                               platform::VolumeKeys keys) {
        if ((keys & platform::volumeNameKey) == 0) {
            values.name.reset();
        }
        if ((keys & platform::volumeTotalCapacityKey) == 0) {
            values.totalCapacity.reset();
        }
        if ((keys & platform::volumeAvailableCapacityForImportantUsageKey) == 0) {
            values.availableCapacityForImportantUsage.reset();
        }
        if ((keys & platform::volumeIsBrowsableKey) == 0) {
            values.isBrowsable.reset();
        }
        return values;
    }
};

// A clock that moves only when told to.
class ManualClock : public platform::Clock {
public:
    platform::ContinuousClock::time_point continuous{std::chrono::seconds(1000)};
    double uptime = 100;
    Date date = Date{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16}};

    // Moves all three readings by the same amount: after advance(1500ms) an uptime of 100 reads
    // 101.5. To make the clocks drift apart, set one of the fields directly.
    template <class Rep, class Period>
    void advance(std::chrono::duration<Rep, Period> by) {
        continuous += std::chrono::duration_cast<platform::ContinuousClock::duration>(by);
        uptime += std::chrono::duration<double>(by).count();
        date += std::chrono::duration_cast<Date::duration>(by);
    }

    platform::ContinuousClock::time_point continuousNow() override { return continuous; }
    double systemUptime() override { return uptime; }
    Date now() override { return date; }
};

}  // namespace orrelin::testing
