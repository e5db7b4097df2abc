// The fixture of every test on the simulated Mac: a fresh machine for each test, every broken
// contract a failure at the moment it happens, and at the end a check that everything the
// platform handed out was given back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace orrelin::darwin_simulation
