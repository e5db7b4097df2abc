# Debian packages from the install rules, with CPack's DEB generator:
#   orrelin         the monitor and the helper, their manual pages, shell completion, the
#                   systemd units and the system user of the Prometheus service
#   liborrelin-dev  the static libraries, the public headers and the CMake package, and the C
#                   interface's header, pkg-config file and CMake package
#   liborrelin0     the C interface's shared library, liborrelin.so.0
# Configure with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does), then `cpack -G DEB`.
# Each install rule names its component: "programs", "development" or "runtime".

set(ORRELIN_PACKAGE_MAINTAINER "Orrelin developers <orrelin@kelbo.invalid>" CACHE STRING
    "The Maintainer of the Debian packages")
set(ORRELIN_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orrelin)
set(CPACK_PACKAGE_VENDOR Kelbo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORRELIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL programs development runtime)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORRELIN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kelbo.invalid/orrelin")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME orrelin)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# The shared libraries the programs load, as dpkg-shlibdeps finds them (added to the list here);
# adduser creates the service's system user in postinst.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "adduser")
# The first line is the synopsis; CPack indents the rest and marks the empty line.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "system monitor for the terminal, JSON and Prometheus, with a sensor helper
orrelin shows the machine's CPU load per processor, memory and swap, volumes,
network throughput, battery, SMC temperatures sorted into groups, and fans: as
an 80-column view redrawn in place, as JSON lines for scripts, or as a textfile
for Prometheus' node_exporter. OrrelinSensors publishes the temperatures and
fans every 2 seconds for a monitor that may not read them itself.

The package brings a systemd user service for the helper and a hardened system
service that writes the Prometheus textfile as an unprivileged user, both
disabled.")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liborrelin-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Static libraries load nothing; what an application needs to link them is declared, and the
# shared library its liborrelin.so link names, of exactly this version.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "nlohmann-json3-dev (>= 3.11), libicu-dev, liborrelin0 (= ${PROJECT_VERSION}-${ORRELIN_PACKAGE_RELEASE})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "system figures as plain value records (development files)
OrrelinCore turns the machine's counters into plain value records: CPU load per
processor, memory and swap, volumes, network throughput, battery, SMC
temperatures and fans, gathered into one snapshot per call.

This package holds the static libraries, the public headers and the CMake
package (find_package(OrrelinCore), target Orrelin::OrrelinCore), and for the
C interface <orrelin.h>, the pkg-config file orrelin.pc and the CMake package
(find_package(Orrelin), target Orrelin::orrelin).")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liborrelin0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The shared library's own dependencies, and the shlibs file through which programs linked
# against it depend on this package (CPack writes it for every package that holds a shared
# library, which only this one does); the trigger runs ldconfig once it is unpacked.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/liborrelin0/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "system figures as plain value records (C interface)
liborrelin is the C interface of OrrelinCore: CPU load per processor, memory
and swap, volumes, network and disk throughput, load averages, battery, SMC
temperatures and fans, gathered into one snapshot per call, with the display
texts and threshold rules of a system monitor, for programs in any language
that can call C.

This package holds the shared library liborrelin.so.0.")

# Every Debian package carries its copyright and a changelog in /usr/share/doc/<package>/.
string(TIMESTAMP ORRELIN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ORRELIN_DEBIAN_VERSION ${PROJECT_VERSION}-${ORRELIN_PACKAGE_RELEASE})
set(orrelin_package_names orrelin liborrelin-dev liborrelin0)
foreach(component package IN ZIP_LISTS CPACK_COMPONENTS_ALL orrelin_package_names)
    set(changelog ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${changelog} @ONLY)
    execute_process(COMMAND gzip -9 -n -f -k ${changelog})
    install(FILES ${changelog}.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component}
        EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
