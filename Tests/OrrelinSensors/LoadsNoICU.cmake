# The sensor helper runs all day in the background and never compares names, so it must not
# load ICU's shared libraries (tens of MiB of code and data) that the library's name ordering
# needs. Lists the helper's needed shared libraries and fails if any of them is ICU's.
if(NOT EXISTS "${HELPER}")
    message(FATAL_ERROR "no helper executable at '${HELPER}'")
endif()
execute_process(COMMAND readelf -d "${HELPER}" RESULT_VARIABLE status OUTPUT_VARIABLE dynamic
    ERROR_VARIABLE errors)
if(status)
    message(FATAL_ERROR "readelf failed (${status}): ${errors}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
    # A dynamic section without NEEDED entries means the listing is not what this test expects.
    message(FATAL_ERROR "readelf lists no needed libraries for ${HELPER}:\n${dynamic}")
endif()
foreach(entry IN LISTS needed)
    if(entry MATCHES "libicu")
        message(FATAL_ERROR "the helper loads ICU: ${entry}")
    endif()
endforeach()
string(REPLACE ";" "\n" needed "${needed}")
message(STATUS "the helper needs:\n${needed}")
