# Every module's sources for one system, and the test and benchmark programs, in one place for
# the three that need them: CMakeLists.txt (for the system it builds for), Tests/ and Benchmarks/,
# and cmake/DarwinSources.cmake (the macOS syntax check, run on Linux). Each module lists its
# portable sources and one list per system in cmake/<Module>Sources.cmake, relative to the tree.
include(${CMAKE_CURRENT_LIST_DIR}/PlatformSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SMCShimSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CoreSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SensorsSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MonitorSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CInterfaceSources.cmake)

# The systems with a platform layer, by the name of their folders.
set(ORRELIN_SYSTEMS Linux Darwin)

# The folders of the test programs, one per module.
set(ORRELIN_TEST_MODULES OrrelinPlatform SMCShim OrrelinCore OrrelinSensors OrrelinMonitor)

# Sets `variable` to `module`'s sources on `system` (PLATFORM, SMCSHIM, CORE, SENSORS, MONITOR
# or C; Linux or Darwin): its portable list and that system's, as absolute paths under `root`.
function(orrelin_sources variable module system root)
    string(TOUPPER "${system}" upper)
    set(sources ${ORRELIN_${module}_PORTABLE_SOURCES} ${ORRELIN_${module}_${upper}_SOURCES})
    list(TRANSFORM sources PREPEND ${root}/)
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# Globs in a build re-run the configuration when a file comes or goes; a script has none to run.
macro(orrelin_glob_options variable)
    if(CMAKE_SCRIPT_MODE_FILE)
        set(${variable} "")
    else()
        set(${variable} CONFIGURE_DEPENDS)
    endif()
endmacro()

# Leaves out of `variable` the files in another system's folder than `system`'s.
function(orrelin_keep_system variable system)
    set(files ${${variable}})
    foreach(other IN LISTS ORRELIN_SYSTEMS)
        if(NOT other STREQUAL system)
            list(FILTER files EXCLUDE REGEX "/${other}/")
        endif()
    endforeach()
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# Sets `variable` to the test files that `system` compiles, one program each: every
# Tests/<module>/**/*Tests.cpp of `modules` outside another system's folders. (Tests of one
# system's layer, or of behaviour only that system has, sit in its Linux/ or Darwin/ folder; so
# do those that need a Linux machine.)
function(orrelin_test_sources variable root system modules)
    orrelin_glob_options(depends)
    set(patterns ${modules})
    list(TRANSFORM patterns REPLACE "^(.+)$" "${root}/Tests/\\1/*Tests.cpp")
    file(GLOB_RECURSE tests ${depends} ${patterns})
    orrelin_keep_system(tests ${system})
    list(SORT tests)
    set(${variable} ${tests} PARENT_SCOPE)
endfunction()

# Sets `variable` to the benchmark programs that `system` compiles: Benchmarks/*.cpp, and those
# of its own folder (Benchmarks/Linux/ compares against plain kernel reads or needs a tmpfs
# runtime directory as the helper's container).
function(orrelin_benchmark_sources variable root system)
    orrelin_glob_options(depends)
    file(GLOB benchmarks ${depends} ${root}/Benchmarks/*.cpp ${root}/Benchmarks/${system}/*.cpp)
    list(SORT benchmarks)
    set(${variable} ${benchmarks} PARENT_SCOPE)
endfunction()
