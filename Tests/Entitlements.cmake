# The helper's entitlements as cmake/Entitlements.cmake writes them, one row per team identifier
# setting: a team's identifier goes in front of the group, no team leaves the bare group, and
# anything but ten upper-case letters or digits is refused with one line naming the setting.
# Run as: cmake -DPROJECT_DIR=<tree> -DWORK_DIR=<scratch> -P Tests/Entitlements.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# team | expected group ("refused" when the setting must be refused)
set(rows
    "ABCDE12345|ABCDE12345.group.kelbo.orrelin"
    "0123456789|0123456789.group.kelbo.orrelin"
    "|group.kelbo.orrelin"
    "abcde12345|refused"
    "ABCDE1234|refused"
    "ABCDE123456|refused"
    "ABCDE.2345|refused"
    "ABCDE 2345|refused"
    "ABCDE12345.group.kelbo.orrelin|refused")
set(failures "")
set(index 0)
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 team)
    list(GET fields 1 expected)
    math(EXPR index "${index} + 1")
    set(file "${WORK_DIR}/entitlements-${index}.plist")
    execute_process(COMMAND ${CMAKE_COMMAND} "-DORRELIN_TEAM_IDENTIFIER=${team}"
            "-DORRELIN_ENTITLEMENTS=${file}" -P "${PROJECT_DIR}/cmake/Entitlements.cmake"
        RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
    if(expected STREQUAL "refused")
        # CMake frames the message with its own lines; the message itself is what stands between
        # "(message):" and the call stack.
        string(REGEX REPLACE ".*\\(message\\):\n(.*)\nCall Stack.*" "\\1" message "${error}")
        string(STRIP "${message}" message)
        string(REGEX MATCHALL "\n" breaks "${message}")
        list(LENGTH breaks breaks_count)
        math(EXPR count "${breaks_count} + 1")
        if(status EQUAL 0 OR EXISTS "${file}")
            string(APPEND failures "\"${team}\": accepted, expected a refusal\n")
        elseif(NOT error MATCHES "ORRELIN_TEAM_IDENTIFIER \"${team}\" is not a team identifier")
            string(APPEND failures "\"${team}\": refused without naming the setting: ${error}\n")
        elseif(NOT count EQUAL 1)
            string(APPEND failures "\"${team}\": refused in ${count} lines: ${error}\n")
        endif()
        continue()
    endif()
    if(NOT status EQUAL 0)
        string(APPEND failures "\"${team}\": refused: ${error}\n")
        continue()
    endif()
    file(READ "${file}" text)
    string(REGEX MATCHALL "<string>[^<]*</string>" groups "${text}")
    if(NOT groups STREQUAL "<string>${expected}</string>")
        string(APPEND failures "\"${team}\": groups ${groups}, expected exactly ${expected}\n")
    endif()
    if(NOT text MATCHES "<key>com.apple.security.application-groups</key>")
        string(APPEND failures "\"${team}\": no application-groups entitlement\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
