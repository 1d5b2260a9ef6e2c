# zt_add_engine(<name> <sources>...): a plug-in's audio engine as a static library. Its symbols are hidden and
# it is built without semantic interposition, so that inside the shared objects the formats load, calls between
# its own functions bind directly and can be inlined instead of going through the procedure linkage table.
function(zt_add_engine name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE zt_warnings)
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    if(NOT name STREQUAL zt_engine_support)
        target_link_libraries(${name} PUBLIC zt_engine_support)
    endif()
endfunction()
