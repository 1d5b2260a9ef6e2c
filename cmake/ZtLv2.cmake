# zt_add_lv2(<target> <display name> <plug-in URI>)
#
# Builds <target>_LV2, the plug-in's LV2 bundle <display name>.lv2 in <target>_artefacts/<config>/LV2: the
# shared object <display name>.so (plug-in and editor, formats/lv2) and its Turtle, which the generator
# <target>_lv2_turtle writes after each link from the processor's identity, parameter table and defaults.
# The bundle's folder is the target's ZT_LV2_BUNDLE property (and JUCE_PLUGIN_ARTEFACT_FILE, which the
# tests read for every format).

function(zt_add_lv2 target display_name uri)
    set(lv2_dir "${PROJECT_SOURCE_DIR}/formats/lv2")
    set(bundle "${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/$<CONFIG>/LV2/${display_name}.lv2")

    add_library(${target}_LV2 MODULE "${lv2_dir}/Lv2Entry.cpp")
    target_link_libraries(${target}_LV2 PRIVATE ${target} zt_lv2 zt_warnings)
    target_compile_definitions(${target}_LV2 PRIVATE ZT_LV2_URI="${uri}")
    set_target_properties(${target}_LV2 PROPERTIES
        PREFIX ""
        SUFFIX ".so"
        OUTPUT_NAME "${display_name}"
        LIBRARY_OUTPUT_DIRECTORY "${bundle}"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE
        ZT_LV2_BUNDLE "${bundle}"
        ZT_LV2_URI "${uri}"
        JUCE_PLUGIN_ARTEFACT_FILE "${bundle}")
    # A host loads the object on its own, so every symbol resolves at link time; only the two descriptor
    # functions are exported, so two of our bundles in one host never bind to each other's code.
    target_link_options(${target}_LV2 PRIVATE "LINKER:--no-undefined" "LINKER:--exclude-libs,ALL")

    add_executable(${target}_lv2_turtle "${lv2_dir}/Lv2TurtleMain.cpp")
    target_link_libraries(${target}_lv2_turtle PRIVATE ${target} zt_lv2 zt_warnings)
    add_dependencies(${target}_LV2 ${target}_lv2_turtle)
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
        COMMAND ${target}_lv2_turtle "${bundle}" "${display_name}.so"
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY ZT_LV2_TARGETS ${target}_LV2)
endfunction()
