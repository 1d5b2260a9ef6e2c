# cmake -DBUNDLE=<dir.lv2> -DURI=<plug-in URI> -DNAME=<display name> -P Lv2Info.cmake
# lilv's lv2info (Debian lilv-utils), searching only the bundle's folder through LV2_PATH, must list the
# plug-in under its URI and name, loaded from that bundle, with its factory presets.

find_program(lv2info lv2info)
if(NOT lv2info)
    message(FATAL_ERROR "lv2info not found: install Debian's lilv-utils")
endif()

get_filename_component(bundle "${BUNDLE}" ABSOLUTE)
get_filename_component(parent "${bundle}" DIRECTORY)
set(ENV{LV2_PATH} "${parent}")
execute_process(COMMAND "${lv2info}" "${URI}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lv2info does not list ${URI} with LV2_PATH=${parent} (exit ${result})")
endif()

string(REGEX MATCH "\n[ \t]*Name:[ \t]*([^\n]*)" name_line "${output}")
if(NOT CMAKE_MATCH_1 STREQUAL NAME)
    message(FATAL_ERROR "lv2info lists the name '${CMAKE_MATCH_1}', expected '${NAME}'")
endif()
string(REGEX MATCH "\n[ \t]*Bundle:[ \t]*file://([^\n]*)" bundle_line "${output}")
set(listed "${CMAKE_MATCH_1}")
# lilv writes the bundle as a file URI: undo its percent escapes (a space is %20).
while(listed MATCHES "%([0-9A-Fa-f][0-9A-Fa-f])")
    math(EXPR code "0x${CMAKE_MATCH_1}")
    string(ASCII ${code} character)
    string(REPLACE "%${CMAKE_MATCH_1}" "${character}" listed "${listed}")
endwhile()
if(NOT listed STREQUAL "${bundle}/")
    message(FATAL_ERROR "lv2info loads the plug-in from '${listed}', not from ${bundle}/")
endif()

# The presets come last, one label a line; the first of every bank is the defaults.
if(NOT output MATCHES "\n[ \t]*Presets:[ \t]*\n(.*\n)?[ \t]*Default[ \t]*\n")
    message(FATAL_ERROR "lv2info lists no preset 'Default' of ${URI}")
endif()
