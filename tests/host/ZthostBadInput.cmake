# cmake -DZTHOST=<path> -P ZthostBadInput.cmake
# zthost answers bad input with exactly one line on stderr, nothing on stdout, and exit code 2.

# One case a line: the arguments, separated by spaces.
set(cases
    ""
    "--frobnicate"
    "/nonexistent/plugin.vst3"
    "/nonexistent/plugin.vst3 --set"
    "/nonexistent/plugin.vst3 --set fliptime"
    "/nonexistent/plugin.vst3 --set fliptime=1.5"
    "/nonexistent/plugin.vst3 --editor"
    "/nonexistent/plugin.vst3 --editor soon"
    "one.vst3 two.vst3")

set(failures "")
foreach(case IN LISTS cases)
    separate_arguments(arguments UNIX_COMMAND "${case}")
    execute_process(COMMAND "${ZTHOST}" ${arguments}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(REGEX REPLACE "\n$" "" error_line "${errors}")
    message("zthost ${case}\n  exit ${result}: ${error_line}")
    if(NOT result EQUAL 2 OR NOT output STREQUAL "" OR error_line MATCHES "\n" OR NOT error_line MATCHES "^zthost: ")
        list(APPEND failures "'${case}'")
    endif()
endforeach()

if(failures)
    list(JOIN failures ", " failures)
    message(FATAL_ERROR "zthost does not answer with one error line and exit 2 for: ${failures}")
endif()
