# A program's manual page and its --help name the same options: every option --help lists has
# an entry in the page's OPTIONS section, and every entry there is an option --help lists, so
# that neither can gain or lose one alone.
#   cmake -DPROGRAM=<executable> -DPAGE=<roff page> -P ListsEveryOption.cmake

# "--login-item=on" and "--login-item=off" are one option.
function(option_names text out)
    string(REGEX MATCHALL "--[a-z][a-z-]*" names "${text}")
    list(REMOVE_DUPLICATES names)
    list(SORT names)
    set(${out} ${names} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help ended with ${status}")
endif()
option_names("${help}" listed)

# The entries of the OPTIONS section: each starts a line with the option in bold.
file(READ ${PAGE} page)
string(REGEX MATCH "\n\\.SH OPTIONS\n(.*)" section "${page}")
string(REGEX REPLACE "\n\\.SH .*" "" section "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "(^|\n)\\\\fB--[a-z][a-z-]*" entry_lines "${section}")
option_names("${entry_lines}" documented)

list(LENGTH listed listed_count)
if(listed_count LESS 3)
    message(FATAL_ERROR "${PROGRAM} --help lists only '${listed}': is it the help text?")
endif()
set(missing ${listed})
list(REMOVE_ITEM missing ${documented})
set(unknown ${documented})
list(REMOVE_ITEM unknown ${listed})
if(missing OR unknown)
    message(FATAL_ERROR "${PAGE} and --help differ: not in the page's OPTIONS: '${missing}'; "
        "in the page but not in --help: '${unknown}'")
endif()
message(STATUS "${PAGE}: ${documented}")
