# zt_add_plugin(<folder> SOURCES <files>...)
#
# Reads <folder>/identity.json, the single table of what the plug-in declares to hosts, and
#  - adds the framework plug-in target in every format of ZT_FORMATS but LV2, named from the table;
#  - for LV2 in ZT_FORMATS, adds our own LV2 bundle <target>_LV2 (cmake/ZtLv2.cmake);
#  - generates <folder>/Identity.h (namespace <folder>, constant kIdentity) for the code;
#  - exposes the target name as ZT_PLUGIN_TARGET in the caller's scope and appends it to the global
#    property ZT_PLUGIN_TARGETS, which tests and tools iterate; keeps the table for zt_plugin_identity;
#  - adds the VST2 object <target>_VST2 (cmake/ZtVst2.cmake);
#  - builds the Standalone app from formats/standalone, the factory presets in its options menu;
#  - with VST3 in ZT_FORMATS, writes the factory presets as VST3 preset files (cmake/ZtVst3Presets.cmake).

include(ZtVst2)
include(ZtLv2)
include(ZtVst3Presets)

function(zt_identity_get out json)
    string(JSON value ERROR_VARIABLE err GET "${json}" ${ARGN})
    if(err)
        message(FATAL_ERROR "identity.json: ${err}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# zt_plugin_identity(<folder> <key> <out>): one field of the identity table of the plug-in zt_add_plugin
# added from <folder> ("target" for its target name), so no other file reads identity.json again.
function(zt_plugin_identity folder key out)
    get_property(json GLOBAL PROPERTY ZT_PLUGIN_IDENTITY_${folder})
    if(NOT json)
        message(FATAL_ERROR "zt_plugin_identity: no plug-in was added from the folder ${folder}")
    endif()
    zt_identity_get(value "${json}" ${key})
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(zt_cpp_bool out value)
    if(value)
        set(${out} "true" PARENT_SCOPE)
    else()
        set(${out} "false" PARENT_SCOPE)
    endif()
endfunction()

function(zt_add_plugin folder)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    set(identity_file "${CMAKE_CURRENT_SOURCE_DIR}/identity.json")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${identity_file}")
    file(READ "${identity_file}" json)

    foreach(key target displayName manufacturerName manufacturerCode pluginCode version website
                aaxIdentifier aaxCategory auExportPrefix stateRootTag stateVersion receivesMidi producesMidi isSynth)
        zt_identity_get(${key} "${json}" ${key})
    endforeach()

    # The version code carries the version as 0xMMmmPPPP (0.9.2 -> 0x00090002).
    string(REPLACE "." ";" parts "${version}")
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 patch)
    math(EXPR version_code "(${major} << 24) | (${minor} << 16) | ${patch}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" version_hex "${version_code}")
    string(LENGTH "${version_hex}" hex_length)
    math(EXPR pad "8 - ${hex_length}")
    string(REPEAT "0" ${pad} zeros)
    set(version_code "0x${zeros}${version_hex}")

    string(JSON config_count LENGTH "${json}" channelConfigurations)
    math(EXPR last "${config_count} - 1")
    set(configs "")
    foreach(i RANGE ${last})
        zt_identity_get(ins "${json}" channelConfigurations ${i} inputs)
        zt_identity_get(outs "${json}" channelConfigurations ${i} outputs)
        string(APPEND configs "{ ${ins}, ${outs} }, ")
    endforeach()

    zt_cpp_bool(receives_midi_cpp ${receivesMidi})
    zt_cpp_bool(produces_midi_cpp ${producesMidi})
    zt_cpp_bool(is_synth_cpp ${isSynth})
    set(lv2_uri "${website}/plugins/${displayName}")

    set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/Identity.h.in" "${generated_dir}/${folder}/Identity.h" @ONLY)

    if(receivesMidi)
        set(needs_midi_in TRUE)
    else()
        set(needs_midi_in FALSE)
    endif()
    if(producesMidi)
        set(needs_midi_out TRUE)
    else()
        set(needs_midi_out FALSE)
    endif()

    # The framework builds every format but LV2, which is our own layer.
    set(framework_formats ${ZT_FORMATS})
    list(REMOVE_ITEM framework_formats LV2)

    juce_add_plugin(${target}
        PRODUCT_NAME "${displayName}"
        COMPANY_NAME "${manufacturerName}"
        COMPANY_WEBSITE "${website}"
        BUNDLE_ID "${aaxIdentifier}"
        PLUGIN_MANUFACTURER_CODE ${manufacturerCode}
        PLUGIN_CODE ${pluginCode}
        VERSION ${version}
        FORMATS ${framework_formats}
        IS_SYNTH ${isSynth}
        NEEDS_MIDI_INPUT ${needs_midi_in}
        NEEDS_MIDI_OUTPUT ${needs_midi_out}
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${generated_dir}")
    target_link_libraries(${target} PUBLIC zt_frame PRIVATE zt_warnings)

    # The Standalone app is the framework's, with the factory presets in its options menu.
    if(TARGET ${target}_Standalone)
        target_sources(${target}_Standalone PRIVATE "${PROJECT_SOURCE_DIR}/formats/standalone/StandaloneApp.cpp")
        target_compile_definitions(${target}_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
        target_link_libraries(${target}_Standalone PRIVATE zt_warnings)
    endif()

    if(LV2 IN_LIST ZT_FORMATS)
        zt_add_lv2(${target} "${displayName}" "${lv2_uri}")
    endif()
    zt_add_vst2(${target} "${displayName}")
    if(VST3 IN_LIST ZT_FORMATS)
        zt_add_vst3_presets(${target} "${displayName}" "${manufacturerName}")
    endif()

    set_property(GLOBAL PROPERTY ZT_PLUGIN_IDENTITY_${folder} "${json}")
    set(ZT_PLUGIN_TARGET ${target} PARENT_SCOPE)
    set_property(GLOBAL APPEND PROPERTY ZT_PLUGIN_TARGETS ${target})
endfunction()
