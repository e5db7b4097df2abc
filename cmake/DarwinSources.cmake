# The sources the macOS build compiles, as cmake/Sources.cmake lists them for Darwin, for
# scripts/darwin-syntax-check.sh, which runs this file as a script (cmake -DORRELIN_ROOT=<tree>
# -DORRELIN_SOURCE_LIST=<file> -P cmake/DarwinSources.cmake) so that its check covers exactly what
# a Mac compiles; and for the simulated Mac of Tests/DarwinSimulation, which includes it.
include(${CMAKE_CURRENT_LIST_DIR}/Sources.cmake)

# Sets, in the caller's scope, ORRELIN_DARWIN_PLATFORM_SOURCES, ORRELIN_DARWIN_SMCSHIM_SOURCES,
# ORRELIN_DARWIN_CORE_SOURCES, ORRELIN_DARWIN_C_SOURCES (liborrelin),
# ORRELIN_DARWIN_SENSORS_SOURCES (the helper's service, without main.cpp), ORRELIN_DARWIN_SENSORS_MAIN, ORRELIN_DARWIN_MONITOR_SOURCES (main.cpp included),
# ORRELIN_DARWIN_BENCHMARK_SOURCES and ORRELIN_DARWIN_TEST_SOURCES (the test programs, the
# shared support and the allocation counter; not Tests/DarwinSimulation, which only Linux
# builds), all absolute paths under `root`.
function(orrelin_darwin_sources root)
    foreach(module PLATFORM SMCSHIM CORE SENSORS MONITOR C)
        orrelin_sources(sources ${module} Darwin ${root})
        set(ORRELIN_DARWIN_${module}_SOURCES ${sources} PARENT_SCOPE)
        if(module STREQUAL "MONITOR")
            set(ORRELIN_DARWIN_MONITOR_SOURCES ${sources} ${root}/${ORRELIN_MONITOR_MAIN}
                PARENT_SCOPE)
        endif()
    endforeach()
    set(ORRELIN_DARWIN_SENSORS_MAIN ${root}/${ORRELIN_SENSORS_MAIN} PARENT_SCOPE)
    orrelin_benchmark_sources(benchmarks ${root} Darwin)
    set(ORRELIN_DARWIN_BENCHMARK_SOURCES ${benchmarks} PARENT_SCOPE)
    orrelin_test_sources(tests ${root} Darwin "${ORRELIN_TEST_MODULES}")
    orrelin_glob_options(depends)
    file(GLOB_RECURSE test_support ${depends} ${root}/Tests/Support/*.cpp)
    # The support programs of Linux's own tests (a FUSE server) are Linux's.
    list(FILTER test_support EXCLUDE REGEX "/Tests/Support/Linux/")
    set(ORRELIN_DARWIN_TEST_SOURCES ${tests} ${test_support} PARENT_SCOPE)
endfunction()

# As a script: write every source, one per line, to ORRELIN_SOURCE_LIST.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT ORRELIN_ROOT OR NOT ORRELIN_SOURCE_LIST)
        message(FATAL_ERROR "usage: cmake -DORRELIN_ROOT=<tree> -DORRELIN_SOURCE_LIST=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    orrelin_darwin_sources("${ORRELIN_ROOT}")
    set(all ${ORRELIN_DARWIN_PLATFORM_SOURCES} ${ORRELIN_DARWIN_SMCSHIM_SOURCES}
        ${ORRELIN_DARWIN_CORE_SOURCES} ${ORRELIN_DARWIN_C_SOURCES}
        ${ORRELIN_DARWIN_SENSORS_SOURCES}
        ${ORRELIN_DARWIN_SENSORS_MAIN} ${ORRELIN_DARWIN_MONITOR_SOURCES}
        ${ORRELIN_DARWIN_BENCHMARK_SOURCES} ${ORRELIN_DARWIN_TEST_SOURCES})
    list(JOIN all "\n" text)
    file(WRITE "${ORRELIN_SOURCE_LIST}" "${text}\n")
endif()
