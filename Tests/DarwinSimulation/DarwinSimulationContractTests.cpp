// The simulated Mac's own checks: each misuse of a platform call that macOS punishes (an
// over-release, a use after release, a wrong size, selector or object) is reported when it
// happens, and everything not given back is reported at the end. Calls the platform directly,
// as the Darwin layer does.
#include <IOKit/IOKitLib.h>
#include <IOKit/ps/IOPowerSources.h>
#include <Security/Security.h>
#include <ifaddrs.h>
#include <mach/mach.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Simulation/SimulatedMac.hpp"

namespace orrelin::darwin_simulation {
namespace {

// Runs each test on a freshly reset simulated Mac and gathers the reports of misuse as text, so
// that a test can expect a report as easily as it can expect none.
class DarwinSimulationContractTests : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        // The handler captures this fixture by pointer, so it must not stay installed longer than
        // the fixture lives. The loops below call reset() again without reinstalling it and still
        // expect reports, so reset() has to leave the handler in place.
        setViolationHandler([this](const std::string& text) { violations.push_back(text); });
    }
    void TearDown() override {
        // Removed first, so that nothing reported from here on reaches a fixture about to be
        // destroyed.
        setViolationHandler({});
        reset();
    }

    // Reports in the order they came in. Tests with a table clear it for each row, so a count
    // refers to one row.
    std::vector<std::string> violations;
};

// Opens a connection to the simulated SMC.
io_connect_t openSMC() {
    // The lookup consumes the matching dictionary, so only the service is left to release here.
    // The caller owns the returned connection and gives it back with IOServiceClose, not
    // IOObjectRelease.
    const io_service_t service =
        IOServiceGetMatchingService(kIOMainPortDefault, IOServiceMatching("AppleSMC"));
    io_connect_t connection = 0;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_EQ(IOServiceOpen(service, mach_task_self(), 0, &connection), 0);
    // The open connection does not need the service any longer. Keeping the service would add a
    // second entry to outstanding() in the leak test, which expects the connection alone.
    IOObjectRelease(service);
    return connection;
}

// Every row makes one mistake and must yield exactly one report, so the other calls in its lambda
// have to be correct, including those that clean up after the mistake. A new row has to keep to
// this or the count check fails.
TEST_F(DarwinSimulationContractTests, EachMisuseIsReportedWhenItHappens) {
    struct Row {
        const char* label;
        std::function<void()> misuse;
        const char* reported;  // a part of the report
    };
    // An ASSERT inside one of these lambdas leaves the lambda, not the test. The loop then goes on
    // to the check of the report count.
    const Row rows[] = {
        {"a second release",
         [] {
             CFStringRef text = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
             CFRelease(text);
             // Creation gave one reference and the line above gave it back, so this is the release
             // that gets reported.
             CFRelease(text);
         },
         "already released"},
        {"a release of NULL", [] { CFRelease(nullptr); }, "NULL"},
        {"a use after the last release",
         [] {
             CFStringRef text = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
             // Drops the string's one reference, so the length call below works on a released
             // object.
             CFRelease(text);
             (void)CFStringGetLength(text);
         },
         "already released"},
        {"a release of the matching dictionary the lookup consumed",
         [] {
             CFMutableDictionaryRef matching = IOServiceMatching("AppleSMC");
             // The lookup takes over the reference to the dictionary, which leaves none for the
             // CFRelease below. The service it returns is released at once, so that it adds no
             // mistake of its own.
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
             // Both sizes are the expected 80 bytes, so the selector, 3 instead of 2, is what gets
             // reported. The call must also fail, not merely report.
             EXPECT_NE(IOConnectCallStructMethod(connection, 3, in, 80, out, &outSize), 0);
             IOServiceClose(connection);
         },
         "structure method 2"},
        {"a 79-byte request",
         [] {
             const io_connect_t connection = openSMC();
             unsigned char in[80] = {}, out[80] = {};
             std::size_t outSize = sizeof out;
             // The selector and the output size are right here. The buffer really has 80 bytes,
             // and just the size passed is one short.
             EXPECT_NE(IOConnectCallStructMethod(connection, 2, in, 79, out, &outSize), 0);
             IOServiceClose(connection);
         },
         "not 80"},
        {"a request with driver_info set",
         [] {
             const io_connect_t connection = openSMC();
             unsigned char in[80] = {}, out[80] = {};
             in[42] = 9;
             // This byte lies in the driver_info part of the request. Selector and sizes are
             // correct, so it alone causes the report.
             in[10] = 1;
             std::size_t outSize = sizeof out;
             (void)IOConnectCallStructMethod(connection, 2, in, 80, out, &outSize);
             IOServiceClose(connection);
         },
         "driver_info"},
        {"a connection released instead of closed",
         [] {
             const io_connect_t connection = openSMC();
             // The wrong way to give back a connection. The proper close that follows must add no
             // second report.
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
             // The count is in integers, while vm_deallocate wants bytes. Two processors with four
             // load counters each make 8 integers, so this gives back 8 bytes of a region of 4 * 8
             // = 32. The correct call below must then pass without a report, so the refused one
             // has to leave the region allocated.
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
             // mach_host_self gave one reference and the line above returned it, so this one has
             // nothing left to give back.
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
             // The list belongs to the first snapshot, and its source is then looked up in the
             // second. The source and the description come from Get calls and are borrowed, so
             // just the list and the two snapshots are released.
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
        // Each row starts on a new machine, so nothing changed or left over by one row can affect
        // the next. The reports are cleared after the reset, which keeps anything reported before
        // the misuse out of the count.
        reset();
        violations.clear();
        // Gives the rows something to work on: two processors for the 32-byte region, an interface
        // for the list that is freed twice, and a power source so that index 0 exists.
        machine().host.processors = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        machine().network.interfaces = {{"en0", 0x41, std::pair{1u, 2u}}};
        machine().power.sources = {Description{{"Type", std::string("InternalBattery")}}};
        row.misuse();
        // ASSERT, because front() below needs an element. A failure here ends the whole test, so
        // later rows do not run.
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_NE(violations.front().find(row.reported), std::string::npos) << violations.front();
    }
}

// A leak is not a misuse at the moment it happens, so each row must stay silent in the violations
// and show up as one entry in outstanding().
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
             // The copy starts at one reference, this makes two and the release below leaves one,
             // which is the number in the expected report.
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
        // Also discards what the previous row leaked. Without it the second row would find two
        // entries instead of one.
        reset();
        violations.clear();
        machine().network.interfaces = {{"en0", 0x41, std::pair{1u, 2u}}};
        row.leak();
        EXPECT_TRUE(violations.empty());
        const std::vector<std::string> left = outstanding();
        // Exactly one entry also shows that the helper calls in the row kept nothing else, such as
        // the service in openSMC.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_NE(left.front().find(row.reported), std::string::npos) << left.front();
    }
    // Discards the last row's leak and shows that a reset machine has nothing outstanding.
    reset();
    EXPECT_TRUE(outstanding().empty());
}

// Each code-signing call accepts only its own flags and refuses any other with
// errSecCSInvalidFlags (-67070), handing out nothing.
TEST_F(DarwinSimulationContractTests, TheCodeSigningCallsRefuseFlagsTheyDoNotAccept) {
    // Names the call that receives the row's flags. The calls before it in the chain get the
    // default flags, so a refusal can come from that call alone.
    enum class Call { copySelf, copyStaticCode, copySigningInformation };
    struct Row {
        const char* label;
        Call call;
        SecCSFlags flags;
        OSStatus status;
    };
    constexpr OSStatus refused = -67070;
    // The same bits are judged differently by each call: 1 is refused by SecCodeCopySelf but
    // accepted by SecCodeCopyStaticCode, and 6 is accepted by SecCodeCopySigningInformation alone.
    // 0x7F sets bits 0 to 6, and 0x80 is the first bit beyond them.
    const Row rows[] = {
        {"SecCodeCopySelf, default flags", Call::copySelf, 0, 0},
        {"SecCodeCopySelf, signing and requirement information", Call::copySelf, 6, refused},
        {"SecCodeCopySelf, all architectures", Call::copySelf, 1, refused},
        {"SecCodeCopySelf, consider expiration", Call::copySelf, 1U << 31, refused},
        {"SecCodeCopyStaticCode, default flags", Call::copyStaticCode, 0, 0},
        {"SecCodeCopyStaticCode, all architectures", Call::copyStaticCode, 1, 0},
        {"SecCodeCopyStaticCode, signing and requirement information", Call::copyStaticCode, 6,
         refused},
        {"SecCodeCopySigningInformation, signing and requirement information",
         Call::copySigningInformation, 6, 0},
        {"SecCodeCopySigningInformation, default flags", Call::copySigningInformation, 0, 0},
        {"SecCodeCopySigningInformation, every information flag", Call::copySigningInformation,
         0x7F, 0},
        {"SecCodeCopySigningInformation, a flag past the information ones",
         Call::copySigningInformation, 0x80, refused},
        {"SecCodeCopySigningInformation, quick check", Call::copySigningInformation, 1 << 26,
         refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        violations.clear();
        machine().signature.groups = std::vector<Value>{std::string("group.kelbo.orrelin")};
        // All three start as null, so a non-null pointer afterwards means the call handed
        // something out, and the cleanup can tell what it owns.
        SecCodeRef code = nullptr;
        SecStaticCodeRef staticCode = nullptr;
        CFDictionaryRef information = nullptr;
        OSStatus status = 0;
        switch (row.call) {
            case Call::copySelf:
                status = SecCodeCopySelf(row.flags, &code);
                break;
            case Call::copyStaticCode:
                // A step that must succeed before the call under test can run at all, hence
                // ASSERT.
                ASSERT_EQ(SecCodeCopySelf(kSecCSDefaultFlags, &code), 0);
                status = SecCodeCopyStaticCode(code, row.flags, &staticCode);
                break;
            case Call::copySigningInformation:
                ASSERT_EQ(SecCodeCopySelf(kSecCSDefaultFlags, &code), 0);
                ASSERT_EQ(SecCodeCopyStaticCode(code, kSecCSDefaultFlags, &staticCode), 0);
                status = SecCodeCopySigningInformation(staticCode, row.flags, &information);
                break;
        }
        EXPECT_EQ(status, row.status);
        // A refused call hands out nothing; an accepted one hands out what it was asked for.
        const bool accepted = row.status == 0;
        switch (row.call) {
            case Call::copySelf:
                EXPECT_EQ(code != nullptr, accepted);
                break;
            case Call::copyStaticCode:
                EXPECT_EQ(staticCode != nullptr, accepted);
                break;
            case Call::copySigningInformation:
                EXPECT_EQ(information != nullptr, accepted);
                break;
        }
        for (CFTypeRef owned : {static_cast<CFTypeRef>(information),
                                static_cast<CFTypeRef>(staticCode), static_cast<CFTypeRef>(code)}) {
            // Releasing NULL is itself a reported misuse, and the objects a row did not obtain are
            // still null here.
            if (owned != nullptr) {
                CFRelease(owned);
            }
        }
        // A refused flag is an ordinary error status, not a misuse, so nothing may be reported for
        // it.
        EXPECT_TRUE(violations.empty());
        EXPECT_TRUE(outstanding().empty());
    }
}

// The bytes of a string as Core Foundation hands them out: directly only for a string it
// stores in 8-bit form, converted into the caller's buffer only in an encoding that carries
// every character and only when the buffer holds every byte and the NUL.
TEST_F(DarwinSimulationContractTests, StringsAreHandedOutAsCoreFoundationDoes) {
    struct Row {
        const char* label;
        std::string text;
        StringStorage storage;
        bool direct;                  // CFStringGetCStringPtr gives the bytes, for UTF-8
        CFIndex length;               // in UTF-16 units
        std::optional<CFIndex> utf8;  // bytes in UTF-8 without the NUL; absent: not convertible
        bool ascii;                   // converts to ASCII
    };
    // Compact storage alone does not give direct bytes: the rows with characters beyond ASCII ask
    // for it too and still expect no pointer. Length and byte count also differ, as U+1F50B takes
    // two UTF-16 units but four bytes in UTF-8.
    const Row rows[] = {
        {"ASCII, stored compact", "Battery Power", StringStorage::compact, true, 13, 13, true},
        {"ASCII, stored in UTF-16", "Battery Power", StringStorage::utf16, false, 13, 13, true},
        {"empty, stored compact", "", StringStorage::compact, true, 0, 0, true},
        {"empty, stored in UTF-16", "", StringStorage::utf16, false, 0, 0, true},
        {"a 2-byte character (U+00E9)", "Caf\xC3\xA9", StringStorage::compact, false, 4, 5, false},
        {"a 3-byte character (U+20AC)", "\xE2\x82\xAC", StringStorage::compact, false, 1, 3, false},
        {"a 4-byte character (U+1F50B), two units", "\xF0\x9F\x94\x8B", StringStorage::compact,
         false, 2, 4, false},
        {"a lone surrogate (U+D800)", "a\xED\xA0\x80", StringStorage::compact, false, 2,
         std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        violations.clear();
        machine().strings = row.storage;
        // A description's value is a string the simulation makes as the machine stores them.
        machine().power.sources = {Description{{"Name", row.text}}};
        CFTypeRef info = IOPSCopyPowerSourcesInfo();
        CFArrayRef list = IOPSCopyPowerSourcesList(info);
        const CFDictionaryRef description =
            IOPSGetPowerSourceDescription(info, CFArrayGetValueAtIndex(list, 0));
        // Borrowed from the description, which belongs to the snapshot, so it is not released and
        // must not be used after the snapshot is released below.
        const auto text =
            static_cast<CFStringRef>(CFDictionaryGetValue(description, CFSTR("Name")));
        ASSERT_NE(text, nullptr);

        // Null is a normal answer here, not an error. Code that wants the bytes then has to copy
        // them with CFStringGetCString.
        const char* direct = CFStringGetCStringPtr(text, kCFStringEncodingUTF8);
        EXPECT_EQ(direct != nullptr, row.direct);
        if (direct != nullptr) {
            EXPECT_EQ(std::string(direct), row.text);
        }
        EXPECT_EQ(CFStringGetLength(text), row.length);
        // An upper bound worked out from the length alone, without the NUL: 13 units give 39 bytes
        // in UTF-8 although the ASCII text needs 13, and the two units of U+1F50B give 6 although
        // it needs 4.
        EXPECT_EQ(CFStringGetMaximumSizeForEncoding(row.length, kCFStringEncodingUTF8),
                  row.length * 3);
        EXPECT_EQ(CFStringGetMaximumSizeForEncoding(row.length, kCFStringEncodingASCII),
                  row.length);

        // Large enough for the longest row, 13 bytes and the NUL, so a failed copy into the full
        // buffer means the text cannot be converted, not that space ran out.
        char buffer[32];
        const bool copied = CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
        EXPECT_EQ(copied, row.utf8.has_value());
        if (row.utf8) {
            EXPECT_EQ(std::string(buffer), row.text);
            // Exactly the bytes and the NUL fit; one byte fewer does not.
            EXPECT_TRUE(CFStringGetCString(text, buffer, *row.utf8 + 1, kCFStringEncodingUTF8));
            // "Battery Power" needs 14 bytes with its NUL, so a size of 13 is refused rather than
            // cut short. For the empty string the sizes tried are 1 and 0.
            EXPECT_FALSE(CFStringGetCString(text, buffer, *row.utf8, kCFStringEncodingUTF8));
        }
        // One character outside ASCII makes the whole conversion fail; no substitute is put in its
        // place.
        EXPECT_EQ(CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingASCII),
                  row.ascii);

        CFRelease(list);
        CFRelease(info);
        EXPECT_TRUE(violations.empty());
        EXPECT_TRUE(outstanding().empty());
    }
}

// CFSTR strings are constants that the test does not own, so nothing is released. Their form
// follows from their characters, and machine().strings is not set here.
TEST_F(DarwinSimulationContractTests, ConstantStringsOfASCIIGiveTheirBytesDirectly) {
    struct Row {
        const char* label;
        CFStringRef text;
        const char* direct;
    };
    const Row rows[] = {
        {"ASCII", CFSTR("Time to Empty"), "Time to Empty"},
        {"beyond ASCII: stored in UTF-16", CFSTR("Caf\xC3\xA9"), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const char* direct = CFStringGetCStringPtr(row.text, kCFStringEncodingUTF8);
        // Compares whether there is a pointer at all, so the row that expects none is checked too.
        // The contents are compared only when both pointers exist.
        EXPECT_EQ(direct == nullptr, row.direct == nullptr);
        if (direct != nullptr && row.direct != nullptr) {
            EXPECT_STREQ(direct, row.direct);
        }
    }
}

}  // namespace
}  // namespace orrelin::darwin_simulation
