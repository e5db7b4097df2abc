// Linux only: the feed's container is found through XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME.
#include "OrrelinCore/SensorFeedStore.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Support/FakeEnvironment.hpp"

namespace orrelin {
namespace {

namespace fs = std::filesystem;

// The container variables for one test, all unset at first, seen only by this test.
class ContainerEnvironment : public testing::FakeEnvironment {
public:
    ContainerEnvironment()
        : FakeEnvironment({{"XDG_RUNTIME_DIR", std::nullopt},
                           {"XDG_CACHE_HOME", std::nullopt},
                           {"HOME", std::nullopt}}) {}
};

TEST(SensorFeedStoreURLTests, FileSitsDirectlyInTheContainerOfTheGroup) {
    ContainerEnvironment environment;
    EXPECT_EQ(SensorFeedStore::url(), std::nullopt);

    environment.set("HOME", "/home/nobody-here");  // a home folder that does not exist
    EXPECT_EQ(SensorFeedStore::url(), std::nullopt);
    environment.set("HOME", "/");
    EXPECT_EQ(SensorFeedStore::url(), fs::path("/.cache/group.kelbo.orrelin/sensors.json"));

    // Computed anew on every use.
    environment.set("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(SensorFeedStore::url(), fs::path("/run/user/1000/group.kelbo.orrelin/sensors.json"));
}

}  // namespace
}  // namespace orrelin
