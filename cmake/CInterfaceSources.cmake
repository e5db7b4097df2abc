# The C interface's sources (liborrelin), relative to the source tree: the same on every system,
# since it stands on the library's installed headers alone. cmake/CInterface.cmake builds them.
set(ORRELIN_C_PORTABLE_SOURCES
    Sources/OrrelinC/Boundary.cpp
    Sources/OrrelinC/Feed.cpp
    Sources/OrrelinC/Machine.cpp
    Sources/OrrelinC/Presentation.cpp
    Sources/OrrelinC/Readings.cpp
    Sources/OrrelinC/Snapshot.cpp)
set(ORRELIN_C_LINUX_SOURCES "")
set(ORRELIN_C_DARWIN_SOURCES "")
