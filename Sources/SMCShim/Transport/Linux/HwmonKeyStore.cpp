// Discovery of hwmon chips and their naming as SMC keys. Everything here runs once per
// connection; reading afterwards is the SysfsKeyStore's job.
#include "SMCShim/Transport/Linux/HwmonKeyStore.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "OrrelinPlatform/Posix/Utf8.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"

namespace orrelin::smc {
namespace {

namespace fs = std::filesystem;

struct ChipKind {
    std::string_view name;  // the driver's chip name, or its beginning when `leading`
    bool leading;
    std::string_view prefix;
};

// Chip names as the kernel drivers register them. Thermal zones register their zone type as
// the chip name ("acpitz", "iwlwifi_1", "pch_cannonlake"); power supplies their supply name
// ("BAT0"); several wireless drivers append the PHY ("mt7921_phy0").
//
// The Super-I/O and board monitor chips of desktop boards register one name per chip model,
// so whole families are matched by their leading text: nct6775 registers nct6106 to nct6799,
// nct6683 registers nct6683, nct6686 and nct6687 (all "nct6"); it87 registers it87 and it8603
// to it87952 ("it8"); f71882fg and f71805f register f71805f to f71889fg ("f71"), f8000 and
// f81865f ("f81"); the Winbond drivers w83627ehf, w83627hf, w83781d, w83791d to w83795 and
// w83l786ng register w83... names. Their temperatures are the board's (system, chipset,
// VRM, auxiliary), so they are enclosure sensors that a desktop shows next to its processor.
// The leading texts are long enough to name a vendor's family and nothing else: "nct" alone
// would also take Nuvoton's fan controllers (nct7363), "f7" Fintek's (f75375).
// clang-format off
constexpr std::array<ChipKind, 40> kChipKinds{{
    {"coretemp",  false, "TC"},
    {"k10temp",   false, "TC"},
    {"k8temp",    false, "TC"},
    {"zenpower",  false, "TC"},
    {"amdgpu",    false, "TG"},
    {"radeon",    false, "TG"},
    {"nouveau",   false, "TG"},
    {"i915",      false, "TG"},
    {"xe",        false, "TG"},
    {"jc42",      false, "TM"},
    {"spd5118",   false, "TM"},
    {"nvme",      false, "TH"},
    {"drivetemp", false, "TH"},
    {"BAT",       true,  "TB"},  // ACPI batteries: BAT0, BAT1, BATT
    {"sbs_",      true,  "TB"},  // smart batteries; supply names lose their '-' in hwmon
    {"iwlwifi",   true,  "TW"},
    {"ath10k",    true,  "TW"},
    {"ath11k",    true,  "TW"},
    {"ath12k",    true,  "TW"},
    {"mt7915_",   true,  "TW"},
    {"mt7921_",   true,  "TW"},
    {"mt7925_",   true,  "TW"},
    {"mt7996_",   true,  "TW"},
    {"acpitz",    false, "Ts"},
    {"pch_",      true,  "Ts"},  // the chipset's own sensor on the board
    {"thinkpad",  false, "Ts"},  // embedded controllers: board and case sensors
    {"dell_smm",  false, "Ts"},
    {"nct6",      true,  "Ts"},  // Nuvoton Super-I/O: nct6106 ... nct6799, nct6683/6686/6687
    {"nct7802",   false, "Ts"},  // Nuvoton board monitors on the SMBus
    {"nct7904",   false, "Ts"},
    {"it8",       true,  "Ts"},  // ITE Super-I/O: it87, it8603 ... it8792, it87952
    {"f71",       true,  "Ts"},  // Fintek Super-I/O: f71805f, f71858fg ... f71889fg
    {"f81",       true,  "Ts"},  // Fintek Super-I/O: f81865f
    {"f8000",     false, "Ts"},
    {"w83",       true,  "Ts"},  // Winbond: w83627ehf, w83627dhg, w83627hf, w83667hg, w83795g ...
    {"as99127f",  false, "Ts"},  // a Winbond chip under Asus' name
    {"sch5627",   false, "Ts"},  // SMSC Super-I/O with their own drivers
    {"sch5636",   false, "Ts"},
    {"dme1737",   false, "Ts"},
    {"vt1211",    false, "Ts"},  // VIA Super-I/O
}};
// clang-format on

constexpr std::string_view kUnknownPrefix = "Tx";
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kNamesPerPrefix = kDigits.size() * kDigits.size();
constexpr int kMaxFans = 10;

// The longest chip name or label kept: far beyond what drivers write ("Package id 0",
// "CPU_FAN"); the rest of a longer text is garbage no display has room for.
constexpr std::size_t kLongestName = 64;

struct Chip {
    std::string name;
    std::string devicePath;    // where the chip hangs in the device tree: stable across boots
    unsigned long number = 0;  // the hwmonN number: only breaks ties
    fs::path attributes;       // the directory holding name, temp*_input, fan*_input
    std::vector<unsigned long> temps;
    std::vector<unsigned long> fans;
    std::string_view prefix;
    std::string shownName;  // the driver's name, or for a chip without one its device path
};

}  // namespace

std::string hwmonSensorText(std::string_view raw) {
    std::string text = platform::replacingIllFormedUtf8(raw);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) {
        ++start;
    }
    text.erase(0, start);
    if (text.size() > kLongestName) {
        std::size_t cut = kLongestName;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a character
        }
        text.resize(cut);
    }
    // Last, so that a cut that ends on a blank leaves none either.
    while (!text.empty() && isBlank(text.back())) {
        text.pop_back();
    }
    return text;
}

namespace {

// The label file of one sensor ("temp1_label", "fan2_label"), as sensorText; empty when there
// is none.
std::string readLabel(const fs::path& directory, std::string_view stem) {
    std::string file(stem);
    file += "_label";
    std::optional<std::string> label = platform::readAttribute(directory / file);
    return label ? hwmonSensorText(*label) : std::string();
}

// The name of the driver bound to a chip's device ("coretemp" for a platform device whose hwmon
// directory has no `name`); empty when there is none.
std::string driverName(const fs::path& hwmon) {
    std::error_code error;
    const fs::path driver = fs::read_symlink(hwmon / "device" / "driver", error);
    return error ? std::string() : driver.filename().string();
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The device directory that a hwmonN directory belongs to, with the hwmonN part cut off:
// /sys/devices/pci0000:00/0000:00:18.3/hwmon/hwmon2 gives /sys/devices/pci0000:00/0000:00:18.3.
std::string devicePath(const fs::path& hwmon) {
    std::error_code error;
    fs::path resolved = fs::canonical(hwmon, error);
    if (error) {
        resolved = hwmon;
    }
    fs::path parent = resolved.parent_path();
    if (parent.filename() == "hwmon") {
        parent = parent.parent_path();
    }
    return parent.string();
}

// A device path as the machine names it, "/sys/devices/...": the root of a fixture tree cut off.
std::string machinePath(const std::string& path, const fs::path& root) {
    std::error_code error;
    const fs::path canonicalRoot = fs::canonical(root, error);
    const fs::path relative = fs::path(path).lexically_relative(error ? root : canonicalRoot);
    if (relative.empty() || *relative.begin() == "..") {
        return path;
    }
    return (fs::path("/") / relative).string();
}

Chip readChip(const fs::path& root, const fs::path& hwmon, unsigned long number) {
    Chip chip;
    chip.number = number;
    chip.attributes = hwmon;
    // Drivers on the old registration interface keep every attribute on the parent device.
    if (!pathExists(hwmon / "name") && pathExists(hwmon / "device" / "name")) {
        chip.attributes = hwmon / "device";
    }
    chip.name = platform::readAttribute(chip.attributes / "name").value_or("");
    chip.devicePath = devicePath(hwmon);
    bool isBattery = platform::readAttribute(hwmon / "device" / "type") == "Battery";
    chip.prefix = hwmonKeyPrefix(chip.name, isBattery);
    chip.shownName = hwmonSensorText(chip.name);
    if (chip.shownName.empty()) {
        // A chip without a name is shown by where it hangs, as node_exporter shows it; its kind
        // follows from the driver bound to its device, and one of no known driver is taken for
        // a sensor of the board, so that its readings are not lost.
        chip.shownName = machinePath(chip.devicePath, root);
        chip.prefix = hwmonKeyPrefix(driverName(hwmon), isBattery);
        if (chip.prefix == kUnknownPrefix) {
            chip.prefix = hwmonKeyPrefix("acpitz", false);
        }
    }

    std::error_code error;
    for (fs::directory_iterator it(chip.attributes, error), end; !error && it != end;
         it.increment(error)) {
        std::string file = it->path().filename().string();
        if (auto n = platform::attributeNumber(file, "temp", "_input")) {
            chip.temps.push_back(*n);
        } else if (auto n = platform::attributeNumber(file, "fan", "_input")) {
            chip.fans.push_back(*n);
        }
    }
    std::ranges::sort(chip.temps);
    std::ranges::sort(chip.fans);
    return chip;
}

std::vector<Chip> readChips(const fs::path& root) {
    std::vector<Chip> chips;
    std::error_code error;
    for (fs::directory_iterator it(root / "sys/class/hwmon", error), end; !error && it != end;
         it.increment(error)) {
        auto number = platform::attributeNumber(it->path().filename().string(), "hwmon", "");
        if (!number) {
            continue;
        }
        Chip chip = readChip(root, it->path(), *number);
        // The applesmc chip's sensors are the SMC's own: the applesmc transport serves them.
        if (chip.name == "applesmc") {
            continue;
        }
        chips.push_back(std::move(chip));
    }
    std::ranges::sort(chips, [](const Chip& a, const Chip& b) {
        return std::tie(a.name, a.devicePath, a.number) < std::tie(b.name, b.devicePath, b.number);
    });
    return chips;
}

std::string sensorName(std::string_view prefix, std::size_t sequence) {
    std::string name(prefix);
    name += kDigits[sequence / kDigits.size()];
    name += kDigits[sequence % kDigits.size()];
    return name;
}

}  // namespace

std::string_view hwmonKeyPrefix(std::string_view chipName, bool isBattery) {
    if (isBattery) {
        return "TB";
    }
    for (const ChipKind& kind : kChipKinds) {
        if (kind.leading ? chipName.starts_with(kind.name) : chipName == kind.name) {
            return kind.prefix;
        }
    }
    return kUnknownPrefix;
}

std::unique_ptr<SysfsKeyStore> discoverHwmonKeys(const fs::path& root,
                                                 platform::ReadFunction read,
                                                 const HwmonDiscovery& discovery) {
    std::vector<Chip> chips = readChips(root);
    auto store = std::make_unique<SysfsKeyStore>();

    std::map<std::string_view, std::size_t> sequences;
    for (const Chip& chip : chips) {
        for (unsigned long n : chip.temps) {
            std::size_t& sequence = sequences[chip.prefix];
            // A name that the SMC beside these chips already has is passed over.
            while (sequence < kNamesPerPrefix && discovery.taken &&
                   discovery.taken(fourCharCode(sensorName(chip.prefix, sequence)))) {
                ++sequence;
            }
            if (sequence >= kNamesPerPrefix) {
                break;
            }
            const std::string stem = "temp" + std::to_string(n);
            if (auto file = platform::KernelFile::open(chip.attributes / (stem + "_input"),
                                                       platform::KernelFile::Mode::read, read)) {
                store->addSensor(sensorName(chip.prefix, sequence++), std::move(*file), 1000.0,
                                 SensorName{chip.shownName, readLabel(chip.attributes, stem)});
            }
        }
    }

    int fans = discovery.firstFan;
    for (const Chip& chip : chips) {
        for (unsigned long n : chip.fans) {
            if (fans >= kMaxFans) {
                break;
            }
            const std::string stem = "fan" + std::to_string(n);
            if (store->addFan(fans, chip.attributes, stem, read,
                              SensorName{chip.shownName, readLabel(chip.attributes, stem)})) {
                ++fans;
            }
        }
    }
    if (store->sensorCount() == 0) {
        return nullptr;
    }
    if (discovery.fanCount) {
        store->addByte("FNum", static_cast<std::uint8_t>(fans));
    }
    return store;
}

std::unique_ptr<Transport> openHwmonTransport(const fs::path& root) {
    std::unique_ptr<SysfsKeyStore> store = discoverHwmonKeys(root);
    if (!store) {
        return nullptr;
    }
    return std::make_unique<KeyStoreTransport>(std::move(store));
}

}  // namespace orrelin::smc
