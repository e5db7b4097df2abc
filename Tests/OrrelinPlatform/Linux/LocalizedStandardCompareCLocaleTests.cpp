// The order of names in lists when the process has no locale, as a service started without
// a session's environment has: ICU would then collate as POSIX does, every capital before every
// small letter, which no file manager shows; the comparison must still ignore case.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "OrrelinPlatform/MountedVolumes.hpp"

namespace orrelin::platform {
namespace {

TEST(LocalizedStandardCompareCLocaleTests, IgnoresCaseAndCountsDigitsWithoutALocale) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) {
        ::unsetenv(variable);
    }
    ::setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(localizedStandardCompare("archive", "Backup") < 0);
    EXPECT_TRUE(localizedStandardCompare("Backup", "archive") > 0);
    EXPECT_TRUE(localizedStandardCompare("DATA", "data") == 0);
    EXPECT_TRUE(localizedStandardCompare("Disk 2", "Disk 10") < 0);
}

}  // namespace
}  // namespace orrelin::platform
