# The helper's entitlements, written at configure time: the one application group it shares with
# the monitor application. A bundle signed by a team carries the group with the team's
# identifier in front ("<TEAMID>.group.kelbo.orrelin"), which is what the monitor application
# signed by the same team is entitled to; an ad hoc signature carries the bare group, which is
# also the group the helper falls back on without entitlements.
#
# CMakeLists.txt includes this file and calls orrelin_write_entitlements() and, to sign the
# bundle, orrelin_signing_identity() and orrelin_codesign_arguments(); as a script (see the end)
# it does the same, so that a test can check the file, the refusal and the codesign command line
# on any system.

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

# Sets `out_var` to the identity that signs the bundle: `identity` when given (a certificate's
# full name or its hash), else the team's certificate, found by the team identifier its name ends
# with ("Developer ID Application: <name> (<team>)"), else "-", ad hoc.
function(orrelin_signing_identity team identity out_var)
    orrelin_check_team_identifier("${team}")
    if(NOT identity STREQUAL "")
        set(${out_var} "${identity}" PARENT_SCOPE)
    elseif(NOT team STREQUAL "")
        set(${out_var} "(${team})" PARENT_SCOPE)
    else()
        set(${out_var} "-" PARENT_SCOPE)
    endif()
endfunction()

# Sets `out_var` to codesign's arguments that sign `bundle` with `identity` and the entitlements
# in `entitlements`. A certificate's signature is made to be notarized and so to open on another
# Mac: Apple's notary service takes only code with the hardened runtime (--options runtime) and a
# secure timestamp (--timestamp, which asks Apple's timestamp server). The helper needs none of
# the runtime's exceptions: it generates no code, loads only the system's signed libraries and
# frameworks, and reads no DYLD_ variable, so its entitlements stay the application group alone.
# An ad hoc signature ("-") is for the Mac it was built on, which neither checks nor needs
# either, and builds without a network.
function(orrelin_codesign_arguments identity entitlements bundle out_var)
    set(arguments --force --sign "${identity}")
    if(NOT identity STREQUAL "-")
        list(APPEND arguments --options runtime --timestamp)
    endif()
    list(APPEND arguments --entitlements "${entitlements}" "${bundle}")
    set(${out_var} "${arguments}" PARENT_SCOPE)
endfunction()

# As a script: with ORRELIN_ENTITLEMENTS, writes the entitlements for ORRELIN_TEAM_IDENTIFIER;
# with ORRELIN_CODESIGN_BUNDLE, prints codesign's arguments for the team, ORRELIN_CODESIGN_IDENTITY
# and that bundle, one per line.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(ORRELIN_CODESIGN_BUNDLE)
        orrelin_signing_identity("${ORRELIN_TEAM_IDENTIFIER}" "${ORRELIN_CODESIGN_IDENTITY}"
            identity)
        orrelin_codesign_arguments("${identity}" "OrrelinSensors.entitlements"
            "${ORRELIN_CODESIGN_BUNDLE}" arguments)
        list(JOIN arguments "\n" text)
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
    elseif(ORRELIN_ENTITLEMENTS)
        orrelin_write_entitlements("${ORRELIN_TEAM_IDENTIFIER}" "${ORRELIN_ENTITLEMENTS}")
    else()
        message(FATAL_ERROR "usage: cmake -DORRELIN_TEAM_IDENTIFIER=<team> -DORRELIN_ENTITLEMENTS=<file> -P ${CMAKE_CURRENT_LIST_FILE}\n"
            "   or: cmake -DORRELIN_TEAM_IDENTIFIER=<team> -DORRELIN_CODESIGN_IDENTITY=<identity> -DORRELIN_CODESIGN_BUNDLE=<bundle> -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
endif()
