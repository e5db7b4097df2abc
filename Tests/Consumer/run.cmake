# Installs the build into a scratch prefix, then configures, builds and runs a tiny application
# that finds the package the way any application would. A sanitizer build's library needs the
# sanitizer runtime at link time, which CONSUMER_LINK_FLAGS brings.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${ORRELIN_BUILD_DIR} --prefix ${WORK_DIR}/prefix
    RESULT_VARIABLE status)
if(status)
    message(FATAL_ERROR "install failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINK_FLAGS}"
    RESULT_VARIABLE status)
if(status)
    message(FATAL_ERROR "configuring the consumer failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE status)
if(status)
    message(FATAL_ERROR "building the consumer failed: ${status}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(status)
    message(FATAL_ERROR "the consumer failed: ${status}")
endif()
message(STATUS "consumer says: ${out}")
