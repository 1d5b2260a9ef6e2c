# cmake -DZTHOST=<zthost> -DBUNDLE=<dir.vst3> -DPRESETS=<folder> -P Vst3Presets.cmake
# zthost loads every factory preset file of the folder into the VST3 build, as a host's preset browser
# does, and checks that the plug-in then saves the very component state the file holds: the preset's
# values and its name, byte for byte.

file(GLOB presets "${PRESETS}/*.vstpreset")
if(NOT presets)
    message(FATAL_ERROR "no .vstpreset files in ${PRESETS}: the factory presets are not built")
endif()
foreach(preset IN LISTS presets)
    # Without --check: the report's other checks belong to the host test of the bundle (its MIDI check,
    # for one, cannot tell a note from a preset that already holds what the note sets).
    execute_process(COMMAND "${ZTHOST}" "${BUNDLE}" --preset "${preset}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    get_filename_component(name "${preset}" NAME_WE)
    if(NOT result EQUAL 0)
        message("${output}${errors}")
        message(FATAL_ERROR "zthost: the VST3 build does not hold the preset ${name} (exit ${result})")
    endif()
    string(REGEX MATCH "preset +[^\n]*, named \"([^\"]*)\": loaded" loaded "${output}")
    if(NOT CMAKE_MATCH_1 STREQUAL name)
        message(FATAL_ERROR "the file ${name}.vstpreset holds the preset name '${CMAKE_MATCH_1}'")
    endif()
    if(NOT output MATCHES "the plug-in now saves the file's component state" OR output MATCHES "FAULT: [^\n]*preset")
        message("${output}")
        message(FATAL_ERROR "the VST3 build does not hold the preset ${name}")
    endif()
    message("${name}: loaded, the plug-in saves the file's component state")
endforeach()
