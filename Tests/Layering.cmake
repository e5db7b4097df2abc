# The library's floors only look down: the platform layer's headers declare what it hands
# upward themselves and never include a sampler's header. Run as a script with
# -DSOURCES_DIR=<the Sources folder>.
file(GLOB_RECURSE platform_headers ${SOURCES_DIR}/OrrelinCore/Platform/*.hpp)
if(NOT platform_headers)
    message(FATAL_ERROR "no platform headers under ${SOURCES_DIR}")
endif()
foreach(header IN LISTS platform_headers)
    file(STRINGS ${header} upward REGEX "#include \"OrrelinCore/(Samplers|SMC)/")
    if(upward)
        message(FATAL_ERROR "${header} includes a floor above it: ${upward}")
    endif()
endforeach()
