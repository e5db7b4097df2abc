# Installs the build into a scratch prefix, then configures, builds and runs two applications
# that find the package the way any application would: the tiny one beside this file, and the
# example in Examples/consumer that the README shows. A sanitizer build's library needs the
# sanitizer runtime at link time, which CONSUMER_LINK_FLAGS brings; a build with another C++
# library than the compiler's default (libc++) passes its choice in CONSUMER_CXX_FLAGS.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${ORRELIN_BUILD_DIR} --prefix ${WORK_DIR}/prefix
    RESULT_VARIABLE status)
if(status)
    message(FATAL_ERROR "install failed: ${status}")
endif()

# Configures, builds and runs the project in `source` as `name`, whose executable is `program`.
# (The installed headers themselves are checked by Tests/PublicHeaders.)
function(run_consumer name source program)
    set(build ${WORK_DIR}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINK_FLAGS}"
        RESULT_VARIABLE status)
    if(status)
        message(FATAL_ERROR "configuring ${name} failed: ${status}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} RESULT_VARIABLE status)
    if(status)
        message(FATAL_ERROR "building ${name} failed: ${status}")
    endif()
    execute_process(COMMAND ${build}/${program} RESULT_VARIABLE status OUTPUT_VARIABLE out)
    if(status)
        message(FATAL_ERROR "${name} failed: ${status}\n${out}")
    endif()
    message(STATUS "${name} says:\n${out}")
endfunction()

run_consumer(consumer ${CONSUMER_SOURCE_DIR} consumer)
run_consumer(example ${EXAMPLE_SOURCE_DIR} orrelin-example)
