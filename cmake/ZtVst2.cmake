# zt_add_vst2(<target> <display name>)
#
# Builds <target>_VST2, the plug-in's VST2 object for Linux hosts: <display name>.so in
# <target>_artefacts/<config>/VST, exporting VSTPluginMain and main_macho (formats/vst2). The processor,
# its identity and its editor come from the plug-in's shared code target <target>.

option(ZT_VST2 "Build a VST2 object of every plug-in" ON)

function(zt_add_vst2 target display_name)
    if(NOT ZT_VST2)
        return()
    endif()
    set(vst2_dir "${PROJECT_SOURCE_DIR}/formats/vst2")
    add_library(${target}_VST2 MODULE "${vst2_dir}/Vst2Entry.cpp")
    target_link_libraries(${target}_VST2 PRIVATE ${target} zt_vst2 zt_warnings)
    set_target_properties(${target}_VST2 PROPERTIES
        PREFIX ""
        SUFFIX ".so"
        OUTPUT_NAME "${display_name}"
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/$<CONFIG>/VST"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    # A host loads the object on its own, so every symbol resolves at link time; only the entry points
    # are exported, so two of our objects in one host never bind to each other's code.
    target_link_options(${target}_VST2 PRIVATE "LINKER:--no-undefined" "LINKER:--exclude-libs,ALL")
    set_property(GLOBAL APPEND PROPERTY ZT_VST2_TARGETS ${target}_VST2)
endfunction()
