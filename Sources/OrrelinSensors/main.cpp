// The sensor helper's process entry point.
#include <string>
#include <vector>

#include "OrrelinSensors/SensorsHelperMain.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    orrelin::SensorsHelperMain::main(arguments);
    return 0;
}
