// The process table of Linux under a root of one's choosing (ProcessTable.cpp), for tests that
// stand a fixture machine in for /proc.
#pragma once

#include <filesystem>
#include <memory>

#include "OrrelinPlatform/ProcessTable.hpp"

namespace orrelin::platform {

// The table of <root>/proc; opens nothing until first asked.
[[nodiscard]] std::shared_ptr<ProcessTable> processTableAt(const std::filesystem::path& root);

}  // namespace orrelin::platform
