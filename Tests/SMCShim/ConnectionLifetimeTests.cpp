// A connection closed while the process ends: the sensor helper's service has static storage,
// so its SMC connections are closed by a destructor that runs at exit, after every
// function-local static that was made during the run (the first connection is opened then).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "SMCShim/SMCShim.h"
#include "Support/FakeSMC.hpp"

namespace orrelin::testing {
namespace {

// Exit statuses the child reports from its last destructor.
constexpr int closedCleanly = 0;
constexpr int connectionLost = 3;

// Made before main, so destroyed after anything made later. Ends the process itself with the
// outcome of the close, since nothing after it could report one.
struct ClosesAtExit {
    io_connect_t connection = 0;
    ~ClosesAtExit() {
        if (connection != 0) {
            _exit(smc_close(connection) == 0 ? closedCleanly : connectionLost);
        }
    }
};
ClosesAtExit closesAtExit;

TEST(ConnectionLifetimeDeathTest, AConnectionOpenedDuringTheRunClosesFromAStaticDestructor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FakeSMC fake;
            fake.addKey("TC0P", "sp78", {0x2F, 0x80});
            if (smc_open(&closesAtExit.connection) != 0) {
                std::_Exit(1);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(closedCleanly), "");
}

}  // namespace
}  // namespace orrelin::testing
