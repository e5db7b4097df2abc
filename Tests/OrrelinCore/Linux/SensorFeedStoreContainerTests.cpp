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

namespace orrelin {
namespace {

namespace fs = std::filesystem;

// Sets the container variables for one test and restores them afterwards.
class ContainerEnvironment {
public:
    ContainerEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~ContainerEnvironment() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) {
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }

private:
    static constexpr const char* kNames[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
};

TEST(SensorFeedStoreURLTests, FileSitsDirectlyInTheContainerOfTheGroup) {
    const ContainerEnvironment environment;
    EXPECT_EQ(SensorFeedStore::url(), std::nullopt);

    ::setenv("HOME", "/home/ada", 1);
    EXPECT_EQ(SensorFeedStore::url(),
              fs::path("/home/ada/.cache/group.kelbo.orrelin/sensors.json"));

    // Computed anew on every use.
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(SensorFeedStore::url(), fs::path("/run/user/1000/group.kelbo.orrelin/sensors.json"));
}

}  // namespace
}  // namespace orrelin
