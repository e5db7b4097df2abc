# The sources of the platform module, relative to the source tree: one list per system for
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
set(ORRELIN_PLATFORM_PORTABLE_SOURCES ${ORRELIN_PLATFORM_POSIX_SOURCES}
    Sources/OrrelinPlatform/PowerSources.cpp)

# The seams, by system: each seam (Sources/OrrelinPlatform/<Seam>.hpp) has one room per system,
# Linux/<Seam> and Darwin/<Seam>, with the file type given here (.mm where Foundation answers);
# that file holds the seam's machine<Seam>() and its adapter.
set(orrelin_platform_seams
    # Seam                      Linux   Darwin
    AppGroupContainer           .cpp    .cpp
    BlockStorage                .cpp    .cpp
    Clock                       .cpp    .mm
    DisplayWidth                .cpp    .cpp
    ExecutablePath              .cpp    .cpp
    FileTimes                   .cpp    .cpp
    HostStatistics              .cpp    .cpp
    InterfaceAddresses          .cpp    .cpp
    KernelValues                .cpp    .cpp
    LoadAverages                .cpp    .cpp
    LocalizedStandardCompare    .cpp    .mm
    MountedVolumes              .cpp    .mm
    PipeRoom                    .cpp    .cpp
    PowerSources                .cpp    .cpp
    PressureStall               .cpp    .cpp
    ProcessInfo                 .cpp    .mm
    ProcessTable                .cpp    .cpp)

# What the rooms of one system share. Linux: one parser per kernel file (or netlink message),
# the machine files of /proc and /sys, and the root they are read under.
set(ORRELIN_PLATFORM_LINUX_SOURCES
    Sources/OrrelinPlatform/Linux/MachineFiles.cpp
    Sources/OrrelinPlatform/Linux/MountTable.cpp
    Sources/OrrelinPlatform/Linux/NetlinkLinks.cpp
    Sources/OrrelinPlatform/Linux/PowerSupply.cpp
    Sources/OrrelinPlatform/Linux/ProcDiskstats.cpp
    Sources/OrrelinPlatform/Linux/ProcLoadavg.cpp
    Sources/OrrelinPlatform/Linux/ProcPressure.cpp
    Sources/OrrelinPlatform/Linux/ProcMeminfo.cpp
    Sources/OrrelinPlatform/Linux/ProcPidStat.cpp
    Sources/OrrelinPlatform/Linux/ProcStat.cpp
    Sources/OrrelinPlatform/Linux/SystemRoot.cpp)
# macOS: Core Foundation's and the Mach records' conversions, the decisions on Foundation's
# answers (plain C++, which the simulated Mac on Linux runs), and the group container's
# Foundation call behind AppGroupContainer.cpp.
set(ORRELIN_PLATFORM_DARWIN_SOURCES
    Sources/OrrelinPlatform/Darwin/CFSupport.cpp
    Sources/OrrelinPlatform/Darwin/FoundationServices.mm
    Sources/OrrelinPlatform/Darwin/FoundationValues.cpp
    Sources/OrrelinPlatform/Darwin/MachConversions.cpp)

# Each system's list gains its rooms of the table.
set(orrelin_platform_seam_rows ${orrelin_platform_seams})
while(orrelin_platform_seam_rows)
    list(POP_FRONT orrelin_platform_seam_rows orrelin_seam orrelin_linux orrelin_darwin)
    list(APPEND ORRELIN_PLATFORM_LINUX_SOURCES
        Sources/OrrelinPlatform/Linux/${orrelin_seam}${orrelin_linux})
    list(APPEND ORRELIN_PLATFORM_DARWIN_SOURCES
        Sources/OrrelinPlatform/Darwin/${orrelin_seam}${orrelin_darwin})
endwhile()
list(SORT ORRELIN_PLATFORM_LINUX_SOURCES)
list(SORT ORRELIN_PLATFORM_DARWIN_SOURCES)
