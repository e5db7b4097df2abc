// The fixture of every test on the simulated Mac: a fresh machine for each test, every broken
// contract a failure at the moment it happens, and at the end a check that everything the
// platform handed out was given back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SMCShim/Transport/ImageFile.hpp"
#include "Simulation/SimulatedMac.hpp"

namespace orrelin::darwin_simulation {

class SimulatedMacTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        setViolationHandler([](const std::string& text) { ADD_FAILURE() << text; });
        // An image named in the environment would take the SMC's place.
        ::unsetenv("ORRELIN_SMC_IMAGE");
    }

    void TearDown() override { freshMachine(); }

    // Checks that everything handed out so far was given back, then starts the next row of a
    // table on a fresh machine.
    static void freshMachine() {
        for (const std::string& left : outstanding()) {
            ADD_FAILURE() << "leaked: " << left;
        }
        reset();
    }

    static int calls(const std::string& name) {
        const auto counts = callCounts();
        const auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }
};

// The keys of an SMC image file (the images the other tests use), as the simulated driver holds
// them.
inline std::vector<SMCKey> imageKeys(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const auto keys = smc::parseImage(text.str());
    EXPECT_TRUE(keys) << path;
    std::vector<SMCKey> driverKeys;
    for (const smc::MemoryKey& key : keys.value_or(std::vector<smc::MemoryKey>{})) {
        driverKeys.push_back(SMCKey{key.code, key.type, key.size, key.bytes});
    }
    return driverKeys;
}

}  // namespace orrelin::darwin_simulation
