# The sources of the platform module, relative to the source tree: one list for
# CMakeLists.txt and cmake/DarwinSources.cmake (and so the macOS syntax check). The POSIX
# foundation and the portable part of the seams are compiled on every system; each system adds
# the implementations in its own folder, and CMake alone chooses which.
set(ORRELIN_PLATFORM_POSIX_SOURCES
    Sources/OrrelinPlatform/Posix/AtomicReplace.cpp
    Sources/OrrelinPlatform/Posix/Directory.cpp
    Sources/OrrelinPlatform/Posix/Environment.cpp
    Sources/OrrelinPlatform/Posix/FileDescriptor.cpp
    Sources/OrrelinPlatform/Posix/FolderTrust.cpp
    Sources/OrrelinPlatform/Posix/KernelFile.cpp
    Sources/OrrelinPlatform/Posix/RegularFile.cpp
    Sources/OrrelinPlatform/Posix/StandardError.cpp
    Sources/OrrelinPlatform/Posix/UserRuntimeDirectory.cpp
    Sources/OrrelinPlatform/Posix/Utf8.cpp)
# What the seams share on every system: the power-source description's lookups.
set(ORRELIN_PLATFORM_PORTABLE_SOURCES
    Sources/OrrelinPlatform/PowerSources.cpp)
# Linux: the translators from /proc, /sys, netlink and the mount table, and ICU's collation and
# character widths.
set(ORRELIN_PLATFORM_LINUX_SOURCES
    Sources/OrrelinPlatform/Linux/AppGroupContainer.cpp
    Sources/OrrelinPlatform/Linux/Clock.cpp
    Sources/OrrelinPlatform/Linux/DisplayWidth.cpp
    Sources/OrrelinPlatform/Linux/ExecutablePath.cpp
    Sources/OrrelinPlatform/Linux/FileTimes.cpp
    Sources/OrrelinPlatform/Linux/HostStatistics.cpp
    Sources/OrrelinPlatform/Linux/KernelValues.cpp
    Sources/OrrelinPlatform/Linux/LocalizedStandardCompare.cpp
    Sources/OrrelinPlatform/Linux/MachineFiles.cpp
    Sources/OrrelinPlatform/Linux/MountTable.cpp
    Sources/OrrelinPlatform/Linux/MountedVolumes.cpp
    Sources/OrrelinPlatform/Linux/NetlinkLinks.cpp
    Sources/OrrelinPlatform/Linux/PowerSupply.cpp
    Sources/OrrelinPlatform/Linux/ProcDiskstats.cpp
    Sources/OrrelinPlatform/Linux/ProcMeminfo.cpp
    Sources/OrrelinPlatform/Linux/ProcStat.cpp
    Sources/OrrelinPlatform/Linux/ProcessInfo.cpp
    Sources/OrrelinPlatform/Linux/SystemRoot.cpp)
# macOS: the Mach, sysctl, IOKit, Core Foundation, Security and Foundation calls. The one
# Objective-C++ file is Foundation's (with the character widths, from the C library's UTF-8
# locale, whose per-locale call the simulated Mac's C library lacks); the simulated Mac on Linux
# runs every other one.
set(ORRELIN_PLATFORM_DARWIN_SOURCES
    Sources/OrrelinPlatform/Darwin/AppGroupContainer.cpp
    Sources/OrrelinPlatform/Darwin/BlockStorage.cpp
    Sources/OrrelinPlatform/Darwin/CFSupport.cpp
    Sources/OrrelinPlatform/Darwin/ExecutablePath.cpp
    Sources/OrrelinPlatform/Darwin/FileTimes.cpp
    Sources/OrrelinPlatform/Darwin/FoundationServices.mm
    Sources/OrrelinPlatform/Darwin/FoundationValues.cpp
    Sources/OrrelinPlatform/Darwin/HostStatistics.cpp
    Sources/OrrelinPlatform/Darwin/InterfaceAddresses.cpp
    Sources/OrrelinPlatform/Darwin/KernelValues.cpp
    Sources/OrrelinPlatform/Darwin/LoadAverages.cpp
    Sources/OrrelinPlatform/Darwin/MachConversions.cpp
    Sources/OrrelinPlatform/Darwin/PowerSources.cpp)
