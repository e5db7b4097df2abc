# The library's public surface as an application meets it: installs the build into a scratch
# prefix, then checks that the installed headers are exactly the list in
# cmake/OrrelinCoreHeaders.cmake (no header slips in beside it, none is left out), that none of
# them declares the helper's own services or includes a header that was not installed, and that
# each compiles on its own, included twice, against the installed package alone.
# Run as: cmake -DPROJECT_DIR=<source tree> -DORRELIN_BUILD_DIR=<build> -DWORK_DIR=<scratch>
#   -DGENERATOR=<generator> -DCMAKE_CXX_COMPILER=<compiler> [-DCXX_FLAGS=<flags>]
#   -P Tests/PublicHeaders/run.cmake
cmake_minimum_required(VERSION 3.25)
include(${PROJECT_DIR}/cmake/OrrelinCoreHeaders.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${ORRELIN_BUILD_DIR} --prefix ${WORK_DIR}/prefix
    RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
    message(FATAL_ERROR "install failed: ${status}")
endif()

set(include_dir ${WORK_DIR}/prefix/include)
file(GLOB_RECURSE installed RELATIVE ${include_dir} ${include_dir}/*)
# Beside them, the C interface's one header (cmake/CInterface.cmake), which compiles as C++ too.
set(listed ${ORRELIN_CORE_PUBLIC_HEADERS} orrelin.h)
set(extra ${installed})
list(REMOVE_ITEM extra ${listed})
set(missing ${listed})
if(installed)
    list(REMOVE_ITEM missing ${installed})
endif()
if(extra OR missing)
    message(FATAL_ERROR "the installed headers differ from cmake/OrrelinCoreHeaders.cmake:\n"
        "  installed but not listed: ${extra}\n  listed but not installed: ${missing}")
endif()

foreach(header IN LISTS installed)
    file(READ ${include_dir}/${header} text)
    # Nothing of the helper's own services (its run loop and timers, the login item, the running
    # instances and their lock) belongs to the library's surface.
    if(text MATCHES "(class|struct) (Application|Timer|RunLoopSystem|LoginItemService|RunningApplication|InstanceClaim)[ \n{;]"
            OR text MATCHES "(instanceLockFile|claimInstance|runningInstances)\\(")
        message(FATAL_ERROR "${header} declares one of the helper's own services")
    endif()
    # Quoted includes are the project's own headers; each must be installed too.
    file(STRINGS ${include_dir}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
        if(NOT included IN_LIST installed)
            message(FATAL_ERROR "${header} includes ${included}, which is not installed")
        endif()
    endforeach()
endforeach()

set(build ${WORK_DIR}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G ${GENERATOR}
        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DHEADERS=${installed}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status)
    message(FATAL_ERROR "configuring the header check failed: ${status}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status)
    message(FATAL_ERROR "an installed header does not compile on its own:\n${out}")
endif()
list(LENGTH installed count)
message(STATUS "${count} installed headers, each compiling on its own")
