# The C interface as an application in C finds it: installs the build into a scratch prefix,
# then configures, builds and runs Examples/c-consumer, which asks find_package(Orrelin) for
# Orrelin::orrelin. Run as a script with -DORRELIN_BUILD_DIR=<build> -DEXAMPLE_SOURCE_DIR=<dir>
# -DWORK_DIR=<scratch> -DGENERATOR=<generator> -DCMAKE_C_COMPILER=<compiler>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${ORRELIN_BUILD_DIR} --prefix ${WORK_DIR}/prefix
    RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
    message(FATAL_ERROR "install failed: ${status}")
endif()
set(build ${WORK_DIR}/example)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${EXAMPLE_SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    RESULT_VARIABLE status)
if(status)
    message(FATAL_ERROR "configuring the C example failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} RESULT_VARIABLE status)
if(status)
    message(FATAL_ERROR "building the C example failed: ${status}")
endif()
# The installed library is found through the program's run path, which CMake set to the prefix.
execute_process(COMMAND ${build}/orrelin-c-example RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(status)
    message(FATAL_ERROR "the C example failed: ${status}\n${out}")
endif()
if(NOT out MATCHES "liborrelin [0-9]+\\.[0-9]+\\.[0-9]+\n")
    message(FATAL_ERROR "the C example named no library version:\n${out}")
endif()
message(STATUS "the C example says:\n${out}")
