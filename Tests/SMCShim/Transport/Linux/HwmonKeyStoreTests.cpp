// The hwmon sensors as SMC keys, on fixture trees laid out like /sys: which chip kind gets which
// group prefix, the names and values a laptop's chips produce, names that survive renumbered
// hwmonN directories, the fan limit, and a chip that disappears after discovery.
#include "SMCShim/Transport/Linux/HwmonKeyStore.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <map>

#include "SMCShim/Transport/KeyStoreProbe.hpp"
#include "OrrelinCore/Samplers/SensorGroup.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"

namespace orrelin::smc {
namespace {

namespace fs = std::filesystem;

const fs::path kLaptop = fs::path(ORRELIN_FIXTURES_DIR) / "hwmon-laptop";

// Every key with its value; absent values are failed reads.
std::map<std::string, std::optional<float>> values(KeyStore& store) {
    std::map<std::string, std::optional<float>> result;
    for (const std::string& key : probe::keys(store)) {
        result[key] = key == "FNum" ? std::optional<float>(probe::bytes(store, key).value().at(0))
                                    : probe::number(store, key);
    }
    return result;
}

TEST(HwmonKeyStoreTests, GivesEachChipKindTheClassifiersGroup) {
    struct Row {
        std::string_view chip;
        bool isBattery;
        std::optional<SensorGroup> group;
    };
    const Row rows[] = {
        {"coretemp", false, SensorGroup::cpu},
        {"k10temp", false, SensorGroup::cpu},
        {"zenpower", false, SensorGroup::cpu},
        {"amdgpu", false, SensorGroup::gpu},
        {"nouveau", false, SensorGroup::gpu},
        {"i915", false, SensorGroup::gpu},
        {"xe", false, SensorGroup::gpu},
        {"jc42", false, SensorGroup::memory},
        {"spd5118", false, SensorGroup::memory},
        {"nvme", false, SensorGroup::storage},
        {"drivetemp", false, SensorGroup::storage},
        {"BAT0", false, SensorGroup::battery},
        {"sbs_7_000b", false, SensorGroup::battery},
        {"bq27500_0", true, SensorGroup::battery},  // a fuel gauge known by its device's type
        {"iwlwifi_1", false, SensorGroup::wireless},
        {"ath11k_hwmon", false, SensorGroup::wireless},
        {"mt7921_phy0", false, SensorGroup::wireless},
        {"acpitz", false, SensorGroup::enclosure},
        {"pch_cannonlake", false, SensorGroup::enclosure},
        {"thinkpad", false, SensorGroup::enclosure},
        {"nct6798", false, SensorGroup::enclosure},  // desktop boards' Super-I/O chips
        {"nct6106", false, SensorGroup::enclosure},
        {"nct6683", false, SensorGroup::enclosure},
        {"nct6686", false, SensorGroup::enclosure},
        {"nct6687", false, SensorGroup::enclosure},
        {"nct7802", false, SensorGroup::enclosure},
        {"it87", false, SensorGroup::enclosure},
        {"it8620", false, SensorGroup::enclosure},
        {"it8628", false, SensorGroup::enclosure},
        {"it8686", false, SensorGroup::enclosure},
        {"it8688", false, SensorGroup::enclosure},
        {"it8721", false, SensorGroup::enclosure},
        {"it8728", false, SensorGroup::enclosure},
        {"it8771", false, SensorGroup::enclosure},
        {"it8772", false, SensorGroup::enclosure},
        {"it8792", false, SensorGroup::enclosure},
        {"it87952", false, SensorGroup::enclosure},
        {"f71858fg", false, SensorGroup::enclosure},
        {"f71862fg", false, SensorGroup::enclosure},
        {"f71868a", false, SensorGroup::enclosure},
        {"f71869", false, SensorGroup::enclosure},
        {"f71882fg", false, SensorGroup::enclosure},
        {"f71889fg", false, SensorGroup::enclosure},
        {"f81865f", false, SensorGroup::enclosure},
        {"f8000", false, SensorGroup::enclosure},
        {"w83627ehf", false, SensorGroup::enclosure},
        {"w83627dhg", false, SensorGroup::enclosure},
        {"w83627hf", false, SensorGroup::enclosure},
        {"w83667hg", false, SensorGroup::enclosure},
        {"w83795g", false, SensorGroup::enclosure},
        {"nct7363", false, std::nullopt},  // a fan controller, not a board monitor
        {"nct", false, std::nullopt},
        {"f75375", false, std::nullopt},
        {"f8", false, std::nullopt},
        {"f80000", false, std::nullopt},
        {"NCT6798", false, std::nullopt},
        {"it", false, std::nullopt},
        {"w8", false, std::nullopt},
        {"Coretemp", false, std::nullopt},  // driver names are matched exactly
        {"coretemp2", false, std::nullopt},
        {"xeon", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.chip));
        std::string_view prefix = hwmonKeyPrefix(row.chip, row.isBattery);
        ASSERT_EQ(prefix.size(), 2u);
        EXPECT_EQ(prefix[0], 'T');  // unknown chips are still listed as temperatures
        EXPECT_EQ(SensorClassifier::group(std::string(prefix) + "00"), row.group);
    }
}

TEST(HwmonKeyStoreTests, ServesALaptopsChipsAsKeys) {
    std::unique_ptr<SysfsKeyStore> store = discoverHwmonKeys(kLaptop);
    ASSERT_TRUE(store);
    const std::map<std::string, std::optional<float>> expected = {
        {"F0Ac", 2150.0f},  // amdgpu fan1, which has a maximum but no minimum
        {"F0Mx", 4900.0f},      {"F1Ac", 1200.0f},       // nct6798 fan2: fans are numbered densely
        {"F1Mn", 300.0f},       {"F1Mx", std::nullopt},  // empty file
        {"F2Ac", 3100.0f},                               // thinkpad
        {"FNum", 3.0f},         {"TB00", 30.5f},         // BAT0
        {"TC00", 52.0f},  // coretemp temp1, temp2, temp3, then temp10
        {"TC01", 50.0f},        {"TC02", 51.0f},        {"TC03", 49.0f}, {"TG00", 47.0f},  // amdgpu
        {"TH00", 35.0f},         // drivetemp sorts before nvme
        {"TH01", 36.85f},        // nvme1, first in device order though it is hwmon10
        {"TH02", 38.85f},        // nvme0 temp1
        {"TH03", std::nullopt},  // garbage; temp3_input is a directory and is not listed
        {"TH04", std::nullopt},  // empty
        {"TM00", 41.25f},        // jc42
        {"TW00", 44.0f},         // iwlwifi_1
        {"Ts00", 27.8f},         // acpitz, a chip without labels
        {"Ts01", std::nullopt},  // nct6798, the board's Super-I/O: a huge number
        {"Ts02", 36.0f},        {"Ts03", 45.0f},  // thinkpad
        {"Tx00", 33.5f},  // acme_probe: unknown kind, listed but never classified
    };
    EXPECT_EQ(values(*store), expected);

    std::vector<std::string> listed = probe::keys(*store);
    EXPECT_TRUE(std::ranges::is_sorted(listed)) << "keys are listed in code order";
    EXPECT_EQ(probe::info(*store, "TC00"), probe::Info("flt ", 4));
    EXPECT_EQ(probe::info(*store, "FNum"), probe::Info("ui8 ", 1));
    EXPECT_EQ(probe::info(*store, "F0Mn"), std::nullopt);
}

// Moves every chip to another hwmonN number, as a later boot may, and re-links the class dir.
void renumber(const fs::path& root) {
    fs::path hwmonClass = root / "sys/class/hwmon";
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator(hwmonClass)) {
        links.push_back(entry.path());
    }
    for (const fs::path& link : links) {
        unsigned long number = *platform::attributeNumber(link.filename().string(), "hwmon", "");
        std::string renamed = "hwmon" + std::to_string(120 - number);
        fs::path target = fs::read_symlink(link);
        fs::path newTarget = target.parent_path() / renamed;
        fs::rename(hwmonClass / target, hwmonClass / newTarget);
        fs::remove(link);
        fs::create_directory_symlink(newTarget, hwmonClass / renamed);
    }
}

TEST(HwmonKeyStoreTests, NamesDoNotDependOnHwmonNumbers) {
    fs::path copy = fs::path(::testing::TempDir()) / "hwmon-renumbered";
    fs::remove_all(copy);
    fs::copy(kLaptop, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    renumber(copy);
    ASSERT_FALSE(fs::exists(copy / "sys/class/hwmon/hwmon1"));

    std::unique_ptr<SysfsKeyStore> original = discoverHwmonKeys(kLaptop);
    std::unique_ptr<SysfsKeyStore> renumbered = discoverHwmonKeys(copy);
    ASSERT_TRUE(original && renumbered);
    EXPECT_EQ(values(*renumbered), values(*original));
    fs::remove_all(copy);
}

TEST(HwmonKeyStoreTests, NumbersAtMostTenFansInAttributeOrder) {
    fs::path root = fs::path(::testing::TempDir()) / "hwmon-many-fans";
    fs::remove_all(root);
    fs::path chip = root / "sys/class/hwmon/hwmon0";
    fs::create_directories(chip);
    std::ofstream(chip / "name") << "nct6798\n";
    for (int n = 1; n <= 12; ++n) {
        std::ofstream(chip / ("fan" + std::to_string(n) + "_input")) << n * 100 << "\n";
    }
    std::ofstream(chip / "fan10_min") << "50\n";

    std::unique_ptr<SysfsKeyStore> store = discoverHwmonKeys(root);
    ASSERT_TRUE(store);
    EXPECT_EQ(probe::bytes(*store, "FNum"), std::vector<std::uint8_t>{10});
    EXPECT_EQ(probe::number(*store, "F1Ac"), 200.0f);  // fan2, not fan10
    EXPECT_EQ(probe::number(*store, "F9Ac"), 1000.0f);
    EXPECT_EQ(probe::number(*store, "F9Mn"), 50.0f);
    EXPECT_EQ(store->keyCount(), 12u);  // F0Ac to F9Ac, F9Mn, FNum
    fs::remove_all(root);
}

TEST(HwmonKeyStoreTests, OffersNoServiceWithoutSensors) {
    const fs::path roots[] = {
        fs::path(ORRELIN_FIXTURES_DIR) / "hwmon-no-sensors",  // a charger and a bare chip
        fs::path(ORRELIN_FIXTURES_DIR) / "no-such-root",
    };
    for (const fs::path& root : roots) {
        SCOPED_TRACE(root.string());
        EXPECT_EQ(discoverHwmonKeys(root), nullptr);
        EXPECT_EQ(openHwmonTransport(root), nullptr);
    }
}

// Reads of attributes of the device named here fail as the kernel fails them once a device is
// unplugged: the descriptor stays open, every read gives ENODEV.
std::string gRemovedDevice;

ssize_t readUnlessRemoved(int fd, void* buffer, std::size_t size, off_t offset) {
    char target[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (!gRemovedDevice.empty() && length > 0 &&
        std::string_view(target, length).find(gRemovedDevice) != std::string_view::npos) {
        errno = ENODEV;
        return -1;
    }
    return ::pread(fd, buffer, size, offset);
}

TEST(HwmonKeyStoreTests, KeysOfAChipRemovedAfterDiscoveryFailToRead) {
    gRemovedDevice.clear();
    std::unique_ptr<SysfsKeyStore> keys = discoverHwmonKeys(kLaptop, &readUnlessRemoved);
    ASSERT_TRUE(keys);
    SysfsKeyStore* store = keys.get();
    KeyStoreTransport transport(std::move(keys));
    auto read = [&](std::string_view key) {
        smc_param_block request{};
        smc_param_block reply{};
        request.key_code = fourCharCode(key);
        request.data_size = 4;
        request.command_byte = SMC_COMMAND_READ_KEY;
        EXPECT_EQ(transport.call(request, reply), 0);
        return reply.result_byte;
    };
    ASSERT_EQ(read("TH00"), kSMCSuccess);

    gRemovedDevice = "/target0:0:0/0:0:0:0/";  // the SATA disk behind drivetemp
    EXPECT_EQ(read("TH00"), kSMCError);
    EXPECT_EQ(probe::number(*store, "TH00"), std::nullopt);
    EXPECT_EQ(probe::info(*store, "TH00"), probe::Info("flt ", 4))
        << "the key stays listed; only its reads fail";
    EXPECT_EQ(read("TH01"), kSMCSuccess);
    EXPECT_EQ(probe::number(*store, "TH01"), 36.85f);
    gRemovedDevice.clear();
}

}  // namespace
}  // namespace orrelin::smc
