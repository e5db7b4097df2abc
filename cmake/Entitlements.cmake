# The helper's entitlements, written at configure time: the one application group it shares with
# the monitor application. A bundle signed by a team carries the group with the team's
# identifier in front ("<TEAMID>.group.kelbo.orrelin"), which is what the monitor application
# signed by the same team is entitled to; an ad hoc signature carries the bare group, which is
# also the group the helper falls back on without entitlements.
#
# CMakeLists.txt includes this file and calls orrelin_write_entitlements(); as a script
# (cmake -DORRELIN_TEAM_IDENTIFIER=<team> -DORRELIN_ENTITLEMENTS=<file> -P cmake/Entitlements.cmake)
# it does the same, so that a test can check both the file and the refusal on any system.

set(ORRELIN_BARE_APPLICATION_GROUP "group.kelbo.orrelin")
set(ORRELIN_ENTITLEMENTS_TEMPLATE
    "${CMAKE_CURRENT_LIST_DIR}/../Sources/OrrelinSensors/Darwin/OrrelinSensors.entitlements.in")

# Stops the configure with one line unless `team` is empty or an Apple team identifier: ten
# upper-case letters or digits.
function(orrelin_check_team_identifier team)
    if(NOT team STREQUAL "" AND NOT team MATCHES "^[A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9]$")
        # The leading space keeps CMake from wrapping the line.
        message(FATAL_ERROR " ORRELIN_TEAM_IDENTIFIER \"${team}\" is not a team identifier "
            "(ten upper-case letters or digits)")
    endif()
endfunction()

# Sets `out_var` to the application group a bundle signed by `team` (empty: ad hoc) carries.
function(orrelin_application_group team out_var)
    orrelin_check_team_identifier("${team}")
    if(team STREQUAL "")
        set(${out_var} "${ORRELIN_BARE_APPLICATION_GROUP}" PARENT_SCOPE)
    else()
        set(${out_var} "${team}.${ORRELIN_BARE_APPLICATION_GROUP}" PARENT_SCOPE)
    endif()
endfunction()

# Writes the entitlements for `team` to `file`.
function(orrelin_write_entitlements team file)
    orrelin_application_group("${team}" ORRELIN_APPLICATION_GROUP)
    configure_file("${ORRELIN_ENTITLEMENTS_TEMPLATE}" "${file}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT ORRELIN_ENTITLEMENTS)
        message(FATAL_ERROR "usage: cmake -DORRELIN_TEAM_IDENTIFIER=<team> -DORRELIN_ENTITLEMENTS=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    orrelin_write_entitlements("${ORRELIN_TEAM_IDENTIFIER}" "${ORRELIN_ENTITLEMENTS}")
endif()
