# The bridge's sources, relative to the source tree: one list per system, read through
# cmake/Sources.cmake. The C bridge and the transports every system has (the simulated SMC of a key
# image, the connection table) are portable; each system adds its own driver transports and their
# selection.
set(ORRELIN_SMCSHIM_PORTABLE_SOURCES
    Sources/SMCShim/SMCShim.c
    Sources/SMCShim/Transport/ConnectionTable.cpp
    Sources/SMCShim/Transport/ImageFile.cpp
    Sources/SMCShim/Transport/KeyStoreTransport.cpp
    Sources/SMCShim/Transport/MemoryKeyStore.cpp)
# Linux: the applesmc driver's sysfs files and the hwmon sensors presented as SMC keys.
set(ORRELIN_SMCSHIM_LINUX_SOURCES
    Sources/SMCShim/Transport/Linux/AppleSMCKeyStore.cpp
    Sources/SMCShim/Transport/Linux/CombinedKeyStore.cpp
    Sources/SMCShim/Transport/Linux/HwmonKeyStore.cpp
    Sources/SMCShim/Transport/Linux/Selection.cpp
    Sources/SMCShim/Transport/Linux/SysfsKeyStore.cpp)
# macOS: the AppleSMC user client through IOKit.
set(ORRELIN_SMCSHIM_DARWIN_SOURCES
    Sources/SMCShim/Transport/Darwin/AppleSMCUserClient.cpp
    Sources/SMCShim/Transport/Darwin/Selection.cpp)
