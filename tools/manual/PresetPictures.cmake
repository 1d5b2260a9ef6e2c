# cmake -DRENDERER=<zentrobel-render> -DDOCS=<docs folder> -DSCRATCH=<folder> -P PresetPictures.cmake
# Each page's picture of its presets, docs/presets/<plug-in>.png, must be the one zentrobel-render --demo
# draws now; after a change to a preset or an engine:
#   zentrobel-render --demo --out-dir /tmp/demo && cp /tmp/demo/<plug-in>-presets.png docs/presets/<plug-in>.png

find_program(sox sox)
if(NOT sox)
    message(FATAL_ERROR "sox not found: the renderer draws the pictures with it; install Debian's sox")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${RENDERER}" --demo --out-dir "${SCRATCH}" --quiet RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "zentrobel-render --demo failed (exit ${result})")
endif()
file(GLOB drawn RELATIVE "${SCRATCH}" "${SCRATCH}/*-presets.png")
if(NOT drawn)
    message(FATAL_ERROR "zentrobel-render --demo drew no preset pictures")
endif()
set(stale "")
foreach(picture IN LISTS drawn)
    string(REGEX REPLACE "-presets\\.png$" "" plugin "${picture}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/${picture}"
                            "${DOCS}/presets/${plugin}.png" RESULT_VARIABLE differs)
    if(differs)
        list(APPEND stale "docs/presets/${plugin}.png")
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "stale: ${stale}; copy ${SCRATCH}/<plug-in>-presets.png over them")
endif()
message("the preset pictures are current: ${drawn}")
