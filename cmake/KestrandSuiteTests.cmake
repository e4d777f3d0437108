# Each test suite of a test program is one CTest test that runs the suite's cases in one process.
# A test process of the sanitizer build takes about half a second to start and to check for leaks
# at its end; one per suite instead of one per case spares CTest most of those starts.
#
# ks_discover_suites(target [EACH_CASE] TIMEOUT seconds PROPERTIES ...) lists the program's suites
# when CTest runs (after the program is rebuilt) and adds a test named after each suite; with
# EACH_CASE, one test per case, for programs whose cases need a process each.
set(KS_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KestrandSuiteTestsAdd.cmake)

function(ks_discover_suites target)
    cmake_parse_arguments(ARG "EACH_CASE" "TIMEOUT" "PROPERTIES" ${ARGN})
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    string(CONCAT text
        "set(program [==[$<TARGET_FILE:${target}>]==])\n"
        "set(tests_file [==[${tests_file}]==])\n"
        "if(NOT EXISTS \"\${program}\")\n"
        "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
        "  return()\n"
        "endif()\n"
        "if(NOT EXISTS \"\${tests_file}\" OR NOT \"\${tests_file}\" IS_NEWER_THAN \"\${program}\"\n"
        "   OR NOT \"\${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"\n"
        "   OR NOT \"\${tests_file}\" IS_NEWER_THAN [==[${KS_SUITE_TESTS_SCRIPT}]==])\n"
        "  set(KS_SUITE_PROGRAM \"\${program}\")\n"
        "  set(KS_SUITE_TESTS_FILE \"\${tests_file}\")\n"
        "  set(KS_SUITE_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
        "  set(KS_SUITE_TIMEOUT [==[${ARG_TIMEOUT}]==])\n"
        "  set(KS_SUITE_EACH_CASE ${ARG_EACH_CASE})\n"
        "  set(KS_SUITE_PROPERTIES [==[${ARG_PROPERTIES}]==])\n"
        "  include([==[${KS_SUITE_TESTS_SCRIPT}]==])\n"
        "endif()\n"
        "include(\"\${tests_file}\")\n")
    file(GENERATE OUTPUT "${include_file}" CONTENT "${text}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
