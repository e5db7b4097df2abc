// The monitor's process entry point.
#include <string>
#include <vector>

#include "OrrelinMonitor/MonitorMain.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    return orrelin::monitor::main(arguments);
}
