# The walls test tested: Layering.cmake passes on allowed/ (each row's allowed includes, in both
# forms, from C, C++ and Objective-C++ files), and fails on allowed/ with each of planted/'s
# trees laid over it, naming the planted file alone. Each planted tree holds one file with one
# include that crosses one wall (or a folder that has no row), and every row of the walls has a
# plant in its module. Run as: cmake -DCORE_HEADERS=<cmake/OrrelinCoreHeaders.cmake>
#   -DWORK_DIR=<scratch> -P Tests/Layering/PlantedIncludes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT CORE_HEADERS OR NOT WORK_DIR)
    message(FATAL_ERROR "usage: cmake -DCORE_HEADERS=<header list> -DWORK_DIR=<scratch> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
set(here ${CMAKE_CURRENT_LIST_DIR})
set(walls ${here}/../Layering.cmake)

function(orrelin_check_walls sources status output)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCES_DIR=${sources}
            -DCORE_HEADERS=${CORE_HEADERS} -P ${walls}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${status} ${result} PARENT_SCOPE)
    set(${output} "${out}" PARENT_SCOPE)
endfunction()

orrelin_check_walls(${here}/allowed/Sources status out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the allowed tree fails the walls:\n${out}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(GLOB cases LIST_DIRECTORIES true RELATIVE ${here}/planted ${here}/planted/*)
list(LENGTH cases count)
if(count EQUAL 0)
    message(FATAL_ERROR "no planted trees under ${here}/planted")
endif()
set(failures "")
# Every row of the walls is proven by at least one plant in its module.
file(STRINGS ${walls} rows REGEX "^[ \t]*\"[A-Za-z]+ *\\|")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^[ \t]*\"([A-Za-z]+).*$" "\\1" module "${row}")
    file(GLOB proofs LIST_DIRECTORIES true ${here}/planted/*/Sources/${module})
    if(NOT proofs)
        list(APPEND failures "the row of ${module} has no planted include under ${here}/planted")
    endif()
endforeach()
list(LENGTH rows row_count)
if(row_count EQUAL 0)
    message(FATAL_ERROR "no rows read from ${walls}")
endif()
foreach(case IN LISTS cases)
    set(tree ${WORK_DIR}/${case})
    file(COPY ${here}/allowed/Sources DESTINATION ${tree})
    file(COPY ${here}/planted/${case}/Sources DESTINATION ${tree})
    file(GLOB_RECURSE planted RELATIVE ${here}/planted/${case}/Sources
        ${here}/planted/${case}/Sources/*)
    orrelin_check_walls(${tree}/Sources status out)
    if(status EQUAL 0)
        list(APPEND failures "${case}: the walls let ${planted} through")
    else()
        string(REGEX REPLACE "/.*$" "" folder "${planted}")
        if(NOT out MATCHES "  ${planted} includes " AND NOT out MATCHES "Sources/${folder} has no row")
            list(APPEND failures "${case}: the walls failed without naming ${planted}:\n${out}")
        endif()
        # Only the plant: the rest of the tree is the allowed one.
        string(REGEX MATCHALL "( includes [^\n]*: [A-Za-z]+ may include only|has no row in the walls)"
            lines "${out}")
        list(LENGTH lines reported)
        if(NOT reported EQUAL 1)
            list(APPEND failures "${case}: expected one crossing, the walls reported ${reported}:\n${out}")
        endif()
    endif()
    string(REGEX MATCH "\n *([^\n]+ includes [^\n]+: [^\n]+|[^\n]+ has no row[^\n]*)" line "${out}")
    message(STATUS "${case}: ${CMAKE_MATCH_1}")
endforeach()
if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
