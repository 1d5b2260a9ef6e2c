# zt_torture_driver: the torture driver (Torture.cpp), one library that the per-plug-in torture programs
# and zthost's --torture both link. Each program brings the allocation counter it counts with (the
# sanitizer builds count through the runtime's hooks).
add_library(zt_torture_driver STATIC "${CMAKE_CURRENT_LIST_DIR}/Torture.cpp")
target_include_directories(zt_torture_driver PUBLIC "${CMAKE_CURRENT_LIST_DIR}"
                                                    "${PROJECT_SOURCE_DIR}/tests/support")
target_link_libraries(zt_torture_driver PUBLIC zt_frame PRIVATE zt_warnings)
