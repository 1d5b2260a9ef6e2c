include_guard(GLOBAL)

# zt_add_plugin_test_binaries(<prefix> <sources>... LIBRARIES <libraries>...): one test binary per plug-in,
# <prefix>_<plugin>_tests, linking the plug-in's code. Each plug-in's code defines the factory every format
# calls, so two cannot share a binary; ZT_PLUGIN_NAME tells the sources which plug-in they test.
function(zt_add_plugin_test_binaries prefix)
    cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
    foreach(plugin IN LISTS ZT_PLUGINS)
        zt_plugin_identity(${plugin} target plugin_target)
        set(name ${prefix}_${plugin}_tests)
        zt_add_test_binary(${name} ${ARG_UNPARSED_ARGUMENTS})
        target_compile_definitions(${name} PRIVATE ZT_PLUGIN_NAME="${plugin}")
        target_link_libraries(${name} PRIVATE ${plugin_target} ${ARG_LIBRARIES})
    endforeach()
endfunction()
