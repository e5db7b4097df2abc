# The walls between the modules, read from their includes. Run as a script with
# -DSOURCES_DIR=<the Sources folder>; the first include that crosses a wall fails it, naming the
# file, the include and the rule.
#
# - The library's floors only look down: the platform layer's headers declare what it hands
#   upward themselves and never include a sampler's or the SMC client's header.
# - The bridge's transports are its own: nothing outside SMCShim includes SMCShim/Transport/.
# - A platform's implementation is the platform layer's own: nothing outside the platform layer
#   (OrrelinCore/Platform/ and the platform module OrrelinPlatform/) includes a header from one
#   of their Linux/ or Darwin/ folders or from an internal/ folder.
# - The helper and the monitor stand on the library's public headers, the platform module's
#   foundation and their own: no header of the platform layer's seams or implementations.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE all_sources ${SOURCES_DIR}/*.hpp ${SOURCES_DIR}/*.h ${SOURCES_DIR}/*.cpp
    ${SOURCES_DIR}/*.c ${SOURCES_DIR}/*.mm)
if(NOT all_sources)
    message(FATAL_ERROR "no sources under ${SOURCES_DIR}")
endif()

# The headers of the platform layer that installed library headers include, and so an
# application (and the monitor, which plays one) may too.
set(installed_platform_headers
    "OrrelinCore/Platform/Clock.hpp"
    "OrrelinCore/Platform/CPUTicks.hpp"
    "OrrelinCore/Platform/InterfaceAddresses.hpp")

set(failures "")
foreach(source IN LISTS all_sources)
    file(RELATIVE_PATH relative ${SOURCES_DIR} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*(include|import)[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
        if(relative MATCHES "^OrrelinCore/Platform/.*\\.hpp$"
                AND included MATCHES "^OrrelinCore/(Samplers|SMC)/")
            list(APPEND failures "${relative} includes ${included}: the platform layer includes a floor above it")
        endif()
        if(NOT relative MATCHES "^SMCShim/" AND included MATCHES "^SMCShim/Transport/")
            list(APPEND failures "${relative} includes ${included}: the bridge's transports are private to SMCShim")
        endif()
        if(NOT relative MATCHES "^(OrrelinCore/Platform|OrrelinPlatform)/"
                AND included MATCHES "^(OrrelinCore/Platform|OrrelinPlatform)/(.*/)?(Linux|Darwin|internal)/")
            list(APPEND failures "${relative} includes ${included}: a platform implementation is private to the platform layer")
        endif()
        if(relative MATCHES "^(OrrelinSensors|OrrelinMonitor)/"
                AND included MATCHES "^OrrelinCore/Platform/"
                AND NOT included IN_LIST installed_platform_headers)
            list(APPEND failures "${relative} includes ${included}: the helper and the monitor use only the library's installed headers")
        endif()
    endforeach()
endforeach()
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "includes that cross a wall:\n  ${text}")
endif()
