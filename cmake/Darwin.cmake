# What the macOS build does that no other system's does, in three steps CMakeLists.txt takes in
# order: before the targets, on the targets, and at install. Each module's Darwin sources take
# the place of its Linux ones (cmake/Sources.cmake), the Objective-C++ files are built with
# automatic reference counting, the frameworks are linked and the helper is an application
# bundle, signed with its entitlements (for notarization when a team signs it); the Prometheus
# writer's launchd daemon is installed beside the programs.

macro(orrelin_system_prepare)
    enable_language(OBJCXX)
    # Left empty, the identity is the team's, found by the team identifier in its certificate's
    # name ("Developer ID Application: <name> (<team>)"), or ad hoc ("-") without a team; a full
    # certificate name or hash may take its place.
    set(ORRELIN_CODESIGN_IDENTITY "" CACHE STRING
        "Identity that signs the helper bundle (empty: the team's, or ad hoc without a team)")
    orrelin_signing_identity("${ORRELIN_TEAM_IDENTIFIER}" "${ORRELIN_CODESIGN_IDENTITY}"
        orrelin_signing_identity)
    orrelin_write_entitlements("${ORRELIN_TEAM_IDENTIFIER}"
        ${CMAKE_CURRENT_BINARY_DIR}/OrrelinSensors.entitlements)
    # A Mac build without scdoc leaves the manual pages out.
    set(ORRELIN_MANUALS_REQUIRED OFF)
endmacro()

macro(orrelin_system_targets)
    # Foundation's services are built with ARC; the frameworks the layer calls, and only those:
    # an application that links the library gets no AppKit or ServiceManagement from us (those
    # are the helper's run loop and login item).
    set_target_properties(OrrelinPlatform PROPERTIES OBJCXX_STANDARD 20 OBJCXX_STANDARD_REQUIRED ON)
    target_compile_options(OrrelinPlatform PRIVATE $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-arc>)
    target_link_libraries(OrrelinPlatform PRIVATE "-framework IOKit" "-framework CoreFoundation"
        "-framework Foundation" "-framework Security")
    # The frameworks of the AppleSMC user client.
    target_link_libraries(OrrelinSMCShim PRIVATE "-framework IOKit" "-framework CoreFoundation")

    if(TARGET OrrelinSensors)
        set_target_properties(OrrelinSensorsService PROPERTIES
            OBJCXX_STANDARD 20 OBJCXX_STANDARD_REQUIRED ON)
        target_compile_options(OrrelinSensorsService PRIVATE
            $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-arc>)
        target_link_libraries(OrrelinSensorsService PRIVATE "-framework Foundation"
            "-framework AppKit" "-framework ServiceManagement")
        # OrrelinSensors.app: Info.plist with the identifier, the project's version and no Dock
        # icon (LSUIElement); the application group comes from the entitlements it is signed
        # with, since the helper finds its container through its own signature.
        set_target_properties(OrrelinSensors PROPERTIES
            MACOSX_BUNDLE TRUE
            MACOSX_BUNDLE_INFO_PLIST
                ${CMAKE_CURRENT_SOURCE_DIR}/Sources/OrrelinSensors/Darwin/Info.plist.in
            MACOSX_BUNDLE_GUI_IDENTIFIER kelbo.orrelin.sensors
            MACOSX_BUNDLE_BUNDLE_NAME OrrelinSensors
            MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
            MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})
        # A team's signature with the hardened runtime and a secure timestamp, ready for the
        # notary service (README: shipping the helper); an ad hoc one as before.
        orrelin_codesign_arguments("${orrelin_signing_identity}"
            ${CMAKE_CURRENT_BINARY_DIR}/OrrelinSensors.entitlements
            $<TARGET_BUNDLE_DIR:OrrelinSensors> orrelin_codesign_arguments)
        add_custom_command(TARGET OrrelinSensors POST_BUILD
            COMMAND codesign ${orrelin_codesign_arguments}
            VERBATIM)
    endif()
endmacro()

macro(orrelin_system_install)
    if(ORRELIN_BUILD_PROGRAMS)
        # The Prometheus writer's launchd daemon, copied into /Library/LaunchDaemons by hand
        # once its user and folder exist (README).
        install(FILES ${ORRELIN_LAUNCHD_DAEMON}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/orrelin/launchd COMPONENT programs)
    endif()
endmacro()
