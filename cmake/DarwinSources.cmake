# The sources the macOS build compiles, in one place for the two that need them: CMakeLists.txt
# on Apple systems (include() and orrelin_darwin_sources()), and scripts/darwin-syntax-check.sh,
# which runs this file as a script (cmake -DORRELIN_ROOT=<tree> -DORRELIN_SOURCE_LIST=<file>
# -P cmake/DarwinSources.cmake) so that its check covers exactly what the macOS build compiles.
#
# macOS compiles each module's portable and Darwin lists, as cmake/<Module>Sources.cmake writes
# them, and never a Linux list. Benchmarks and tests are one program per file and found by
# pattern, leaving out Linux/ folders.

set(ORRELIN_LINUX_ONLY_SOURCES "/Linux/")
include(${CMAKE_CURRENT_LIST_DIR}/PlatformSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SMCShimSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CoreSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SensorsSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MonitorSources.cmake)

# Sets, in the caller's scope, ORRELIN_DARWIN_PLATFORM_SOURCES, ORRELIN_DARWIN_SMCSHIM_SOURCES,
# ORRELIN_DARWIN_CORE_SOURCES,
# ORRELIN_DARWIN_SENSORS_SOURCES (the helper's service, without main.cpp),
# ORRELIN_DARWIN_SENSORS_MAIN, ORRELIN_DARWIN_MONITOR_SOURCES (the orrelin monitor as
# cmake/MonitorSources.cmake lists it for Darwin, its main.cpp included),
# ORRELIN_DARWIN_BENCHMARK_SOURCES (the benchmarks outside Benchmarks/Linux/) and
# ORRELIN_DARWIN_TEST_SOURCES (what Tests/CMakeLists.txt compiles on Apple systems: the test files outside Linux/ folders, the shared support and the allocation
# counter; not Tests/DarwinSimulation, which only Linux builds), all absolute paths under `root`.
function(orrelin_darwin_sources root)
    if(CMAKE_SCRIPT_MODE_FILE)
        set(depends "")
    else()
        set(depends CONFIGURE_DEPENDS)
    endif()
    set(platform ${ORRELIN_PLATFORM_POSIX_SOURCES} ${ORRELIN_PLATFORM_PORTABLE_SOURCES}
        ${ORRELIN_PLATFORM_DARWIN_SOURCES})
    set(smcshim ${ORRELIN_SMCSHIM_PORTABLE_SOURCES} ${ORRELIN_SMCSHIM_DARWIN_SOURCES})
    set(core ${ORRELIN_CORE_SOURCES})
    set(sensors ${ORRELIN_SENSORS_PORTABLE_SOURCES} ${ORRELIN_SENSORS_DARWIN_SOURCES})
    foreach(module platform smcshim core sensors)
        list(TRANSFORM ${module} PREPEND ${root}/)
    endforeach()
    orrelin_monitor_sources(monitor ${root} Darwin)
    list(APPEND monitor ${root}/Sources/OrrelinMonitor/${ORRELIN_MONITOR_MAIN})
    file(GLOB benchmarks ${depends} ${root}/Benchmarks/*.cpp)
    # The same patterns as Tests/CMakeLists.txt's, so that the check covers what a Mac compiles.
    file(GLOB_RECURSE tests ${depends}
        ${root}/Tests/OrrelinPlatform/*Tests.cpp
        ${root}/Tests/SMCShim/*Tests.cpp
        ${root}/Tests/OrrelinCore/*Tests.cpp
        ${root}/Tests/OrrelinSensors/*Tests.cpp
        ${root}/Tests/OrrelinMonitor/*Tests.cpp)
    file(GLOB test_support ${depends} ${root}/Tests/Support/*.cpp)
    list(APPEND tests ${test_support} ${root}/Tests/Support/Allocations/AllocationCounter.cpp)
    foreach(pattern IN LISTS ORRELIN_LINUX_ONLY_SOURCES)
        list(FILTER benchmarks EXCLUDE REGEX "${pattern}")
        list(FILTER tests EXCLUDE REGEX "${pattern}")
    endforeach()
    set(ORRELIN_DARWIN_PLATFORM_SOURCES ${platform} PARENT_SCOPE)
    set(ORRELIN_DARWIN_SMCSHIM_SOURCES ${smcshim} PARENT_SCOPE)
    set(ORRELIN_DARWIN_CORE_SOURCES ${core} PARENT_SCOPE)
    set(ORRELIN_DARWIN_SENSORS_SOURCES ${sensors} PARENT_SCOPE)
    set(ORRELIN_DARWIN_SENSORS_MAIN ${root}/${ORRELIN_SENSORS_MAIN} PARENT_SCOPE)
    set(ORRELIN_DARWIN_MONITOR_SOURCES ${monitor} PARENT_SCOPE)
    set(ORRELIN_DARWIN_BENCHMARK_SOURCES ${benchmarks} PARENT_SCOPE)
    set(ORRELIN_DARWIN_TEST_SOURCES ${tests} PARENT_SCOPE)
endfunction()

# As a script: write every source, one per line, to ORRELIN_SOURCE_LIST.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT ORRELIN_ROOT OR NOT ORRELIN_SOURCE_LIST)
        message(FATAL_ERROR "usage: cmake -DORRELIN_ROOT=<tree> -DORRELIN_SOURCE_LIST=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    orrelin_darwin_sources("${ORRELIN_ROOT}")
    set(all ${ORRELIN_DARWIN_PLATFORM_SOURCES} ${ORRELIN_DARWIN_SMCSHIM_SOURCES} ${ORRELIN_DARWIN_CORE_SOURCES}
        ${ORRELIN_DARWIN_SENSORS_SOURCES} ${ORRELIN_DARWIN_SENSORS_MAIN}
        ${ORRELIN_DARWIN_MONITOR_SOURCES} ${ORRELIN_DARWIN_BENCHMARK_SOURCES}
        ${ORRELIN_DARWIN_TEST_SOURCES})
    list(JOIN all "\n" text)
    file(WRITE "${ORRELIN_SOURCE_LIST}" "${text}\n")
endif()
