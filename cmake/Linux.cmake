# What the Linux build does that no other system's does, in three steps CMakeLists.txt takes in
# order: before the targets, on the targets, and at install.

macro(orrelin_system_prepare)
    # Collation of volume names and the width of characters on a terminal; only
    # OrrelinPlatform/Linux/LocalizedStandardCompare.cpp and OrrelinPlatform/Linux/DisplayWidth.cpp
    # use it.
    find_package(ICU REQUIRED COMPONENTS uc i18n)
    # Linux installs need the manual pages.
    set(ORRELIN_MANUALS_REQUIRED ON)
endmacro()

macro(orrelin_system_targets)
    # Names shown in lists are ordered with ICU's collation on Linux, and the monitor measures
    # text with ICU's character properties. A program that does neither (the sensor helper)
    # links with --as-needed and so loads no ICU.
    target_link_libraries(OrrelinPlatform PRIVATE ICU::i18n ICU::uc)

    if(TARGET OrrelinSensors)
        # The helper runs all day in the background, so it loads only what it calls: no shared
        # library that only other parts of the library need (--as-needed: ICU, which orders
        # names, stays out), and only the parts of the C++ runtime it uses instead of all of
        # libstdc++ (a resident set of under 3 MiB instead of 4). Sanitized builds keep the
        # shared runtime that the sanitizers hook into.
        target_link_options(OrrelinSensors PRIVATE LINKER:--as-needed
            $<$<NOT:$<OR:$<BOOL:${ORRELIN_SANITIZE}>,$<BOOL:${ORRELIN_SANITIZE_THREADS}>>>:-static-libstdc++
            -static-libgcc>)
    endif()
endmacro()

# Shell completion, and the systemd units with the system user they run as.
macro(orrelin_system_install)
    if(ORRELIN_BUILD_PROGRAMS)
        # bash-completion loads completions/<command> on first use, so each program has its
        # own name there; zsh finds Debian's vendor folder.
        foreach(program orrelin OrrelinSensors)
            install(FILES packaging/completion/orrelin.bash
                DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
                RENAME ${program} COMPONENT programs)
        endforeach()
        install(FILES packaging/completion/_orrelin
            DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT programs)

        # Relative to the prefix by default; Debian's packages put system units in
        # /lib/systemd/system (scripts/package.sh says so).
        set(ORRELIN_SYSTEMD_SYSTEM_UNIT_DIR lib/systemd/system CACHE STRING
            "Where the system unit is installed (relative: to the prefix)")
        set(ORRELIN_SYSTEMD_USER_UNIT_DIR lib/systemd/user CACHE STRING
            "Where the user unit is installed (relative: to the prefix)")
        set(ORRELIN_INSTALL_FULL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
        foreach(unit orrelin-sensors orrelin-prometheus)
            configure_file(packaging/systemd/${unit}.service.in
                ${CMAKE_CURRENT_BINARY_DIR}/packaging/${unit}.service @ONLY)
        endforeach()
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/orrelin-sensors.service
            DESTINATION ${ORRELIN_SYSTEMD_USER_UNIT_DIR} COMPONENT programs)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/orrelin-prometheus.service
            DESTINATION ${ORRELIN_SYSTEMD_SYSTEM_UNIT_DIR} COMPONENT programs)
        install(FILES packaging/systemd/orrelin.sysusers.conf
            DESTINATION lib/sysusers.d RENAME orrelin.conf COMPONENT programs)
    endif()
endmacro()
