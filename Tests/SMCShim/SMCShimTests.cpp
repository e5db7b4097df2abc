// The SMC bridge against the programmable fake: what reaches the driver, how statuses are
// formed, and that outputs are written only on success.
#include "SMCShim/SMCShim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "Support/FakeSMC.hpp"

namespace orrelin::testing {
namespace {

// The literal is above the largest value of the signed kern_return_t, so the cast turns it into
// the negative number with the same bits, which is the form a status has when the bridge returns
// it.
constexpr kern_return_t kNotFound = static_cast<kern_return_t>(0xE00002F0);
constexpr kern_return_t kBadArgument = static_cast<kern_return_t>(0xE00002C2);
constexpr kern_return_t kIOError = static_cast<kern_return_t>(0xE00002BC);

// Each test gets its own fake driver with three keys and one open connection. Tests count round
// trips as differences in fake.calls(), so whatever opening the connection cost does not matter.
class SMCShimTests : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of these calls matters: KeyAtIndexReturnsTheCodeAsStored expects index 1 to be
        // "FNum", the second key added.
        fake.addKey("TC0P", "sp78", {0x2F, 0x80});
        fake.addKey("FNum", "ui8 ", {0x02});
        // Fills the whole 32-byte data field, so a read of the largest allowed size has a real key
        // behind it.
        fake.addKey("WIDE", "ch8*", std::vector<std::uint8_t>(32, 0x5A));
        ASSERT_EQ(smc_open(&connection), 0);
    }
    // Runs before the members are destroyed, so the fake is still there to receive the close.
    void TearDown() override { smc_close(connection); }

    FakeSMC fake;
    io_connect_t connection = 0;
};

TEST_F(SMCShimTests, ReadSizeAbove32NeverReachesTheDriver) {
    struct Row {
        std::uint32_t size;
        kern_return_t status;
        bool reachesDriver;
    };
    // 33 is the first size refused. 0xFFFFFFFF would be -1 in a signed comparison and slip under
    // the limit. 32 and 0 are the two ends of the range that is passed on.
    const Row rows[] = {
        {33, kBadArgument, false}, {0xFFFFFFFF, kBadArgument, false}, {32, 0, true}, {0, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const int before = fake.calls();
        std::uint8_t buffer[32] = {};
        EXPECT_EQ(smc_read(connection, code("WIDE"), row.size, buffer), row.status);
        EXPECT_EQ(fake.calls() - before, row.reachesDriver ? 1 : 0);
        // The last request belongs to this row only if one was sent; for a refused size it would
        // be an older one, or none.
        if (row.reachesDriver) {
            EXPECT_EQ(fake.requests().back().data_size, row.size);
        }
    }
}

// Each query function, called with outputs preset to a sentinel; `outputs` collects them.
struct Query {
    const char* name;
    // Fills `outputs` whatever the status, so that a failed call can be checked for writes too.
    std::function<kern_return_t(io_connect_t, std::vector<std::uint32_t>& outputs)> call;
};

const Query kQueries[] = {
    {"smc_key_info",
     [](io_connect_t c, std::vector<std::uint32_t>& out) {
         std::uint32_t type = 0xAAAAAAAA;
         std::uint32_t size = 0xAAAAAAAA;
         kern_return_t status = smc_key_info(c, code("TC0P"), &type, &size);
         out = {type, size};
         return status;
     }},
    {"smc_read",
     [](io_connect_t c, std::vector<std::uint32_t>& out) {
         std::uint8_t buffer[32];
         std::memset(buffer, 0xAA, sizeof buffer);
         kern_return_t status = smc_read(c, code("TC0P"), 2, buffer);
         // Every byte becomes its own 32-bit element, so an untouched one reads 0xAA here and not
         // 0xAAAAAAAA as in the other queries.
         out.assign(buffer, buffer + 32);
         return status;
     }},
    {"smc_key_count",
     [](io_connect_t c, std::vector<std::uint32_t>& out) {
         std::uint32_t count = 0xAAAAAAAA;
         kern_return_t status = smc_key_count(c, &count);
         out = {count};
         return status;
     }},
    {"smc_key_at_index",
     [](io_connect_t c, std::vector<std::uint32_t>& out) {
         std::uint32_t key = 0xAAAAAAAA;
         kern_return_t status = smc_key_at_index(c, 0, &key);
         out = {key};
         return status;
     }},
};

// Accepts both sentinel forms, the single byte from smc_read and the full word from the rest. One
// changed element is enough to make it false.
bool allSentinel(const std::vector<std::uint32_t>& outputs) {
    return std::ranges::all_of(outputs,
                               [](std::uint32_t v) { return v == 0xAA || v == 0xAAAAAAAA; });
}

TEST_F(SMCShimTests, FailuresReturnTheirStatusAndLeaveOutputsUntouched) {
    struct Row {
        const char* label;
        FakeSMC::Failure failure;
        kern_return_t status;
    };
    // A result byte is added to 0x1000, so 0x84 comes back as 0x1084, while a transport status
    // comes back unchanged.
    const Row rows[] = {
        {"driver result 0x84", {.resultByte = 0x84}, 0x1084},
        {"driver result 0x01", {.resultByte = 0x01}, 0x1001},
        {"driver result 0xFF", {.resultByte = 0xFF}, 0x10FF},
        {"transport status", {.status = kIOError}, kIOError},
    };
    for (const Row& row : rows) {
        for (const Query& query : kQueries) {
            SCOPED_TRACE(std::string(row.label) + " / " + query.name);
            // Drops the failure of the previous round first, so that only this row's is in force.
            fake.clearFailures();
            fake.inject(row.failure);
            std::vector<std::uint32_t> outputs;
            EXPECT_EQ(query.call(connection, outputs), row.status);
            EXPECT_TRUE(allSentinel(outputs));
        }
    }
    // And the same queries succeed, writing their outputs, once the failure is gone.
    fake.clearFailures();
    for (const Query& query : kQueries) {
        SCOPED_TRACE(query.name);
        std::vector<std::uint32_t> outputs;
        EXPECT_EQ(query.call(connection, outputs), 0);
        EXPECT_FALSE(allSentinel(outputs));
    }
}

TEST_F(SMCShimTests, EveryResultByteMapsInto0x1000Range) {
    // Starts at 1 because a result byte of 0 means success. The counter is an int since a
    // std::uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int result = 1; result <= 255; ++result) {
        fake.clearFailures();
        fake.inject({.resultByte = static_cast<std::uint8_t>(result)});
        std::uint8_t buffer[32];
        ASSERT_EQ(smc_read(connection, code("TC0P"), 2, buffer), 0x1000 + result) << result;
    }
}

TEST_F(SMCShimTests, KeyCountIsTheBigEndianValueOfKEY) {
    struct Row {
        std::vector<std::uint8_t> bytes;
        std::uint32_t size;
        kern_return_t status;
        std::uint32_t count;
        int roundTrips;
    };
    // Bytes 04 D2 give 4 * 256 + 210 = 1234. With six bytes reported, the first four still make
    // the count. A reported size of 40 is refused after the key info reply, hence one round trip
    // and an untouched count.
    const Row rows[] = {
        {{0x00, 0x00, 0x04, 0xD2}, 4, 0, 1234, 2},
        {{0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF}, 6, 0, 0x01020304, 2},  // reads the size reported
        {{0x00, 0x00, 0x04, 0xD2}, 40, kBadArgument, 0xAAAAAAAA, 1},  // no read past 32 bytes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        // The type is deliberately not "ui32": the bridge must not look at it.
        fake.addKey("#KEY", "flag", row.bytes, row.size);
        const int before = fake.calls();
        std::uint32_t count = 0xAAAAAAAA;
        EXPECT_EQ(smc_key_count(connection, &count), row.status);
        EXPECT_EQ(count, row.count);
        // A successful count takes two round trips, one to learn the size of "#KEY" and one to
        // read that many bytes.
        EXPECT_EQ(fake.calls() - before, row.roundTrips);
    }
}

TEST_F(SMCShimTests, KeyInfoWritesTypeFirstThenSize) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    ASSERT_EQ(smc_key_info(connection, code("WIDE"), &type, &size), 0);
    EXPECT_EQ(type, 0x6368382Au);  // "ch8*"
    EXPECT_EQ(size, 32u);
}

TEST_F(SMCShimTests, KeyAtIndexReturnsTheCodeAsStored) {
    std::uint32_t key = 0;
    ASSERT_EQ(smc_key_at_index(connection, 1, &key), 0);
    EXPECT_EQ(key, 0x464E756Du);  // "FNum", first character most significant
    // A code the driver reports is passed on bit for bit, whatever its bytes.
    fake.setReplyHook(
        [](const smc_param_block&, smc_param_block& reply) { reply.key_code = 0x80FF0001u; });
    // Index 0 would otherwise give "TC0P". The hook's code has its top bit set and contains a zero
    // byte, so sign or text handling on the way would alter it.
    ASSERT_EQ(smc_key_at_index(connection, 0, &key), 0);
    EXPECT_EQ(key, 0x80FF0001u);
}

TEST_F(SMCShimTests, ReadCopiesAll32ReplyBytesWhateverTheSize) {
    fake.setReplyHook([](const smc_param_block&, smc_param_block& reply) {
        std::iota(std::begin(reply.data_bytes), std::end(reply.data_bytes), std::uint8_t{1});
    });
    std::array<std::uint8_t, 32> buffer;
    buffer.fill(0xAA);
    // Asks for 2 bytes and still gets 32, so a caller must always pass a buffer of 32 bytes,
    // however small the key.
    ASSERT_EQ(smc_read(connection, code("TC0P"), 2, buffer.data()), 0);
    std::array<std::uint8_t, 32> expected;
    std::iota(expected.begin(), expected.end(), std::uint8_t{1});
    EXPECT_EQ(buffer, expected);
}

smc_param_block request(std::uint8_t command, std::uint32_t key, std::uint32_t size = 0,
                        std::uint32_t index = 0) {
    smc_param_block block;
    // Clears padding as well as fields, because the blocks are later compared with memcmp over
    // their full size.
    std::memset(&block, 0, sizeof block);
    block.command_byte = command;
    block.key_code = key;
    block.data_size = size;
    block.data32 = index;
    return block;
}

TEST_F(SMCShimTests, RequestsAreZeroExceptTheFieldsTheCommandSets) {
    // Replies with every field dirty: a block reused from an earlier reply would carry that
    // into the next request (counting keys sends two).
    fake.setReplyHook([](const smc_param_block&, smc_param_block& reply) {
        // Leaves the first four bytes of the reply alone and dirties the rest. The two fields set
        // afterwards keep the exchange going: a nonzero result byte would be a failure, and a size
        // of 0x5C5C5C5C would stop the key count before its second request.
        std::memset(reinterpret_cast<std::uint8_t*>(&reply) + 4, 0x5C, sizeof reply - 4);
        reply.data_size = 4;
        reply.result_byte = 0;
    });
    struct Row {
        const char* name;
        std::function<void()> call;
        std::vector<smc_param_block> expected;
    };
    const std::uint32_t keyCountCode = 0x234B4559;  // "#KEY"
    const Row rows[] = {
        {"smc_key_info",
         [&] {
             std::uint32_t type, size;
             (void)smc_key_info(connection, code("TC0P"), &type, &size);
         },
         {request(SMC_COMMAND_KEY_INFO, code("TC0P"))}},
        {"smc_read",
         [&] {
             // The size asked for, 17, differs from the key's own 32, which shows that the request
             // carries the caller's number.
             std::uint8_t buffer[32];
             (void)smc_read(connection, code("WIDE"), 17, buffer);
         },
         {request(SMC_COMMAND_READ_KEY, code("WIDE"), 17)}},
        {"smc_key_at_index",
         [&] {
             // Four different bytes in the index make a swapped byte order visible. The status is
             // ignored, as only the request is compared.
             std::uint32_t key;
             (void)smc_key_at_index(connection, 0x01020304, &key);
         },
         {request(SMC_COMMAND_KEY_AT_INDEX, 0, 0, 0x01020304)}},
        {"smc_key_count",
         [&] {
             // The second request expects size 4, the value the hook put in the first reply.
             std::uint32_t count;
             (void)smc_key_count(connection, &count);
         },
         {request(SMC_COMMAND_KEY_INFO, keyCountCode),
          request(SMC_COMMAND_READ_KEY, keyCountCode, 4)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fake keeps requests from earlier rows, so this row's begin at this position.
        const std::size_t before = fake.requests().size();
        row.call();
        const std::vector<smc_param_block> sent = fake.requests();
        // Must stop the test on a mismatch, since the loop below indexes `sent` by the expected
        // count.
        ASSERT_EQ(sent.size() - before, row.expected.size());
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(std::memcmp(&sent[before + i], &row.expected[i], sizeof(smc_param_block)), 0)
                << "request " << i;
        }
    }
}

TEST(SMCShimOpenTests, OpenReportsTheFirstFailingStep) {
    struct Row {
        const char* label;
        bool serviceMissing;
        kern_return_t openStatus;
        kern_return_t status;
    };
    const Row rows[] = {
        {"no service", true, 0, kNotFound},
        {"open refused", false, static_cast<kern_return_t>(0xE00002C5),
         static_cast<kern_return_t>(0xE00002C5)},
        {"opens", false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new fake for each row starts the lookup and connection counts at zero.
        FakeSMC fake;
        fake.setServiceMissing(row.serviceMissing);
        fake.setOpenStatus(row.openStatus);
        // A recognisable handle value, to tell whether smc_open wrote to it.
        io_connect_t connection = 0x7777;
        EXPECT_EQ(smc_open(&connection), row.status);
        EXPECT_EQ(fake.serviceLookups(), 1);
        EXPECT_EQ(fake.openConnections(), row.status == 0 ? 1 : 0);
        // The handle is checked for being untouched only when the service is missing; for a
        // refused open the test makes no demand on it.
        if (row.serviceMissing) {
            EXPECT_EQ(connection, 0x7777u);
        }
        if (row.status == 0) {
            EXPECT_NE(connection, 0x7777u);
            smc_close(connection);
            // The close has to reach the driver and bring the count of open connections from 1
            // back to 0.
            EXPECT_EQ(fake.openConnections(), 0);
        }
    }
}

}  // namespace
}  // namespace orrelin::testing
