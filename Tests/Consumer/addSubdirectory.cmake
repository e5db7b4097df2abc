# Orrelin as a subproject: Examples/consumer builds the library from this source tree with
# add_subdirectory() (-DORRELIN_SOURCE_DIR) and runs it. There Orrelin is a guest: it leaves the
# application's build type unset, writes no compile-commands file, adds no tests or benchmarks
# (whatever the application's own BUILD_TESTING says) and installs nothing, unless the
# application turns one on with Orrelin's option. One row per configuration; only the first is
# built and run, the others are configured and their build trees looked at.
# Run as: cmake -DPROJECT_DIR=<source tree> -DWORK_DIR=<scratch> -DGENERATOR=<generator>
#   -DCMAKE_C_COMPILER=<cc> -DCMAKE_CXX_COMPILER=<c++> [-DCXX_FLAGS=...] [-DC_LAUNCHER=...]
#   [-DCXX_LAUNCHER=...] -P Tests/Consumer/addSubdirectory.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})

# What Orrelin adds to the application's build tree (relative to it) for each thing it may do.
set(tests_added orrelin/Tests orrelin/CTestTestfile.cmake)
set(benchmarks_added orrelin/Benchmarks)
set(package_exported orrelin/CMakeFiles/Export)
set(compile_commands compile_commands.json)
set(programs_added orrelin/CMakeFiles/orrelin.dir orrelin/CMakeFiles/OrrelinSensors.dir
    orrelin/CMakeFiles/OrrelinMonitor.dir orrelin/CMakeFiles/OrrelinSensorsService.dir)
# Every target Orrelin defines carries its prefix, so none can meet one of the application's.
set(unprefixed_target orrelin/CMakeFiles/SMCShim.dir)

# name | options (comma-separated) | paths that must exist | paths that must not
# The first row, the one built and run, is on a machine without CLI11, which only the monitor
# needs: CMAKE_DISABLE_FIND_PACKAGE_CLI11 makes any find_package(CLI11) fail to find it.
set(rows
    "as a guest without CLI11|-DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON||tests_added,benchmarks_added,package_exported,compile_commands,programs_added,unprefixed_target"
    "programs asked for|-DORRELIN_BUILD_PROGRAMS=ON|programs_added|tests_added,unprefixed_target"
    "the application's BUILD_TESTING on|-DBUILD_TESTING=ON||tests_added,benchmarks_added"
    "tests asked for|-DORRELIN_BUILD_TESTS=ON|tests_added|benchmarks_added,package_exported"
    "benchmarks asked for|-DORRELIN_BUILD_BENCHMARKS=ON|benchmarks_added|tests_added"
    "install asked for|-DORRELIN_INSTALL=ON|package_exported|tests_added,benchmarks_added")

set(index 0)
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 options)
    list(GET fields 2 present)
    list(GET fields 3 absent)
    string(REPLACE "," ";" options "${options}")
    string(REPLACE "," ";" present "${present}")
    string(REPLACE "," ";" absent "${absent}")
    math(EXPR index "${index} + 1")
    set(build ${WORK_DIR}/example-${index})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR}/Examples/consumer -B ${build}
            -G ${GENERATOR} -DORRELIN_SOURCE_DIR=${PROJECT_DIR}
            -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
            "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
            "-DCMAKE_C_COMPILER_LAUNCHER=${C_LAUNCHER}"
            "-DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER}"
            ${options}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status)
        message(FATAL_ERROR "${name}: configuring the example failed: ${status}\n${out}")
    endif()
    foreach(kind IN LISTS present)
        foreach(path IN LISTS ${kind})
            if(NOT EXISTS ${build}/${path})
                message(FATAL_ERROR "${name}: expected ${path} (${kind}), which is missing")
            endif()
        endforeach()
    endforeach()
    foreach(kind IN LISTS absent)
        foreach(path IN LISTS ${kind})
            if(EXISTS ${build}/${path})
                message(FATAL_ERROR "${name}: found ${path} (${kind}), which Orrelin must not add")
            endif()
        endforeach()
    endforeach()
endforeach()

# The machine of the first row has no CLI11 indeed: asked for the programs, which need it,
# Orrelin cannot be configured there.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR}/Examples/consumer
        -B ${WORK_DIR}/programs-without-CLI11 -G ${GENERATOR} -DORRELIN_SOURCE_DIR=${PROJECT_DIR}
        -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON -DORRELIN_BUILD_PROGRAMS=ON
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status OR NOT out MATCHES "CLI11")
    message(FATAL_ERROR "the programs configured without CLI11 (${status}):\n${out}")
endif()

# The guest's build: the application's build type stays as the application left it (unset),
# the example builds and runs, and installing the application installs nothing of Orrelin.
set(build ${WORK_DIR}/example-1)
file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type MATCHES "^CMAKE_BUILD_TYPE:[A-Z]+=$")
    message(FATAL_ERROR "Orrelin chose a build type for the application: ${build_type}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status)
    message(FATAL_ERROR "building the example failed: ${status}\n${out}")
endif()
execute_process(COMMAND ${build}/orrelin-example RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(status)
    message(FATAL_ERROR "the example failed: ${status}\n${out}")
endif()
message(STATUS "the example says:\n${out}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status)
    message(FATAL_ERROR "installing the example failed: ${status}\n${out}")
endif()
file(GLOB_RECURSE installed ${WORK_DIR}/prefix/*)
if(installed)
    message(FATAL_ERROR "installing the application installed Orrelin's files: ${installed}")
endif()
