# The walls between the modules, read from their includes. Run as a script with
# -DSOURCES_DIR=<a Sources folder> -DCORE_HEADERS=<cmake/OrrelinCoreHeaders.cmake>; every
# include of a module's header that its row does not allow fails it, naming the file, the
# include and the row. Both include forms count ("..." and <...>), and #import too, in every C,
# C++ and Objective-C++ file.
cmake_minimum_required(VERSION 3.25)

# One row per module (a folder of Sources/): what it may include of the modules, besides its own
# headers. Headers of anything else (the system's, the libraries') are not the walls' business.
#   platform   the platform module's seams and Posix/ foundation, not a system's folder (Linux/,
#              Darwin/) nor an internal/ one: those are its own
#   bridge     the C bridge's headers, not its transports (SMCShim/Transport/)
#   library    all of the library, its internal/ seams too
#   installed  the library's installed headers (the list in cmake/OrrelinCoreHeaders.cmake),
#              which is all that an application sees
# A row may name a module that has no folder yet; a folder without a row fails the test.
set(walls
    # module          may include
    "OrrelinPlatform  |"
    "SMCShim          | platform"
    "OrrelinCore      | platform bridge library"
    "OrrelinSensors   | platform installed"
    "OrrelinMonitor   | platform installed"
    # The C interface over the library: what an application in C sees, and no more.
    "OrrelinC         | installed")

if(NOT SOURCES_DIR OR NOT CORE_HEADERS)
    message(FATAL_ERROR "usage: cmake -DSOURCES_DIR=<Sources> -DCORE_HEADERS=<header list> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include(${CORE_HEADERS})
if(NOT ORRELIN_CORE_PUBLIC_HEADERS)
    message(FATAL_ERROR "${CORE_HEADERS} lists no public headers")
endif()

set(modules "")
foreach(row IN LISTS walls)
    string(REGEX MATCH "^([A-Za-z]+) *\\|(.*)$" matched "${row}")
    set(module ${CMAKE_MATCH_1})
    separate_arguments(allowed UNIX_COMMAND "${CMAKE_MATCH_2}")
    list(APPEND modules ${module})
    set(allowed_${module} ${allowed})
endforeach()
list(JOIN modules "|" module_pattern)

# Whether `included` (a path that begins with a module's folder) is one of `kind`'s headers.
function(orrelin_allowed_by kind included result)
    set(allowed FALSE)
    if(kind STREQUAL "platform")
        if(included MATCHES "^OrrelinPlatform/" AND
                NOT included MATCHES "^OrrelinPlatform/(.*/)?(Linux|Darwin|internal)/")
            set(allowed TRUE)
        endif()
    elseif(kind STREQUAL "bridge")
        if(included MATCHES "^SMCShim/" AND NOT included MATCHES "^SMCShim/Transport/")
            set(allowed TRUE)
        endif()
    elseif(kind STREQUAL "library")
        if(included MATCHES "^OrrelinCore/")
            set(allowed TRUE)
        endif()
    elseif(kind STREQUAL "installed")
        if(included IN_LIST ORRELIN_CORE_PUBLIC_HEADERS)
            set(allowed TRUE)
        endif()
    else()
        message(FATAL_ERROR "a row of the walls names no such kind of header: ${kind}")
    endif()
    set(${result} ${allowed} PARENT_SCOPE)
endfunction()

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCES_DIR} ${SOURCES_DIR}/*)
set(failures "")
set(checked 0)
foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${SOURCES_DIR}/${folder})
        continue()
    endif()
    if(NOT folder IN_LIST modules)
        list(APPEND failures "Sources/${folder} has no row in the walls (Tests/Layering.cmake)")
        continue()
    endif()
    file(GLOB_RECURSE sources ${SOURCES_DIR}/${folder}/*.h ${SOURCES_DIR}/${folder}/*.hpp
        ${SOURCES_DIR}/${folder}/*.c ${SOURCES_DIR}/${folder}/*.cpp ${SOURCES_DIR}/${folder}/*.m
        ${SOURCES_DIR}/${folder}/*.mm)
    foreach(source IN LISTS sources)
        math(EXPR checked "${checked} + 1")
        file(RELATIVE_PATH relative ${SOURCES_DIR} ${source})
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*(include|import)[ \t]*[<\"]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
            if(NOT included MATCHES "^(${module_pattern})/" OR included MATCHES "^${folder}/")
                continue()
            endif()
            set(allowed FALSE)
            foreach(kind IN LISTS allowed_${folder})
                orrelin_allowed_by(${kind} "${included}" allowed)
                if(allowed)
                    break()
                endif()
            endforeach()
            if(NOT allowed)
                list(JOIN allowed_${folder} ", " kinds)
                if(kinds)
                    set(kinds " and the ${kinds} headers")
                endif()
                list(APPEND failures "${relative} includes ${included}: ${folder} may include only its own headers${kinds}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(checked EQUAL 0 AND NOT failures)
    message(FATAL_ERROR "no sources under ${SOURCES_DIR}")
endif()
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "includes that cross a wall:\n  ${text}")
endif()
