# The walls between the modules, read from their includes. Run as a script with
# -DSOURCES_DIR=<the Sources folder> -DCORE_HEADERS=<cmake/OrrelinCoreHeaders.cmake>; every
# include that crosses a wall fails it, naming the file, the include and the rule.
#
# - The platform module is the floor: OrrelinPlatform includes nothing of the library, the
#   bridge, the helper or the monitor, only itself.
# - The bridge's transports are its own: nothing outside SMCShim includes SMCShim/Transport/.
# - A platform's implementation is the platform module's own: nothing outside OrrelinPlatform
#   includes a header from one of its Linux/ or Darwin/ folders or from an internal/ folder, and
#   nothing outside the library includes the library's internal/ headers.
# - The helper and the monitor stand where an application stands: of the library they include
#   only the headers it installs (the list in cmake/OrrelinCoreHeaders.cmake); besides those, the
#   platform module's headers and their own. The monitor does not include the helper, nor the
#   helper the monitor, and neither includes the bridge.
cmake_minimum_required(VERSION 3.25)
if(NOT CORE_HEADERS)
    message(FATAL_ERROR "usage: cmake -DSOURCES_DIR=<Sources> -DCORE_HEADERS=<header list> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include(${CORE_HEADERS})
if(NOT ORRELIN_CORE_PUBLIC_HEADERS)
    message(FATAL_ERROR "${CORE_HEADERS} lists no public headers")
endif()
file(GLOB_RECURSE all_sources ${SOURCES_DIR}/*.hpp ${SOURCES_DIR}/*.h ${SOURCES_DIR}/*.cpp
    ${SOURCES_DIR}/*.c ${SOURCES_DIR}/*.mm)
if(NOT all_sources)
    message(FATAL_ERROR "no sources under ${SOURCES_DIR}")
endif()

set(failures "")
foreach(source IN LISTS all_sources)
    file(RELATIVE_PATH relative ${SOURCES_DIR} ${source})
    string(REGEX REPLACE "/.*$" "" module "${relative}")
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*(include|import)[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
        if(module STREQUAL "OrrelinPlatform"
                AND included MATCHES "^(OrrelinCore|SMCShim|OrrelinSensors|OrrelinMonitor)/")
            list(APPEND failures "${relative} includes ${included}: the platform module includes nothing above it")
        endif()
        if(NOT module STREQUAL "SMCShim" AND included MATCHES "^SMCShim/Transport/")
            list(APPEND failures "${relative} includes ${included}: the bridge's transports are private to SMCShim")
        endif()
        if(NOT module STREQUAL "OrrelinPlatform"
                AND included MATCHES "^OrrelinPlatform/(.*/)?(Linux|Darwin|internal)/")
            list(APPEND failures "${relative} includes ${included}: a platform implementation is private to the platform module")
        endif()
        if(NOT module STREQUAL "OrrelinCore" AND included MATCHES "^OrrelinCore/(.*/)?internal/")
            list(APPEND failures "${relative} includes ${included}: the library's internal headers are its own")
        endif()
        if(module MATCHES "^(OrrelinSensors|OrrelinMonitor)$")
            if(included MATCHES "^OrrelinCore/" AND NOT included IN_LIST ORRELIN_CORE_PUBLIC_HEADERS)
                list(APPEND failures "${relative} includes ${included}: the helper and the monitor use only the library's installed headers")
            endif()
            if(included MATCHES "^(SMCShim|OrrelinSensors|OrrelinMonitor)/"
                    AND NOT included MATCHES "^${module}/")
                list(APPEND failures "${relative} includes ${included}: the helper and the monitor include the library, the platform module and their own headers only")
            endif()
        endif()
    endforeach()
endforeach()
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "includes that cross a wall:\n  ${text}")
endif()
