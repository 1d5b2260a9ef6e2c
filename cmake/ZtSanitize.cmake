# ZT_SANITIZE builds everything (the framework's modules included) under runtime checks:
#   address  - AddressSanitizer with UndefinedBehaviorSanitizer, every report fatal
#   thread   - ThreadSanitizer
#   fuzzer   - as address, with libFuzzer's coverage hooks (clang only), for the fuzz targets
# Empty (the default) builds without them.

set(ZT_SANITIZE "" CACHE STRING "Runtime checks for the whole build: address, thread, fuzzer or empty")
set_property(CACHE ZT_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

set(zt_sanitize_address -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
if(ZT_SANITIZE STREQUAL "address")
    set(zt_sanitize_flags ${zt_sanitize_address})
elseif(ZT_SANITIZE STREQUAL "thread")
    set(zt_sanitize_flags -fsanitize=thread)
elseif(ZT_SANITIZE STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ZT_SANITIZE=fuzzer needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(zt_sanitize_flags ${zt_sanitize_address} -fsanitize=fuzzer-no-link)
elseif(NOT ZT_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ZT_SANITIZE must be address, thread, fuzzer or empty, not '${ZT_SANITIZE}'")
endif()

# The framework's modules take minutes to compile with the checks on two cores; OFF compiles them as the
# ordinary build does (a ccache hit after it) and checks only our code and the plug-in client around it.
# ThreadSanitizer then misses the framework's own atomics, so its full run wants ON.
option(ZT_SANITIZE_FRAMEWORK "Compile the framework's modules (zt_juce) with the ZT_SANITIZE checks too" ON)

if(zt_sanitize_flags)
    add_compile_options(${zt_sanitize_flags} -fno-omit-frame-pointer)
    add_link_options(${zt_sanitize_flags})
    if(NOT ZT_SANITIZE_FRAMEWORK)
        # zt_juce exists once the top-level list has been read; its own options are only the ones above.
        cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL
                       set_property TARGET zt_juce PROPERTY COMPILE_OPTIONS "")
    endif()
endif()
