// SMCClient against the programmable fake: the connection's life, errors carrying the bridge's
// status, and the key walk with its silent skips and its round trips.
#include "OrrelinCore/SMC/SMCClient.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Support/FakeSMC.hpp"

namespace orrelin {
namespace {

using testing::FakeSMC;
using Error = SMCClient::SMCError;

constexpr std::int32_t kNotFound = -536870160;     // 0xE00002F0
constexpr std::int32_t kBadArgument = -536870206;  // 0xE00002C2
constexpr std::int32_t kKeyNotFound = 0x1084;      // the driver's result byte 0x84
constexpr std::int32_t kIOError = -536870212;      // 0xE00002BC

// Runs `action` and returns the SMCError it throws, or nothing if it returns normally.
template <typename Action>
std::optional<Error> errorOf(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

TEST(SMCClientCreationTests, FailedCreationThrowsOpenAndLeavesNoConnection) {
    struct Row {
        const char* label;
        bool serviceMissing;
        std::int32_t openStatus;
        std::optional<Error> error;
    };
    const Row rows[] = {
        {"no service", true, 0, Error::open(kNotFound)},
        {"open refused", false, kIOError, Error::open(kIOError)},
        {"opens", false, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeSMC fake;
        fake.setServiceMissing(row.serviceMissing);
        fake.setOpenStatus(row.openStatus);
        std::optional<SMCClient> client;
        EXPECT_EQ(errorOf([&] { client.emplace(); }), row.error);
        EXPECT_EQ(fake.openConnections(), row.error ? 0 : 1);
        client.reset();
        EXPECT_EQ(fake.openConnections(), 0);
    }
}

TEST(SMCClientCreationTests, TwoClientsHoldTwoConnections) {
    FakeSMC fake;
    {
        SMCClient first;
        SMCClient second;
        EXPECT_EQ(fake.openConnections(), 2);
    }
    EXPECT_EQ(fake.openConnections(), 0);
}

TEST(SMCClientCreationTests, ErrorCarriesKindAndStatus) {
    EXPECT_EQ(Error::open(kNotFound).kind(), Error::Kind::open);
    EXPECT_EQ(Error::call(kBadArgument).kind(), Error::Kind::call);
    EXPECT_EQ(Error::call(kBadArgument).status(), kBadArgument);
    EXPECT_NE(Error::open(1), Error::call(1));
}

class SMCClientTests : public ::testing::Test {
protected:
    SMCClientTests() {
        fake.addKey("TC0P", "sp78", {0x2F, 0x80});
        fake.addKey("FNum", "ui8 ", {0x02});
        fake.addKey("tC0P", "sp78", {0x30, 0x00});
        fake.addKey("TG0D", "flt ", {0x00, 0x00, 0x48, 0x42});
        fake.addKey("T\x80\x41\x42", "sp78", {0x20, 0x00});  // not ASCII
        fake.addKey("Tc0x", "flt ", {0x00, 0x00, 0x48, 0x42});
        fake.addKey("TA0P", "sp78", {0x1F, 0x00});
        fake.addKey("WIDE", "ch8*", std::vector<std::uint8_t>(32, 0x5A));
        // Not valid UTF-8, yet it decodes to four bytes: the code of the next key.
        fake.addKey("\xF0\x9F\x98\x41", "sp78", {0x20, 0x00});
        fake.addKey("\xEF\xBF\xBD\x41", "flt ", {0x00, 0x00, 0x48, 0x42});
        client.emplace();
    }

    FakeSMC fake;  // outlives the client
    std::optional<SMCClient> client;
};

TEST_F(SMCClientTests, QueriesReturnWhatTheSMCReports) {
    EXPECT_EQ(client->keyCount(), 10u);
    EXPECT_EQ(client->keyName(1), "FNum");
    EXPECT_EQ(client->keyName(4), "T\xEF\xBF\xBD\x41\x42");
    EXPECT_EQ(client->describe("FNum"), (SMCKeyDescriptor{"FNum", "ui8 ", 1}));
    EXPECT_EQ(client->describe("TG0D"), (SMCKeyDescriptor{"TG0D", "flt ", 4}));
}

TEST_F(SMCClientTests, FailingRequestsThrowCallWithTheBridgeStatus) {
    struct Row {
        const char* label;
        std::function<void(SMCClient&)> action;
        std::int32_t status;
    };
    const Row rows[] = {
        {"index past the end", [](SMCClient& c) { (void)c.keyName(10); }, kKeyNotFound},
        {"unknown key", [](SMCClient& c) { (void)c.describe("F9Ac"); }, kKeyNotFound},
        {"read of an unknown key",
         [](SMCClient& c) {
             (void)c.readBytes({"F9Ac", "fpe2", 2});
         },
         kKeyNotFound},
        {"read above 32 bytes",
         [](SMCClient& c) {
             (void)c.readBytes({"WIDE", "ch8*", 40});
         },
         kBadArgument},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(errorOf([&] { row.action(*client); }), Error::call(row.status));
    }
    // A read above 32 bytes never reached the driver.
    EXPECT_EQ(fake.calls(SMC_COMMAND_READ_KEY, "WIDE"), 0);

    // Transport failures come through unchanged, and the client stays usable afterwards.
    fake.inject({.status = kIOError, .times = 1});
    EXPECT_EQ(errorOf([&] { (void)client->keyCount(); }), Error::call(kIOError));
    EXPECT_EQ(client->keyCount(), 10u);
}

TEST_F(SMCClientTests, ReadBytesReturnsExactlyTheDescriptorsSize) {
    // The driver fills the whole 32-byte field; only the first `size` bytes belong to the key.
    fake.setReplyHook([](const smc_param_block&, smc_param_block& reply) {
        for (int i = 0; i < 32; ++i) {
            reply.data_bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
        }
    });
    struct Row {
        std::uint32_t size;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> all32;
    for (int i = 0; i < 32; ++i) {
        all32.push_back(static_cast<std::uint8_t>(0xA0 + i));
    }
    const Row rows[] = {{2, {0xA0, 0xA1}}, {0, {}}, {32, all32}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const int before = fake.calls();
        // The type is not used for reading.
        const SMCBytes bytes = client->readBytes({"WIDE", "????", row.size});
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), row.bytes);
        EXPECT_EQ(std::span<const std::uint8_t>(bytes).size(), row.size);
        EXPECT_EQ(fake.calls() - before, 1);
        EXPECT_EQ(fake.requests().back().data_size, row.size);
    }
}

std::vector<std::string> names(const std::vector<SMCKeyDescriptor>& descriptors) {
    std::vector<std::string> result;
    for (const SMCKeyDescriptor& d : descriptors) {
        result.push_back(d.name);
    }
    return result;
}

TEST_F(SMCClientTests, KeysListsMatchingDescribableKeysInIndexOrder) {
    struct Row {
        std::string prefix;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        // The two keys that are not valid UTF-8 decode to names that do not encode back to
        // their own codes: left out, rather than described as some other key.
        {"", {"TC0P", "FNum", "tC0P", "TG0D", "Tc0x", "TA0P", "WIDE", "\xEF\xBF\xBD\x41"}},
        {"T", {"TC0P", "TG0D", "Tc0x", "TA0P"}},  // case-sensitive: not tC0P
        {"Tc", {"Tc0x"}},
        {"TC0P", {"TC0P"}},
        {"X", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.prefix);
        const int before = fake.calls();
        const int infoBefore = fake.calls(SMC_COMMAND_KEY_INFO);
        const std::vector<SMCKeyDescriptor> keys = client->keys(row.prefix);
        EXPECT_EQ(names(keys), row.names);
        // Two round trips for the count, one per index, one per described key.
        const int described = static_cast<int>(row.names.size());
        EXPECT_EQ(fake.calls() - before, 2 + 10 + described);
        EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_INFO) - infoBefore, 1 + described);
    }
    EXPECT_EQ(client->keys("TG"), (std::vector<SMCKeyDescriptor>{{"TG0D", "flt ", 4}}));
}

TEST_F(SMCClientTests, KeysSkipsFailedLookupsAndCarriesOn) {
    fake.inject({.command = SMC_COMMAND_KEY_AT_INDEX, .index = 0, .resultByte = 0x84});
    fake.inject({.command = SMC_COMMAND_KEY_INFO, .key = "TG0D", .status = kIOError});
    EXPECT_EQ(names(client->keys("T")), (std::vector<std::string>{"Tc0x", "TA0P"}));
    for (std::uint32_t index = 0; index < 10; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(std::ranges::count_if(fake.requests(),
                                        [&](const smc_param_block& r) {
                                            return r.command_byte == SMC_COMMAND_KEY_AT_INDEX &&
                                                   r.data32 == index;
                                        }),
                  1);
    }
}

TEST_F(SMCClientTests, KeysFailsOnlyWhenTheCountCannotBeRead) {
    fake.inject({.command = SMC_COMMAND_READ_KEY, .key = "#KEY", .resultByte = 0x01});
    EXPECT_EQ(errorOf([&] { (void)client->keys(""); }), Error::call(0x1001));
    EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_AT_INDEX), 0);
}

TEST_F(SMCClientTests, KeysRefusesACountBeyondWhatAnySMCHoldsWithoutWalkingIt) {
    struct Row {
        std::uint32_t announced;
        bool refused;
    };
    const Row rows[] = {
        {SMCClient::maximumKeyCount, false},
        {SMCClient::maximumKeyCount + 1, true},
        {0x7FFFFFFF, true},
        {0xFFFFFFFF, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.announced);
        // The driver's answer to "#KEY" rewritten to the count a broken driver announces.
        fake.setReplyHook([&](const smc_param_block& request, smc_param_block& reply) {
            if (request.command_byte == SMC_COMMAND_READ_KEY &&
                request.key_code == testing::code("#KEY")) {
                reply.data_bytes[0] = static_cast<std::uint8_t>(row.announced >> 24);
                reply.data_bytes[1] = static_cast<std::uint8_t>(row.announced >> 16);
                reply.data_bytes[2] = static_cast<std::uint8_t>(row.announced >> 8);
                reply.data_bytes[3] = static_cast<std::uint8_t>(row.announced);
            }
        });
        const int indicesBefore = fake.calls(SMC_COMMAND_KEY_AT_INDEX);
        const std::optional<Error> error =
            errorOf([&] { (void)client->keys("T", std::chrono::minutes{1}); });
        if (row.refused) {
            EXPECT_EQ(error, Error::call(SMCClient::tooManyKeysStatus));
            EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_AT_INDEX), indicesBefore);
        } else {
            // Believed: every index is asked for, those past the fake's ten fail one by one.
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_AT_INDEX) - indicesBefore,
                      static_cast<int>(row.announced));
        }
    }
}

TEST_F(SMCClientTests, KeysGivesUpAListingThatOutlastsItsTimeLimit) {
    EXPECT_EQ(SMCClient::tooManyKeysStatus, kIOError);
    EXPECT_EQ(SMCClient::listingTimedOutStatus, -536870186);  // kIOReturnTimeout, 0xE00002D6
    // A limit already over when the walk starts: not a single index is asked for.
    EXPECT_EQ(errorOf([&] { (void)client->keys("", std::chrono::nanoseconds{-1}); }),
              Error::call(SMCClient::listingTimedOutStatus));
    EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_AT_INDEX), 0);
    // Within the default limit the same listing is whole.
    EXPECT_EQ(names(client->keys("T")).size(), 4u);
}

TEST(SMCClientEmptyTests, CountZeroAsksForNoIndex) {
    FakeSMC fake;
    SMCClient client;
    EXPECT_EQ(client.keys(""), std::vector<SMCKeyDescriptor>{});
    EXPECT_EQ(fake.calls(SMC_COMMAND_KEY_AT_INDEX), 0);
    EXPECT_EQ(fake.calls(), 2);
}

}  // namespace
}  // namespace orrelin
