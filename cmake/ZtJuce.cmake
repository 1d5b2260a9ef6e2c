# One static library holds every framework module, compiled once; plug-ins, tests, benchmarks and
# tools link it and inherit the include directories and definitions it was compiled with.

set(ZT_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_JACK=0
    JUCE_ALSA=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # Hosts address parameters by index in VST3 (and AAX), so saved automation stays valid.
    JUCE_FORCE_USE_LEGACY_PARAM_IDS=1
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LV2=0)

add_library(zt_juce STATIC)
target_link_libraries(zt_juce
    PRIVATE juce::juce_audio_utils juce::juce_dsp
    PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(zt_juce PUBLIC ${ZT_JUCE_DEFINITIONS})
# SYSTEM: the framework headers are not ours to keep warning-free.
target_include_directories(zt_juce SYSTEM INTERFACE $<TARGET_PROPERTY:zt_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zt_juce INTERFACE $<TARGET_PROPERTY:zt_juce,COMPILE_DEFINITIONS>)
set_target_properties(zt_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Warnings for our own code only: the framework's sources are not ours to fix.
add_library(zt_warnings INTERFACE)
target_compile_options(zt_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wunused
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

# The Standalone apps join a JACK graph (JACK2 or PipeWire's JACK) as well as ALSA. Only the device module
# reads the switch, so only it is compiled with JACK on; the backend opens libjack at run time, so nothing
# links against it and a machine without JACK still runs the apps on ALSA.
get_target_property(zt_juce_module_sources juce::juce_audio_devices INTERFACE_SOURCES)
list(FILTER zt_juce_module_sources INCLUDE REGEX "juce_audio_devices\\.cpp$")
# Each app joins the JACK graph under its own name (the framework would name every app "JUCEJack").
set(zt_jack_client_name [[(juce::JUCEApplicationBase::getInstance() != nullptr ? juce::JUCEApplicationBase::getInstance()->getApplicationName().toRawUTF8() : "zentrobel")]])
set_source_files_properties(${zt_juce_module_sources} TARGET_DIRECTORY zt_juce
    PROPERTIES COMPILE_OPTIONS "-UJUCE_JACK;-DJUCE_JACK=1;-DJUCE_JACK_CLIENT_NAME=${zt_jack_client_name}")
