# The codesign command line cmake/Entitlements.cmake makes for the helper bundle, one row per
# signing setting: a team's certificate, or one named in full, signs with the hardened runtime and
# a secure timestamp, as Apple's notary service requires; an ad hoc signature with neither, since
# it is checked on no other Mac and needs no network.
# Run as: cmake -DPROJECT_DIR=<tree> -P Tests/CodeSigning.cmake
cmake_minimum_required(VERSION 3.25)

# team | identity | codesign's arguments, separated by spaces (the bundle is "Helper.app")
set(rows
    "||--force --sign - --entitlements OrrelinSensors.entitlements Helper.app"
    "ABCDE12345||--force --sign (ABCDE12345) --options runtime --timestamp --entitlements OrrelinSensors.entitlements Helper.app"
    "ABCDE12345|Developer ID Application: Kelbo Ltd (ABCDE12345)|--force --sign Developer ID Application: Kelbo Ltd (ABCDE12345) --options runtime --timestamp --entitlements OrrelinSensors.entitlements Helper.app"
    "|0123456789ABCDEF0123456789ABCDEF01234567|--force --sign 0123456789ABCDEF0123456789ABCDEF01234567 --options runtime --timestamp --entitlements OrrelinSensors.entitlements Helper.app")
set(failures "")
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 team)
    list(GET fields 1 identity)
    list(GET fields 2 expected)
    execute_process(COMMAND ${CMAKE_COMMAND} "-DORRELIN_TEAM_IDENTIFIER=${team}"
            "-DORRELIN_CODESIGN_IDENTITY=${identity}" "-DORRELIN_CODESIGN_BUNDLE=Helper.app"
            -P "${PROJECT_DIR}/cmake/Entitlements.cmake"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
    string(STRIP "${output}" output)
    string(REPLACE "\n" " " arguments "${output}")
    if(NOT status EQUAL 0)
        string(APPEND failures "team \"${team}\", identity \"${identity}\": failed: ${error}\n")
    elseif(NOT arguments STREQUAL expected)
        string(APPEND failures "team \"${team}\", identity \"${identity}\":\n"
            "  codesign ${arguments}\n  expected codesign ${expected}\n")
    endif()
    # The identity stays one argument, spaces and all.
    string(REGEX MATCHALL "[^\n]+" lines "${output}")
    list(GET lines 2 signer)
    if(NOT identity STREQUAL "" AND NOT signer STREQUAL identity)
        string(APPEND failures "identity \"${identity}\" split into arguments: ${signer}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
