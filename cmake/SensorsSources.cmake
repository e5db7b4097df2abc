# The sensor helper's sources, relative to the source tree: one list per system, read through
# cmake/Sources.cmake. The service and its entry are portable; each system adds its own application
# object, bundle, login item and running-instance services. main.cpp is the executable's; the rest
# form the library that the tests and benchmarks link.
set(ORRELIN_SENSORS_PORTABLE_SOURCES
    Sources/OrrelinSensors/SensorsHelper.cpp
    Sources/OrrelinSensors/SensorsHelperMain.cpp)
# Linux: a run loop on signalfd and timer slack, compiled-in bundle settings, an XDG autostart
# entry, and a lock file for the running instance.
set(ORRELIN_SENSORS_LINUX_SOURCES
    Sources/OrrelinSensors/Linux/Application.cpp
    Sources/OrrelinSensors/Linux/Bundle.cpp
    Sources/OrrelinSensors/Linux/InstanceKeeper.cpp
    Sources/OrrelinSensors/Linux/LoginItem.cpp
    Sources/OrrelinSensors/Linux/RunningApplications.cpp)
# macOS: AppKit's application and run loop, the main bundle, the login item and the running
# applications through Foundation, AppKit and ServiceManagement.
set(ORRELIN_SENSORS_DARWIN_SOURCES
    Sources/OrrelinSensors/Darwin/ApplicationServices.mm
    Sources/OrrelinSensors/Darwin/Bundle.mm
    Sources/OrrelinSensors/Darwin/InstanceKeeper.cpp)
set(ORRELIN_SENSORS_MAIN Sources/OrrelinSensors/main.cpp)
