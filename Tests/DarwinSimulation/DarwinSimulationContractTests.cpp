// The simulated Mac's own checks: each misuse of a platform call that macOS punishes (an
// over-release, a use after release, a wrong size, selector or object) is reported when it
// happens, and everything not given back is reported at the end. Calls the platform directly,
// as the Darwin layer does.
#include <IOKit/IOKitLib.h>
#include <IOKit/ps/IOPowerSources.h>
#include <ifaddrs.h>
#include <mach/mach.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Simulation/SimulatedMac.hpp"

namespace orrelin::darwin_simulation {
namespace {

class DarwinSimulationContractTests : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        setViolationHandler([this](const std::string& text) { violations.push_back(text); });
    }
    void TearDown() override {
        setViolationHandler({});
        reset();
    }

    std::vector<std::string> violations;
};

// Opens a connection to the simulated SMC.
io_connect_t openSMC() {
    const io_service_t service =
        IOServiceGetMatchingService(kIOMainPortDefault, IOServiceMatching("AppleSMC"));
    io_connect_t connection = 0;
    EXPECT_EQ(IOServiceOpen(service, mach_task_self(), 0, &connection), 0);
    IOObjectRelease(service);
    return connection;
}

TEST_F(DarwinSimulationContractTests, EachMisuseIsReportedWhenItHappens) {
    struct Row {
        const char* label;
        std::function<void()> misuse;
        const char* reported;  // a part of the report
    };
    const Row rows[] = {
        {"a second release",
         [] {
             CFStringRef text = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
             CFRelease(text);
             CFRelease(text);
         },
         "already released"},
        {"a release of NULL", [] { CFRelease(nullptr); }, "NULL"},
        {"a use after the last release",
         [] {
             CFStringRef text = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
             CFRelease(text);
             (void)CFStringGetLength(text);
         },
         "already released"},
        {"a release of the matching dictionary the lookup consumed",
         [] {
             CFMutableDictionaryRef matching = IOServiceMatching("AppleSMC");
             IOObjectRelease(IOServiceGetMatchingService(kIOMainPortDefault, matching));
             CFRelease(matching);
         },
         "already released"},
        {"structure method 3",
         [] {
             const io_connect_t connection = openSMC();
             unsigned char in[80] = {}, out[80] = {};
             in[42] = 9;
             std::size_t outSize = sizeof out;
             EXPECT_NE(IOConnectCallStructMethod(connection, 3, in, 80, out, &outSize), 0);
             IOServiceClose(connection);
         },
         "structure method 2"},
        {"a 79-byte request",
         [] {
             const io_connect_t connection = openSMC();
             unsigned char in[80] = {}, out[80] = {};
             std::size_t outSize = sizeof out;
             EXPECT_NE(IOConnectCallStructMethod(connection, 2, in, 79, out, &outSize), 0);
             IOServiceClose(connection);
         },
         "not 80"},
        {"a request with driver_info set",
         [] {
             const io_connect_t connection = openSMC();
             unsigned char in[80] = {}, out[80] = {};
             in[42] = 9;
             in[10] = 1;
             std::size_t outSize = sizeof out;
             (void)IOConnectCallStructMethod(connection, 2, in, 80, out, &outSize);
             IOServiceClose(connection);
         },
         "driver_info"},
        {"a connection released instead of closed",
         [] {
             const io_connect_t connection = openSMC();
             IOObjectRelease(connection);
             IOServiceClose(connection);
         },
         "IOServiceClose"},
        {"a user client of type 1",
         [] {
             const io_service_t service =
                 IOServiceGetMatchingService(kIOMainPortDefault, IOServiceMatching("AppleSMC"));
             io_connect_t connection = 0;
             (void)IOServiceOpen(service, mach_task_self(), 1, &connection);
             IOObjectRelease(service);
         },
         "type 0"},
        {"a processor array given back without the element size",
         [] {
             const host_t host = mach_host_self();
             natural_t processors = 0;
             processor_info_array_t info = nullptr;
             mach_msg_type_number_t count = 0;
             ASSERT_EQ(
                 host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &processors, &info, &count), 0);
             vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(info), count);
             vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(info),
                           count * sizeof(integer_t));
             mach_port_deallocate(mach_task_self(), host);
         },
         "bytes given back for a region of 32"},
        {"a host port reference given back twice",
         [] {
             const host_t host = mach_host_self();
             mach_port_deallocate(mach_task_self(), host);
             mach_port_deallocate(mach_task_self(), host);
         },
         "more references"},
        {"an interface list freed twice",
         [] {
             ifaddrs* list = nullptr;
             ASSERT_EQ(getifaddrs(&list), 0);
             freeifaddrs(list);
             freeifaddrs(list);
         },
         "freed twice"},
        {"a description asked with another snapshot's source",
         [] {
             CFTypeRef first = IOPSCopyPowerSourcesInfo();
             CFTypeRef second = IOPSCopyPowerSourcesInfo();
             CFArrayRef list = IOPSCopyPowerSourcesList(first);
             (void)IOPSGetPowerSourceDescription(second, CFArrayGetValueAtIndex(list, 0));
             CFRelease(list);
             CFRelease(first);
             CFRelease(second);
         },
         "not a source of this snapshot"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        violations.clear();
        machine().host.processors = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        machine().network.interfaces = {{"en0", 0x41, std::pair{1u, 2u}}};
        machine().power.sources = {Description{{"Type", std::string("InternalBattery")}}};
        row.misuse();
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_NE(violations.front().find(row.reported), std::string::npos) << violations.front();
    }
}

TEST_F(DarwinSimulationContractTests, WhatIsNotGivenBackIsOutstanding) {
    struct Row {
        const char* label;
        std::function<void()> leak;
        const char* reported;
    };
    const Row rows[] = {
        {"an extra retain of the power-source snapshot",
         [] {
             CFTypeRef info = IOPSCopyPowerSourcesInfo();
             CFRetain(info);
             CFRelease(info);
         },
         "IOPSCopyPowerSourcesInfo with 1 reference(s) left"},
        {"a service never released",
         [] {
             (void)IOServiceGetMatchingService(kIOMainPortDefault, IOServiceMatching("AppleSMC"));
         },
         "service never released"},
        {"a connection never closed", [] { (void)openSMC(); }, "connection never closed"},
        {"a host port reference kept", [] { (void)mach_host_self(); }, "host port"},
        {"an interface list kept",
         [] {
             ifaddrs* list = nullptr;
             ASSERT_EQ(getifaddrs(&list), 0);
         },
         "interface address list"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        violations.clear();
        machine().network.interfaces = {{"en0", 0x41, std::pair{1u, 2u}}};
        row.leak();
        EXPECT_TRUE(violations.empty());
        const std::vector<std::string> left = outstanding();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_NE(left.front().find(row.reported), std::string::npos) << left.front();
    }
    reset();
    EXPECT_TRUE(outstanding().empty());
}

}  // namespace
}  // namespace orrelin::darwin_simulation
