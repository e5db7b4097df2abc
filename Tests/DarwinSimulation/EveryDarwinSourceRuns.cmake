# Every C and C++ file in a Darwin/ folder of the sources is compiled into the simulated Mac's
# library, so that it runs in the Linux suite: a Darwin file left out of it would pass every test
# here whatever it does. The Objective-C++ files (.mm) need Foundation and are left to a Mac.
# Run as: cmake -DSOURCES_DIR=<tree>/Sources -DSIMULATED=<file listing the library's sources>
#               -P Tests/DarwinSimulation/EveryDarwinSourceRuns.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${SIMULATED}" simulated)
list(TRANSFORM simulated REPLACE "//+" "/")
file(GLOB_RECURSE sources "${SOURCES_DIR}/*.c" "${SOURCES_DIR}/*.cpp")
list(FILTER sources INCLUDE REGEX "/Darwin/[^/]+$")
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "no Darwin sources under ${SOURCES_DIR}")
endif()
set(missing "")
foreach(source IN LISTS sources)
    if(NOT source IN_LIST simulated)
        file(RELATIVE_PATH name "${SOURCES_DIR}/.." "${source}")
        string(APPEND missing "  ${name}\n")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "Darwin sources the simulated Mac does not build:\n${missing}")
endif()
message(STATUS "${count} Darwin sources, every one built into the simulated Mac")
