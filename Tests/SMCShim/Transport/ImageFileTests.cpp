// Key image files: what a well-formed image serves, which bad keys are skipped and which bad
// documents are refused, and the shipped example image, through the real bridge and as the
// temperature and fan samplers will read it.
#include "SMCShim/Transport/ImageFile.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "KeyStoreProbe.hpp"
#include "OrrelinCore/SMC/SMCCodec.hpp"
#include "OrrelinCore/Samplers/SensorGroup.hpp"
#include "OrrelinCore/Samplers/Temperatures.hpp"
#include "SMCShim/SMCShim.h"
#include "SMCShim/Transport/MachineTransports.hpp"
#include "Support/BlockingOpen.hpp"

namespace orrelin::smc {
namespace {

namespace fs = std::filesystem;

const fs::path kImages = fs::path(ORRELIN_FIXTURES_DIR) / "images";

struct Key {
    std::string name;
    probe::Info info;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Key&) const = default;
};

std::vector<Key> contents(KeyStore& store) {
    std::vector<Key> keys;
    for (const std::string& name : probe::keys(store)) {
        keys.push_back({name, probe::info(store, name).value(),
                        probe::bytes(store, name).value_or(std::vector<std::uint8_t>{0xEE})});
    }
    return keys;
}

void PrintTo(const Key& key, std::ostream* out) {
    *out << key.name << " " << ::testing::PrintToString(key.info) << " "
         << ::testing::PrintToString(key.bytes);
}

TEST(ImageFileTests, ServesWellFormedKeysAndHandlesBadInput) {
    std::vector<std::uint8_t> counting(32);
    for (std::size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<std::uint8_t>(i);
    }
    struct Row {
        const char* file;
        std::optional<std::vector<Key>> keys;  // absent: the image is refused
    };
    const Row rows[] = {
        {"small.smc.json",
         std::vector<Key>{
             {"TC0P", {"sp78", 2}, {0x34, 0x40}},
             {"F0Ac", {"flt ", 4}, {0x00, 0x20, 0x00, 0x45}},
             {"RPlt", {"ch8*", 8}, {0x6A, 0x31, 0, 0, 0, 0, 0, 0}},  // size beyond the bytes
             {"LSSB", {"ui16", 2}, {0x01, 0x02}},                    // size below the bytes
             {"MSWr", {"ui8 ", 0}, {}},
         }},
        // Names and types that are no four-character code and values beyond 32 bytes are
        // skipped; the rest of the image stands.
        {"skipped-keys.smc.json",
         std::vector<Key>{{"TM0P", {"sp78", 2}, {0x29, 0x80}}, {"TW0P", {"sp78", 32}, counting}}},
        {"refused-not-json.smc.json", std::nullopt},
        {"refused-no-keys.smc.json", std::nullopt},
        {"refused-key-not-object.smc.json", std::nullopt},
        {"refused-bytes-not-text.smc.json", std::nullopt},
        {"refused-odd-hex.smc.json", std::nullopt},
        {"refused-bad-hex-digit.smc.json", std::nullopt},
        {"refused-split-byte.smc.json", std::nullopt},
        {"refused-negative-size.smc.json", std::nullopt},
        {"refused-duplicate-name.smc.json", std::nullopt},
        // A well-formed image, then a NUL byte and garbage: the file is not one document.
        {"refused-nul-then-garbage.smc.json", std::nullopt},
        {"no-such-image.smc.json", std::nullopt},
        {"", std::nullopt},  // the directory itself
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        std::unique_ptr<MemoryKeyStore> store = loadImage(kImages / row.file);
        ASSERT_EQ(store != nullptr, row.keys.has_value());
        if (store) {
            EXPECT_EQ(contents(*store), *row.keys);
        }
        EXPECT_EQ(openImageTransport(kImages / row.file) != nullptr, row.keys.has_value());
    }
}

class ExampleImageTests : public ::testing::Test {
protected:
    void SetUp() override {
        setTransportOpener([] { return openImageTransport(ORRELIN_EXAMPLE_IMAGE); });
    }
    void TearDown() override { setTransportOpener(nullptr); }
};

TEST_F(ExampleImageTests, AnswersTheBridge) {
    io_connect_t connection = 0;
    ASSERT_EQ(smc_open(&connection), 0);

    std::uint32_t count = 0;
    EXPECT_EQ(smc_key_count(connection, &count), 0);
    EXPECT_EQ(count, 25u);

    std::uint32_t key = 0;
    EXPECT_EQ(smc_key_at_index(connection, 0, &key), 0);
    EXPECT_EQ(key, fourCharCode("BNum"));
    EXPECT_EQ(smc_key_at_index(connection, 24, &key), 0);
    EXPECT_EQ(key, fourCharCode("Ts1P"));
    EXPECT_EQ(smc_key_at_index(connection, 25, &key), SMC_STATUS_RESULT_BASE | kSMCKeyNotFound);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(smc_key_info(connection, fourCharCode("TC0P"), &type, &size), 0);
    EXPECT_EQ(type, fourCharCode("sp78"));
    EXPECT_EQ(size, 2u);

    std::uint8_t data[32];
    std::fill(std::begin(data), std::end(data), 0xAA);
    EXPECT_EQ(smc_read(connection, fourCharCode("TC0P"), 2, data), 0);
    EXPECT_EQ(SMCCodec::temperature("sp78", data), 52.25);
    EXPECT_EQ(data[2], 0) << "the reply's data field past the key's bytes is zero";
    EXPECT_EQ(smc_read(connection, fourCharCode("TC0P"), 3, data),
              SMC_STATUS_RESULT_BASE | kSMCBadArgument);
    smc_close(connection);
}

TEST_F(ExampleImageTests, ShowsEveryCaseTheSamplersHandle) {
    std::unique_ptr<MemoryKeyStore> store = loadImage(ORRELIN_EXAMPLE_IMAGE);
    ASSERT_TRUE(store);

    std::set<SensorGroup> plausibleGroups;
    int implausible = 0, otherType = 0, unclassified = 0, other = 0;
    for (const std::string& name : probe::keys(*store)) {
        std::string type = probe::info(*store, name)->first;
        std::vector<std::uint8_t> bytes = probe::bytes(*store, name).value();
        if (name[0] != 'T') {
            other += name[0] == 'F' ? 0 : 1;
            continue;
        }
        std::optional<SensorGroup> group = SensorClassifier::group(name);
        std::optional<double> celsius = SMCCodec::temperature(type, bytes);
        if (!group) {
            ++unclassified;
        } else if (!celsius) {
            ++otherType;
        } else if (isPlausibleTemperature(*celsius)) {
            plausibleGroups.insert(*group);
        } else {
            ++implausible;
        }
    }
    EXPECT_EQ(plausibleGroups.size(), allSensorGroups.size());
    EXPECT_GE(implausible, 1);
    EXPECT_GE(otherType, 1);
    EXPECT_GE(unclassified, 1);
    EXPECT_GE(other, 2);

    EXPECT_EQ(probe::bytes(*store, "FNum"), std::vector<std::uint8_t>{2});
    for (char fan : {'0', '1'}) {
        auto rpm = [&](std::string_view suffix) {
            std::string name = std::string("F") + fan + std::string(suffix);
            return SMCCodec::rpm(probe::info(*store, name).value().first,
                                 probe::bytes(*store, name).value());
        };
        SCOPED_TRACE(fan);
        ASSERT_TRUE(rpm("Ac") && rpm("Mn") && rpm("Mx"));
        EXPECT_LE(*rpm("Mn"), *rpm("Ac"));
        EXPECT_LE(*rpm("Ac"), *rpm("Mx"));
    }
}

// The image file plays the driver: a connection opened on it follows the file as it changes,
// and while the file holds no good image every read fails instead of serving the old values.
class ChangingImageTests : public ::testing::Test {
protected:
    fs::path directory_;
    fs::path image_;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orrelin-image-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        image_ = directory_ / "machine.smc.json";
        put(R"({"keys":[{"name":"TC0P","type":"sp78","bytes":"3440"}]})");
        // Looked at on every call, so each change below is seen by the next read.
        setTransportOpener(
            [image = image_] { return openImageTransport(image, std::chrono::nanoseconds(0)); });
    }
    void TearDown() override {
        setTransportOpener(nullptr);
        fs::remove_all(directory_);
    }

    // Replaces the file as an editor or an upgrade does: a new file renamed over the old.
    void put(const std::string& document) const {
        const fs::path next = image_.string() + ".next";
        std::ofstream(next, std::ios::binary) << document;
        fs::rename(next, image_);
    }
};

TEST_F(ChangingImageTests, FollowsTheFileAndFailsWhileItHoldsNoImage) {
    io_connect_t connection = 0;
    ASSERT_EQ(smc_open(&connection), 0);
    const auto temperature = [&]() -> std::optional<double> {
        std::uint8_t data[32] = {};
        if (smc_read(connection, fourCharCode("TC0P"), 2, data) != 0) {
            return std::nullopt;
        }
        return SMCCodec::temperature("sp78", data);
    };
    const auto count = [&] {
        std::uint32_t keys = 0;
        EXPECT_EQ(smc_key_count(connection, &keys), 0);
        return keys;
    };
    struct Row {
        const char* name;
        std::function<void()> change;
        std::optional<double> celsius;
        std::uint32_t keys;
    };
    const Row rows[] = {
        {"as opened", [] {}, 52.25, 1},
        {"garbage",
         [&] {
             put("\x7f"
                 "ELF not an image at all");
         },
         std::nullopt, 0},
        {"a good image again",
         [&] {
             put(R"({"keys":[{"name":"TC0P","type":"sp78","bytes":"3580"},)"
                 R"({"name":"TC1C","type":"sp78","bytes":"3000"}]})");
         },
         53.5, 2},
        {"refused as an image", [&] { put(R"({"keys":[1]})"); }, std::nullopt, 0},
        {"a good image again", [&] { put(R"({"keys":[{"name":"TC0P","type":"sp78","bytes":"3440"}]})"); },
         52.25, 1},
        {"grown beyond the cap", [&] { fs::resize_file(image_, kMaximumImageSize + 1); },
         std::nullopt, 0},
        {"removed", [&] { fs::remove(image_); }, std::nullopt, 0},
        {"back", [&] { put(R"({"keys":[{"name":"TC0P","type":"sp78","bytes":"3440"}]})"); }, 52.25,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(temperature(), row.celsius);
        EXPECT_EQ(count(), row.keys);
    }
    smc_close(connection);
}

// The file is looked at once per window, not once per key read: within the window a change is
// not seen yet (a sample's burst of reads costs one stat), and the first read after it sees it.
TEST_F(ChangingImageTests, LooksAtTheFileOncePerWindow) {
    using namespace std::chrono_literals;
    struct Row {
        const char* name;
        std::chrono::nanoseconds window;
        std::chrono::milliseconds pause;  // between the change and the read
        double celsius;
    };
    const Row rows[] = {
        {"within the window: as first read", 1h, 0ms, 52.25},
        {"after the window: the new value", 20ms, 60ms, 53.5},
        {"every call", 0ns, 0ms, 53.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        put(R"({"keys":[{"name":"TC0P","type":"sp78","bytes":"3440"}]})");
        setTransportOpener(
            [image = image_, window = row.window] { return openImageTransport(image, window); });
        io_connect_t connection = 0;
        ASSERT_EQ(smc_open(&connection), 0);
        std::uint8_t data[32] = {};
        ASSERT_EQ(smc_read(connection, fourCharCode("TC0P"), 2, data), 0);
        EXPECT_EQ(SMCCodec::temperature("sp78", data), 52.25);
        put(R"({"keys":[{"name":"TC0P","type":"sp78","bytes":"3580"}]})");
        std::this_thread::sleep_for(row.pause);
        ASSERT_EQ(smc_read(connection, fourCharCode("TC0P"), 2, data), 0);
        EXPECT_EQ(SMCCodec::temperature("sp78", data), row.celsius);
        smc_close(connection);
    }
}

}  // namespace
}  // namespace orrelin::smc

namespace orrelin::smc {
namespace {

// The size cap: an image of exactly the cap is read, one byte more is refused with one line that
// names the file and the cap (said once per file, not once per reader), and a huge (sparse) file
// is refused the same way by its size.
TEST(ImageFileTests, RefusesAnImageLargerThanTheCapWithOneLine) {
    char pattern[] = "/tmp/orrelin-image-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder(pattern);
    const std::string image = R"({"keys": [{"name": "TC0P", "type": "sp78", "bytes": "3440"}]})";
    struct Row {
        const char* name;
        std::uintmax_t size;  // the image padded with white space to this many bytes
        bool taken;
    };
    const Row rows[] = {
        {"at the cap", kMaximumImageSize, true},
        {"one byte over", kMaximumImageSize + 1, false},
        {"200 MB", 200'000'000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = folder / (std::string(row.name) + ".smc.json");
        {
            std::ofstream out(file, std::ios::binary);
            out << image;
        }
        // The padding is a hole, read back as NUL bytes: only for the refused sizes, which must
        // be refused before anything is read. At the cap it is white space.
        if (row.taken) {
            std::ofstream out(file, std::ios::binary | std::ios::app);
            out << std::string(row.size - image.size(), ' ');
        } else {
            fs::resize_file(file, row.size);
        }
        ASSERT_EQ(fs::file_size(file), row.size);
        ::testing::internal::CaptureStderr();
        const bool loaded = loadImage(file) != nullptr;
        const bool opened = openImageTransport(file) != nullptr;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, row.taken);
        EXPECT_EQ(opened, row.taken);
        const std::string line = "SMC image " + file.string() +
                                 " refused: larger than 1 MiB (1048576 bytes), far more than the "
                                 "keys of any SMC take\n";
        // Once, though two readers tried it.
        EXPECT_EQ(said, row.taken ? "" : line);
    }
    // The document's own reader keeps the same cap.
    std::string padded = image;
    padded.resize(kMaximumImageSize + 1, ' ');
    EXPECT_EQ(parseImage(padded), std::nullopt);
    padded.pop_back();
    EXPECT_NE(parseImage(padded), std::nullopt);
    fs::remove_all(folder);
}

TEST(ImageFileTests, RefusesANamedPipeWithoutWaitingForAWriter) {
    char pattern[] = "/tmp/orrelin-image-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path fifo = std::filesystem::path(pattern) / "machine.smc.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::function<bool()> opens;  // true when the image was taken
    };
    const Row rows[] = {
        {"loadImage", [&] { return loadImage(fifo) != nullptr; }},
        {"openImageTransport", [&] { return openImageTransport(fifo) != nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool taken = true;
        EXPECT_TRUE(testing::returnsWithoutAWriter(fifo, [&] { taken = row.opens(); }));
        EXPECT_FALSE(taken);
    }
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace orrelin::smc
