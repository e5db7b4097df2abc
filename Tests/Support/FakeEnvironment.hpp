// A made-up environment for one test: while it lives, every read through
// platform::environmentValue sees the variables set or unset here, and the process environment
// for the rest; the process environment itself, which other tests, threads and child processes
// share, is never touched. A forked copy of the test program sees the same.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinPlatform/Posix/Environment.hpp"

namespace orrelin::testing {

class FakeEnvironment {
public:
    using Variables = std::map<std::string, std::optional<std::string>, std::less<>>;

    // `variables`: each set to its value, or unset when absent.
    explicit FakeEnvironment(Variables variables = {})
        : variables_(std::move(variables)),
          scope_([this](std::string_view name) -> std::optional<std::string> {
              const auto found = variables_.find(name);
              return found != variables_.end() ? found->second
                                               : platform::processEnvironmentValue(name);
          }) {}
    FakeEnvironment(const FakeEnvironment&) = delete;
    FakeEnvironment& operator=(const FakeEnvironment&) = delete;

    void set(std::string_view name, std::string_view value) {
        variables_.insert_or_assign(std::string(name), std::string(value));
    }
    void unset(std::string_view name) {
        variables_.insert_or_assign(std::string(name), std::nullopt);
    }

private:
    Variables variables_;
    platform::ScopedEnvironment scope_;
};

}  // namespace orrelin::testing
