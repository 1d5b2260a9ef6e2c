# zt_add_vst3_presets(<target> <display name> <manufacturer name>)
#
# Writes the plug-in's factory presets as VST3 preset files into
# <target>_artefacts/<config>/VST3Presets/<manufacturer>/<display name>, the folder layout VST3 hosts
# search under ~/.vst3/presets and /usr/share/vst3/presets. The generator <target>_vst3_presets links the
# processor and writes them after each link of its own; the folder is the target's ZT_VST3_PRESETS property.

function(zt_add_vst3_presets target display_name manufacturer)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/$<CONFIG>/VST3Presets/${manufacturer}/${display_name}")
    add_executable(${target}_vst3_presets "${PROJECT_SOURCE_DIR}/formats/vst3/Vst3PresetMain.cpp")
    target_link_libraries(${target}_vst3_presets PRIVATE ${target} zt_vst3_presets zt_warnings)
    add_custom_command(TARGET ${target}_vst3_presets POST_BUILD
        COMMAND ${target}_vst3_presets "${folder}"
        VERBATIM)
    add_dependencies(${target}_VST3 ${target}_vst3_presets)
    set_target_properties(${target}_VST3 PROPERTIES ZT_VST3_PRESETS "${folder}")
endfunction()
