# The C interface: liborrelin, a shared library with a soname over the C++ library, whose only
# header is <orrelin.h> and whose only exported symbols are the orrelin_ functions. It is what an
# application in another language (Swift, Python, Go, Rust) links. Included once by
# CMakeLists.txt after the library's own targets.
#
#   target OrrelinC, file liborrelin.so.0 (liborrelin.0.dylib on macOS), alias Orrelin::orrelin
#   installed: the library (component "runtime": Debian's liborrelin0), the header, the
#   pkg-config file orrelin.pc and the CMake package Orrelin (component "development")

orrelin_sources(ORRELIN_C_SOURCES C ${ORRELIN_SYSTEM} ${PROJECT_SOURCE_DIR})
add_library(OrrelinC SHARED ${ORRELIN_C_SOURCES})
add_library(Orrelin::orrelin ALIAS OrrelinC)
# The soname follows the project's major version: within it the header only grows (see
# orrelin.h), so a program linked against liborrelin.so.0 keeps working with every 0.x.
set_target_properties(OrrelinC PROPERTIES
    OUTPUT_NAME orrelin
    EXPORT_NAME orrelin
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PUBLIC_HEADER Sources/OrrelinC/orrelin.h)
target_compile_features(OrrelinC PUBLIC c_std_11 PRIVATE cxx_std_20)
target_include_directories(OrrelinC
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/Sources/OrrelinC>
           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${PROJECT_SOURCE_DIR}/Sources)
target_compile_definitions(OrrelinC PRIVATE
    ORRELIN_PROJECT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    ORRELIN_PROJECT_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    ORRELIN_PROJECT_VERSION_PATCH=${PROJECT_VERSION_PATCH})
target_link_libraries(OrrelinC PRIVATE $<BUILD_INTERFACE:orrelin_build_flags>
    Orrelin::OrrelinCore)
# Only the orrelin_ names leave the library: visibility hides this module's own code, and the
# export list hides what the static libraries below bring along (the C++ library, inline code
# of the C++ runtime), so none of it can clash with, or be bound to, a program's own copy.
if(APPLE)
    set_target_properties(OrrelinC PROPERTIES INSTALL_NAME_DIR ${CMAKE_INSTALL_FULL_LIBDIR})
    target_link_options(OrrelinC PRIVATE
        LINKER:-exported_symbols_list,${PROJECT_SOURCE_DIR}/packaging/c-interface/orrelin.exports)
else()
    # --no-undefined: a library this one needs but does not name fails the link here, not the
    # application's. Clang's sanitizers resolve their runtime in the program, so not there.
    set(orrelin_c_instrumented $<OR:$<BOOL:${ORRELIN_SANITIZE}>,$<BOOL:${ORRELIN_SANITIZE_THREADS}>,$<BOOL:${ORRELIN_FUZZ}>>)
    target_link_options(OrrelinC PRIVATE $<$<NOT:${orrelin_c_instrumented}>:LINKER:--no-undefined>
        LINKER:--version-script=${PROJECT_SOURCE_DIR}/packaging/c-interface/orrelin.map)
    set_target_properties(OrrelinC PROPERTIES LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/packaging/c-interface/orrelin.map)
endif()

if(ORRELIN_INSTALL)
    install(TARGETS OrrelinC EXPORT OrrelinTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
            NAMELINK_COMPONENT development
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
    install(EXPORT OrrelinTargets NAMESPACE Orrelin::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orrelin COMPONENT development)
    configure_package_config_file(packaging/c-interface/OrrelinConfig.cmake.in
        ${PROJECT_BINARY_DIR}/OrrelinConfig.cmake
        INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orrelin)
    write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrrelinConfigVersion.cmake
        COMPATIBILITY SameMajorVersion)
    install(FILES ${PROJECT_BINARY_DIR}/OrrelinConfig.cmake
        ${PROJECT_BINARY_DIR}/OrrelinConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orrelin COMPONENT development)
    # pkg-config wants absolute folders: a relative install folder is taken from the prefix
    # the build was configured with (a staged install configures its stage as the prefix).
    foreach(folder LIBDIR INCLUDEDIR)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
            set(orrelin_pc_${folder} "${CMAKE_INSTALL_${folder}}")
        else()
            set(orrelin_pc_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
        endif()
    endforeach()
    configure_file(packaging/c-interface/orrelin.pc.in ${PROJECT_BINARY_DIR}/orrelin.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/orrelin.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endif()
