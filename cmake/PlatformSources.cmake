# The sources of the platform module, relative to the source tree: one list for
# CMakeLists.txt and cmake/DarwinSources.cmake (and so the macOS syntax check). The POSIX
# foundation is compiled on every system; each system adds the definitions of its own folder.
set(ORRELIN_PLATFORM_POSIX_SOURCES
    Sources/OrrelinPlatform/Posix/AtomicReplace.cpp
    Sources/OrrelinPlatform/Posix/Directory.cpp
    Sources/OrrelinPlatform/Posix/Environment.cpp
    Sources/OrrelinPlatform/Posix/KernelFile.cpp
    Sources/OrrelinPlatform/Posix/RegularFile.cpp
    Sources/OrrelinPlatform/Posix/UserRuntimeDirectory.cpp
    Sources/OrrelinPlatform/Posix/Utf8.cpp)
set(ORRELIN_PLATFORM_LINUX_SOURCES
    Sources/OrrelinPlatform/Linux/FileTimes.cpp)
set(ORRELIN_PLATFORM_DARWIN_SOURCES
    Sources/OrrelinPlatform/Darwin/FileTimes.cpp)
