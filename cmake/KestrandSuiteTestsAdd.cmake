# Run by CTest through a program's suites include file: lists the program's test suites and writes
# one add_test per suite with at least one case that is not turned off (or one per such case).
execute_process(
    COMMAND "${KS_SUITE_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${KS_SUITE_WORKING_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${KS_SUITE_PROGRAM} failed (${result}):\n${errors}")
endif()

set(text "")
function(add_one name filter)
    string(APPEND text
        "add_test([==[${name}]==] [==[${KS_SUITE_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${KS_SUITE_WORKING_DIR}]==]"
        " TIMEOUT ${KS_SUITE_TIMEOUT}")
    set(properties ${KS_SUITE_PROPERTIES})
    while(properties)
        list(POP_FRONT properties property value)
        string(APPEND text " ${property} [==[${value}]==]")
    endwhile()
    string(APPEND text ")\n")
    set(text "${text}" PARENT_SCOPE)
endfunction()

set(suite "")
set(enabled FALSE)
string(REPLACE "\n" ";" lines "${listing}")
# A last line that looks like a suite closes the real last one.
list(APPEND lines "END.")
foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^([^ ]+)\\.$")
        if(suite AND enabled AND NOT KS_SUITE_EACH_CASE)
            add_one("${suite}" "${suite}.*")
        endif()
        set(suite "${CMAKE_MATCH_1}")
        set(enabled FALSE)
        if(suite MATCHES "(^|/)DISABLED_")
            set(suite "")
        endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)$")
        set(case "${CMAKE_MATCH_1}")
        if(NOT case MATCHES "^DISABLED_")
            set(enabled TRUE)
            if(KS_SUITE_EACH_CASE)
                add_one("${suite}.${case}" "${suite}.${case}")
            endif()
        endif()
    endif()
endforeach()
file(WRITE "${KS_SUITE_TESTS_FILE}.tmp" "${text}")
file(RENAME "${KS_SUITE_TESTS_FILE}.tmp" "${KS_SUITE_TESTS_FILE}")
