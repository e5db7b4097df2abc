# The sources of the platform module's POSIX foundation, which every system compiles: one list
# for CMakeLists.txt and cmake/DarwinSources.cmake (and so the macOS syntax check), relative to
# the source tree.
set(ORRELIN_PLATFORM_POSIX_SOURCES
    Sources/OrrelinPlatform/Posix/AtomicReplace.cpp
    Sources/OrrelinPlatform/Posix/Directory.cpp
    Sources/OrrelinPlatform/Posix/Environment.cpp
    Sources/OrrelinPlatform/Posix/KernelFile.cpp
    Sources/OrrelinPlatform/Posix/RegularFile.cpp
    Sources/OrrelinPlatform/Posix/Utf8.cpp)
