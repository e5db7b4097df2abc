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

# The installed headers are the library's public surface: nothing of the helper's own services
# (its run loop and timers, the login item, the running instances and their lock) may be among
# them.
file(GLOB_RECURSE installed_headers RELATIVE ${WORK_DIR}/prefix/include
    ${WORK_DIR}/prefix/include/*.hpp ${WORK_DIR}/prefix/include/*.h)
if(NOT installed_headers)
    message(FATAL_ERROR "no headers were installed")
endif()
foreach(header IN LISTS installed_headers)
    file(READ ${WORK_DIR}/prefix/include/${header} text)
    if(text MATCHES "(class|struct) (Application|Timer|RunLoopSystem|LoginItemService|RunningApplication|InstanceClaim)[ \n{;]"
            OR text MATCHES "(instanceLockFile|claimInstance|runningInstances)\\(")
        message(FATAL_ERROR "${header} declares one of the helper's own services")
    endif()
endforeach()

# Configures, builds and runs the project in `source` as `name`, whose executable is `program`.
# Each is told the installed headers (a list, so passed quoted as one argument); the example has
# no use for them, hence no warning about unused variables.
function(run_consumer name source program)
    set(build ${WORK_DIR}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} --no-warn-unused-cli
        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        "-DINSTALLED_HEADERS=${installed_headers}"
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
