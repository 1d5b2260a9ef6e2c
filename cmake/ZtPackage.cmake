# Install rules for every plug-in and the Debian package CPack makes of them.
#
#   cmake --install build --prefix /usr        # what the package holds, into a staging folder with DESTDIR
#   cpack --config build/CPackConfig.cmake     # zentrobel-plugins_<version>_<arch>.deb (scripts/package.sh)
#
# Layout, as Debian's plug-in hosts look for it: LV2 bundles (their presets inside) in lib/lv2, VST3 bundles
# in lib/vst3 and their factory presets in share/vst3/presets/<vendor>/<plug-in>, Linux VST2 objects in
# lib/lxvst, the Standalone apps in bin with a desktop entry, an icon and a manual page,
# and the manual and the licence in share/doc/<package>.

set(ZT_PACKAGE_NAME zentrobel-plugins)
set(ZT_PACKAGE_MAINTAINER "Zentrobel <plugins@zentrobel.com>")
set(ZT_PACKAGE_DOC_DIR "share/doc/${ZT_PACKAGE_NAME}")
set(ZT_PACKAGE_TEMPLATES "${PROJECT_SOURCE_DIR}/cmake/package")
set(ZT_PACKAGE_STAGE "${PROJECT_BINARY_DIR}/package")

find_program(ZT_GZIP gzip REQUIRED)

# zt_gzip(<source> <destination>): compressed the way Debian wants it (best, no name or time stamp).
function(zt_gzip source destination)
    execute_process(COMMAND "${ZT_GZIP}" -9nc "${source}" OUTPUT_FILE "${destination}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${source} failed")
    endif()
endfunction()

# zt_install_plugin(<target>): the install rules of one plug-in, in every format it builds.
function(zt_install_plugin target)
    get_target_property(source ${target} SOURCE_DIR)
    get_filename_component(folder "${source}" NAME)
    zt_plugin_identity(${folder} displayName name)
    zt_plugin_identity(${folder} description description)
    zt_plugin_identity(${folder} version version)
    set(app_id "com.zentrobel.${name}")

    if(TARGET ${target}_VST3)
        install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${target}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
                DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS COMPONENT plugins)
        # The factory presets, where VST3 hosts look for a vendor's presets: <vendor>/<plug-in>/.
        zt_plugin_identity(${folder} manufacturerName vendor)
        install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${target}_VST3,ZT_VST3_PRESETS>>"
                DESTINATION "share/vst3/presets/${vendor}" COMPONENT plugins)
    endif()

    if(TARGET ${target}_LV2)
        install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${target}_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
                DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS COMPONENT plugins)
    endif()

    if(TARGET ${target}_VST2)
        install(TARGETS ${target}_VST2 LIBRARY DESTINATION lib/lxvst COMPONENT plugins)
    endif()

    if(TARGET ${target}_Standalone)
        install(TARGETS ${target}_Standalone RUNTIME DESTINATION bin COMPONENT plugins)

        set(ZT_NAME "${name}")
        set(ZT_APP_ID "${app_id}")
        set(ZT_DESCRIPTION "${description}")
        string(TOUPPER "${name}" ZT_NAME_UPPER)
        string(SUBSTRING "${description}" 0 1 first)
        string(SUBSTRING "${description}" 1 -1 rest)
        string(TOLOWER "${first}" first)
        set(ZT_DESCRIPTION_LOWER "${first}${rest}")
        set(ZT_VERSION "${version}")
        set(ZT_PACKAGE "${ZT_PACKAGE_NAME}")
        # Each app's icon: a knob on a face whose colour and pointer angle come from the name.
        string(MD5 hash "${name}")
        string(SUBSTRING "${hash}" 0 6 ZT_ICON_COLOUR)
        string(SUBSTRING "${hash}" 6 2 angle_hex)
        math(EXPR angle "0x${angle_hex} % 270 + 135")
        # Fixed-point sine and cosine are not at hand in CMake; the pointer ends on one of eight points.
        math(EXPR sector "${angle} / 45 % 8")
        set(xs 46 42 32 22 18 22 32 42)
        set(ys 34 44 48 44 34 24 20 24)
        list(GET xs ${sector} ZT_ICON_POINTER_X)
        list(GET ys ${sector} ZT_ICON_POINTER_Y)

        set(stage "${ZT_PACKAGE_STAGE}/${name}")
        configure_file("${ZT_PACKAGE_TEMPLATES}/app.desktop.in" "${stage}/${app_id}.desktop" @ONLY)
        configure_file("${ZT_PACKAGE_TEMPLATES}/icon.svg.in" "${stage}/${app_id}.svg" @ONLY)
        configure_file("${ZT_PACKAGE_TEMPLATES}/app.1.in" "${stage}/${name}.1" @ONLY)
        zt_gzip("${stage}/${name}.1" "${stage}/${name}.1.gz")
        install(FILES "${stage}/${app_id}.desktop" DESTINATION share/applications COMPONENT plugins)
        install(FILES "${stage}/${app_id}.svg" DESTINATION share/icons/hicolor/scalable/apps COMPONENT plugins)
        install(FILES "${stage}/${name}.1.gz" DESTINATION share/man/man1 COMPONENT plugins)
    endif()
endfunction()

get_property(zt_install_targets GLOBAL PROPERTY ZT_PLUGIN_TARGETS)
foreach(target IN LISTS zt_install_targets)
    zt_install_plugin(${target})
endforeach()

# The manual and the licence.
# The product line ships as one package of one version, which every plug-in's identity states.
set(ZT_UPSTREAM_VERSION "")
foreach(folder IN LISTS ZT_PLUGINS)
    zt_plugin_identity(${folder} version version)
    if(ZT_UPSTREAM_VERSION AND NOT version STREQUAL ZT_UPSTREAM_VERSION)
        message(FATAL_ERROR "${folder} states version ${version}, the others ${ZT_UPSTREAM_VERSION}: the package has one")
    endif()
    set(ZT_UPSTREAM_VERSION "${version}")
endforeach()
set(ZT_PACKAGE_VERSION "${ZT_UPSTREAM_VERSION}-1")
set(ZT_PACKAGE "${ZT_PACKAGE_NAME}")
set(ZT_MAINTAINER "${ZT_PACKAGE_MAINTAINER}")
configure_file("${ZT_PACKAGE_TEMPLATES}/changelog.in" "${ZT_PACKAGE_STAGE}/changelog.Debian" @ONLY)
zt_gzip("${ZT_PACKAGE_STAGE}/changelog.Debian" "${ZT_PACKAGE_STAGE}/changelog.Debian.gz")
install(FILES "${ZT_PACKAGE_TEMPLATES}/copyright" "${ZT_PACKAGE_STAGE}/changelog.Debian.gz"
        DESTINATION "${ZT_PACKAGE_DOC_DIR}" COMPONENT plugins)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${ZT_PACKAGE_DOC_DIR}/manual" COMPONENT plugins
        FILES_MATCHING PATTERN "*.md")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/presets/" DESTINATION "${ZT_PACKAGE_DOC_DIR}/manual/presets"
        COMPONENT plugins FILES_MATCHING PATTERN "*.png")
# The pages show the panels from ../lookandfeel/panels, as in the source tree.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/lookandfeel/panels/" DESTINATION "${ZT_PACKAGE_DOC_DIR}/lookandfeel/panels"
        COMPONENT plugins FILES_MATCHING PATTERN "*.png")

# Binaries go in without their symbol tables, bundles included (install/strip only reaches targets).
install(CODE [[
    file(GLOB_RECURSE zt_installed LIST_DIRECTORIES FALSE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/*.so"
         "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/*")
    foreach(file IN LISTS zt_installed)
        execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note "${file}"
                        RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "strip ${file} failed")
        endif()
    endforeach()
]] COMPONENT plugins)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${ZT_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "Zentrobel")
set(CPACK_PACKAGE_CONTACT "${ZT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${ZT_UPSTREAM_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio-effect plug-ins: granular delay, modulated delay, reverser")
# CPack puts the summary in front as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Three audio-effect plug-ins sharing one look: brimmel, a granular delay whose
grains follow a twelve-step scale that MIDI notes switch; lagwell, a modulated
stereo delay with filtered, saturated feedback, freeze and tempo lock; tamblor,
which plays its input back in crossfaded reversed segments.
.
Each comes as an LV2 bundle, a VST3 bundle, a Linux VST2 object and a
Standalone app that plays through JACK or ALSA.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zentrobel.com")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The apps open libjack when they start and fall back to ALSA without it, so it is not a dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/package")
include(CPack)
