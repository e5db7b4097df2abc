// The applesmc transport: finding the driver's directory, its labelled sensors for processes
// that may only read, and its key listing for those that may select keys, checked against a
// stand-in that behaves like the driver's one shared index.
#include "SMCShim/Transport/Linux/AppleSMCKeyStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <map>
#include <thread>

#include "SMCShim/Transport/KeyStoreProbe.hpp"
#include "SMCShim/Transport/MachineTransports.hpp"

namespace orrelin::smc {
namespace {

namespace fs = std::filesystem;
using Attribute = AppleSMCKeyListing::Attribute;

// Checks key reads from two sources: fixture trees laid out like /sys, and a FakeDriver held in
// memory. A FakeListing turns the store's attribute reads and writes into accesses to a shared
// FakeDriver, so two stores built on one driver compete for a single selected index. The tests
// keep their own handle to that driver, through which they give a bad key count, turn on yielding
// or reset the access counters. The last two tests open whole transports on temporary copies of a
// fixture, which they alter before opening or between two openings.
const fs::path kFixtures = ORRELIN_FIXTURES_DIR;

// Behaves like the driver's listing attributes: one selected index for everyone, set by
// writing key_at_index; the other attributes describe the selected key.
struct FakeDriver {
    struct Key {
        std::string name;
        std::string type;
        std::vector<std::uint8_t> data;
        // When false, only the data attribute fails; name, type and length still read, so the key
        // stays listed with its info.
        bool readable = true;
    };
    std::vector<Key> keys;  // sorted by name, as the SMC lists them
    // Replaces only the text of key_count. Selection is still bounded by the real size of keys, so
    // a false count does not make more keys selectable.
    std::optional<std::string> countText;  // key_count as a broken driver gives it
    // Atomic because two connections on different threads select through it. A write and the read
    // after it are still two steps, and another connection can select a different key in between.
    std::atomic<std::uint32_t> index{0};
    // Counts calls, refused ones included, so a test can tell how many accesses one key read
    // costs.
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    // A plain bool, so it must be set before threads start using the driver.
    bool yield = false;  // widens the gap between two attribute accesses
};

class FakeListing final : public AppleSMCKeyListing {
public:
    // The store takes ownership of the listing, but the driver is shared, so a test can still
    // inspect or change it afterwards.
    explicit FakeListing(std::shared_ptr<FakeDriver> driver) : driver_(std::move(driver)) {}

    std::optional<std::size_t> read(Attribute attribute, std::span<char> buffer) override {
        ++driver_->reads;
        pause();
        std::string text;
        // Loaded once, after the pause, so the bounds check and the lookup below use the same
        // index even if another thread selects meanwhile.
        std::uint32_t index = driver_->index;
        if (attribute == Attribute::keyCount) {
            text = driver_->countText.value_or(std::to_string(driver_->keys.size()) + "\n");
        } else if (attribute == Attribute::keyAtIndex) {
            // Reports the index selected now, whoever selected it; this is what lets a connection
            // notice that its selection was replaced.
            text = std::to_string(index) + "\n";
        } else if (index >= driver_->keys.size()) {
            return std::nullopt;
        } else {
            const FakeDriver::Key& key = driver_->keys[index];
            switch (attribute) {
                case Attribute::name:
                    text = key.name + "\n";
                    break;
                case Attribute::type:
                    text = key.type + "\n";
                    break;
                case Attribute::dataLength:
                    text = std::to_string(key.data.size()) + "\n";
                    break;
                default:
                    if (!key.readable) {
                        return std::nullopt;
                    }
                    // Raw bytes with no newline added, unlike the text attributes: a value may
                    // hold zero bytes or a byte equal to a newline.
                    text.assign(key.data.begin(), key.data.end());
            }
        }
        // Text longer than the buffer is cut without an error; the returned count is what was
        // copied, not the full length.
        std::size_t count = std::min(text.size(), buffer.size());
        std::copy_n(text.begin(), count, buffer.begin());
        return count;
    }

    bool write(Attribute attribute, std::string_view text) override {
        ++driver_->writes;
        pause();
        std::uint32_t index = 0;
        // Parsing stops at the first character that is not a digit, so a trailing newline is
        // accepted. Empty text, a minus sign or a number too large for 32 bits gives an error.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
        if (attribute != Attribute::keyAtIndex || error != std::errc() ||
            index >= driver_->keys.size()) {
            // A refused write leaves the earlier selection in place, though it has already been
            // counted in writes.
            return false;
        }
        driver_->index = index;
        return true;
    }

private:
    void pause() const {
        if (driver_->yield) {
            std::this_thread::yield();
        }
    }

    std::shared_ptr<FakeDriver> driver_;
};

std::shared_ptr<FakeDriver> macDriver() {
    auto driver = std::make_shared<FakeDriver>();
    // In byte order, so capitals come before small letters and TG0P precedes Tm0P. The value of
    // #KEY, 0 0 0 6 read big-endian, equals the six entries here; keep both in step when adding a
    // key.
    driver->keys = {
        {"#KEY", "ui32", {0, 0, 0, 6}},        {"F0Ac", "fpe2", {0x21, 0xC0}},
        {"LKSB", "{lkb", {0x00, 0x01}},        {"TC0P", "sp78", {0x34, 0x40}},
        {"TG0P", "sp78", {0x2F, 0x00}, false}, {"Tm0P", "flt ", {0x00, 0x00, 0x2C, 0x42}},
    };
    return driver;
}

TEST(AppleSMCKeyStoreTests, FindsTheDriversDirectoryByChipName) {
    struct Row {
        const char* fixture;
        std::optional<fs::path> directory;  // relative to the fixture
    };
    const Row rows[] = {
        {"applesmc-labels", fs::path("sys/devices/platform/applesmc.768")},  // name on device
        {"applesmc-listing", fs::path("sys/devices/platform/applesmc.768/hwmon/hwmon0")},
        {"hwmon-laptop", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        std::optional<fs::path> found = findAppleSMC(kFixtures / row.fixture);
        // Stops here on a mismatch, so the dereference of row.directory below is reached only when
        // both are present.
        ASSERT_EQ(found.has_value(), row.directory.has_value());
        if (found) {
            // Compares the directories themselves rather than the path text, so a result reached
            // through a symbolic link also matches.
            EXPECT_TRUE(fs::equivalent(*found, kFixtures / row.fixture / *row.directory)) << *found;
        }
    }
}

TEST(AppleSMCKeyStoreTests, ServesLabelledSensorsAndFansWhenItMayOnlyRead) {
    std::optional<fs::path> directory = findAppleSMC(kFixtures / "applesmc-labels");
    ASSERT_TRUE(directory);
    std::unique_ptr<SysfsKeyStore> store = discoverAppleSMCSensorKeys(*directory);
    ASSERT_TRUE(store);

    std::map<std::string, std::optional<float>> values;
    for (const std::string& key : probe::keys(*store)) {
        // FNum is a single byte, not a "flt " value, and probe::number would give NaN for it. NaN
        // equals nothing, not even itself, so the map comparison would fail.
        values[key] = key == "FNum" ? std::optional<float>(probe::bytes(*store, key).value()[0])
                                    : probe::number(*store, key);
    }
    // The maps must match key for key, so an extra key fails as well as a missing one. A fan
    // without a minimum has no F1Mn entry, whereas TG0P is listed with an absent value because the
    // key exists but its read fails.
    const std::map<std::string, std::optional<float>> expected = {
        {"F0Ac", 2160.0f}, {"F0Mn", 1200.0f},      {"F0Mx", 6000.0f},  // fan1
        {"F1Ac", 2050.0f}, {"F1Mx", 5800.0f},                          // fan2 has no minimum
        {"FNum", 2.0f},    {"TA0P", 29.5f},        {"TB0T", 31.0f},
        {"TC0P", 52.25f},  {"TG0P", std::nullopt},  // its input holds no number; "TC0" is no key
                                                    // name at all
    };
    EXPECT_EQ(values, expected);
}

TEST(AppleSMCKeyStoreTests, ServesTheDriversKeyListingWithRealTypesAndBytes) {
    AppleSMCIndexedKeyStore store(std::make_unique<FakeListing>(macDriver()));
    EXPECT_EQ(probe::keys(store),
              (std::vector<std::string>{"#KEY", "F0Ac", "LKSB", "TC0P", "TG0P", "Tm0P"}));
    // Six keys take indexes 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(store.keyAt(6), std::nullopt);

    struct Row {
        const char* key;
        std::optional<probe::Info> info;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    const Row rows[] = {
        {"#KEY", probe::Info("ui32", 4), std::vector<std::uint8_t>{0, 0, 0, 6}},
        {"F0Ac", probe::Info("fpe2", 2), std::vector<std::uint8_t>{0x21, 0xC0}},
        {"LKSB", probe::Info("{lkb", 2), std::vector<std::uint8_t>{0x00, 0x01}},
        {"TC0P", probe::Info("sp78", 2), std::vector<std::uint8_t>{0x34, 0x40}},
        {"TG0P", probe::Info("sp78", 2), std::nullopt},  // the driver refuses its data
        {"Tm0P", probe::Info("flt ", 4), std::vector<std::uint8_t>{0x00, 0x00, 0x2C, 0x42}},
        {"!AAA", std::nullopt, std::nullopt},  // before the first key
        {"TB0T", std::nullopt, std::nullopt},  // between two keys
        {"zzzz", std::nullopt, std::nullopt},  // after the last key
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(probe::info(store, row.key), row.info);
        EXPECT_EQ(probe::bytes(store, row.key), row.bytes);
    }
    std::array<std::uint8_t, 32> out{};
    // Asked of the store directly, because probe::bytes gives the same absent value for an unknown
    // key and for one that fails to read.
    EXPECT_EQ(store.readKey(fourCharCode("TB0T"), out), ReadResult::notFound);
    EXPECT_EQ(store.readKey(fourCharCode("TG0P"), out), ReadResult::failed);
}

TEST(AppleSMCKeyStoreTests, RefusesAKeyCountBeyondWhatAnySMCHolds) {
    struct Row {
        const char* countText;
        std::uint32_t keyCount;
    };
    // The limit itself is accepted and one more is refused. 4294967296 is 2^32, which would wrap
    // to 0 in 32 bits and pass for an empty listing; the countRefused check below tells the two
    // apart.
    const Row rows[] = {
        {"6\n", 6},
        {"65536\n", kMaxKeyCount},
        {"65537\n", 0},
        {"2147483647\n", 0},
        {"4294967296\n", 0},
        {"-1\n", 0},
        {"many\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.countText);
        // A fresh driver for each row, so no selection or count carries over.
        auto driver = macDriver();
        driver->countText = row.countText;
        AppleSMCIndexedKeyStore store(std::make_unique<FakeListing>(driver));
        EXPECT_EQ(store.keyCount(), row.keyCount);
        EXPECT_EQ(store.countRefused(), row.keyCount == 0);
        if (row.keyCount == 0) {
            // Nothing of a refused listing is served: not even the keys it does list.
            std::array<std::uint8_t, 32> out{};
            EXPECT_EQ(store.keyAt(0), std::nullopt);
            EXPECT_EQ(store.readKey(fourCharCode("TC0P"), out), ReadResult::notFound);
        }
    }
}

TEST(AppleSMCKeyStoreTests, ReadsAKnownKeyWithOneSelection) {
    auto driver = macDriver();
    AppleSMCIndexedKeyStore store(std::make_unique<FakeListing>(driver));
    ASSERT_TRUE(probe::bytes(store, "Tm0P"));  // finds the key
    // Reset after the first read, so the cost of finding the key is left out and only the repeated
    // read is counted.
    driver->reads = 0;
    driver->writes = 0;
    std::array<std::uint8_t, 32> out{};
    ASSERT_EQ(store.readKey(fourCharCode("Tm0P"), out), ReadResult::ok);
    EXPECT_EQ(driver->writes, 1);  // select
    EXPECT_EQ(driver->reads, 2);   // data, then the check that the selection held
}

TEST(AppleSMCKeyStoreTests, ConnectionsSharingTheDriversIndexDoNotMixUpKeys) {
    auto driver = macDriver();
    driver->yield = true;
    // Two connections, as the temperature and fan samplers each hold one.
    AppleSMCIndexedKeyStore first(std::make_unique<FakeListing>(driver));
    AppleSMCIndexedKeyStore second(std::make_unique<FakeListing>(driver));
    auto readMany = [](AppleSMCIndexedKeyStore& store, std::string_view key,
                       std::vector<std::uint8_t> expected, int& mismatches) {
        for (int i = 0; i < 2000; ++i) {
            // A failed read gives an absent value and counts as a mismatch too, so the store must
            // end up with the right bytes, not merely avoid wrong ones. Both keys hold two bytes,
            // so length alone could not reveal a mix-up.
            if (probe::bytes(store, key) != expected) {
                ++mismatches;
            }
        }
    };
    int firstMismatches = 0;
    int secondMismatches = 0;
    // Each thread has its own store and its own counter. std::ref is needed because std::thread
    // copies its arguments; the counters are read only after both joins.
    std::thread a(readMany, std::ref(first), "TC0P", std::vector<std::uint8_t>{0x34, 0x40},
                  std::ref(firstMismatches));
    std::thread b(readMany, std::ref(second), "F0Ac", std::vector<std::uint8_t>{0x21, 0xC0},
                  std::ref(secondMismatches));
    a.join();
    b.join();
    EXPECT_EQ(firstMismatches, 0);
    EXPECT_EQ(secondMismatches, 0);
}

// Asks a transport for a key's info and value as the bridge would.
std::optional<std::pair<std::string, std::vector<std::uint8_t>>> typeAndBytes(
    Transport& transport, std::string_view key) {
    std::optional<probe::Info> info = probe::info(transport, key);
    if (!info) {
        return std::nullopt;
    }
    smc_param_block request{};
    smc_param_block reply{};
    request.key_code = fourCharCode(key);
    // The read request carries the size reported by the key-info reply, so the info call must come
    // first; the same size decides how many reply bytes are copied out.
    request.data_size = info->second;
    request.command_byte = SMC_COMMAND_READ_KEY;
    if (transport.call(request, reply) != 0 || reply.result_byte != 0) {
        return std::nullopt;
    }
    return std::pair(info->first, std::vector<std::uint8_t>(reply.data_bytes,
                                                            reply.data_bytes + request.data_size));
}

TEST(AppleSMCKeyStoreTests, UsesTheListingOnlyWhereKeyAtIndexIsWritable) {
    // The listing's files are plain files here, so the test works on a copy it may write to.
    fs::path root = fs::path(::testing::TempDir()) / "applesmc-listing";
    // Clears what an earlier run may have left, since a failed ASSERT returns before the cleanup
    // at the end.
    fs::remove_all(root);
    fs::copy(kFixtures / "applesmc-listing", root,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);

    std::unique_ptr<Transport> listing = openAppleSMCTransport(root);
    ASSERT_TRUE(listing);
    EXPECT_EQ(typeAndBytes(*listing, "TC0P"),
              std::pair(std::string("sp78"), std::vector<std::uint8_t>{0x34, 0x40}));

    // With the file gone, no user can open it for writing, not even root, for whom removing the
    // write permission would change nothing.
    fs::remove(root / "sys/devices/platform/applesmc.768/hwmon/hwmon0/key_at_index");
    std::unique_ptr<Transport> labels = openAppleSMCTransport(root);
    ASSERT_TRUE(labels);
    // The same temperature in another form: sp78 bytes 34 40 are 52 + 64/256 = 52.25, and 00 00 51
    // 42 is the little-endian float 0x42510000, also 52.25. The type and bytes therefore show
    // which source answered.
    EXPECT_EQ(typeAndBytes(*labels, "TC0P"),
              std::pair(std::string("flt "), std::vector<std::uint8_t>{0x00, 0x00, 0x51, 0x42}));
    fs::remove_all(root);
}

TEST(AppleSMCKeyStoreTests, ADriverListingAbsurdlyManyKeysIsNoSMC) {
    fs::path root = fs::path(::testing::TempDir()) / "applesmc-absurd-listing";
    fs::remove_all(root);
    fs::copy(kFixtures / "applesmc-listing", root,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    {
        // The enclosing block closes the stream, so the new count is on disk before the transport
        // is opened.
        std::ofstream count(root / "sys/devices/platform/applesmc.768/hwmon/hwmon0/key_count",
                            std::ios::trunc);
        // A well-formed number that fits in 32 bits, so it is refused for its size and not for
        // failing to parse.
        count << "2147483647\n";
    }
    // Neither the listing nor the labelled sensors of that driver: no transport at all.
    EXPECT_EQ(openAppleSMCTransport(root), nullptr);
    fs::remove_all(root);
}

}  // namespace
}  // namespace orrelin::smc
