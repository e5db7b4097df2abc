// The keys a watch answers, over every byte the keyboard can send.
#include "OrrelinMonitor/KeyBindings.hpp"

#include <gtest/gtest.h>

namespace orrelin::monitor {
namespace {

TEST(KeyBindingsTests, AnswersOnlyTheKeysItNames) {
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        SCOPED_TRACE(value);
        const KeyRequest expected = byte == 'q' || byte == 'Q' ? KeyRequest::quit
                                    : byte == 'h' || byte == 'H' || byte == '?'
                                        ? KeyRequest::keys
                                        : KeyRequest::none;
        EXPECT_EQ(keyRequest(byte), expected);
    }
}

}  // namespace
}  // namespace orrelin::monitor
