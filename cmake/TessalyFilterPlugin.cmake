# Filter plug-ins: a loadable module in a bundle folder that hosts find by its layout.
#
#   tessaly_add_filter_plugin(<target> SOURCES <files>... EXPORTS <symbols>...
#                             [NAME <bundle name>] [IDENTIFIER <bundle id>] [LIBRARIES <libs>...] [INSTALL])
#
# builds <target> as a MODULE library with hidden visibility, exporting only EXPORTS (version script),
# linked with --no-undefined so a missing symbol fails the build instead of the host's dlopen, into
#   <build>/lib/tessaly-pro/plugins/<name>.plugin/Contents/Linux/<name>.so
# beside Contents/Info.plist. INSTALL adds the same layout to the install tree. A plug-in runs inside a
# host process: it may link the framework (tessaly_juce) and system libraries, never a library of the
# program; the check at the end of configuration fails the build otherwise.
include_guard(GLOBAL)

# Cached so that every directory sees it, not only the first one that includes this file.
set(TESSALY_PLUGIN_BUNDLE_ROOT "${CMAKE_BINARY_DIR}/lib/tessaly-pro/plugins" CACHE INTERNAL "")

function(tessaly_add_filter_plugin target)
    cmake_parse_arguments(ARG "INSTALL" "NAME;IDENTIFIER" "SOURCES;EXPORTS;LIBRARIES" ${ARGN})
    if(NOT ARG_SOURCES OR NOT ARG_EXPORTS)
        message(FATAL_ERROR "tessaly_add_filter_plugin(${target}): SOURCES and EXPORTS are required")
    endif()
    if(NOT ARG_NAME)
        set(ARG_NAME ${target})
    endif()
    if(NOT ARG_IDENTIFIER)
        set(ARG_IDENTIFIER "org.tessaly.${ARG_NAME}")
    endif()

    set(_contents "${TESSALY_PLUGIN_BUNDLE_ROOT}/${ARG_NAME}.plugin/Contents")
    set(_script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map")
    list(JOIN ARG_EXPORTS "; " _globals)
    file(WRITE "${_script}.in" "{\n  global: ${_globals};\n  local: *;\n};\n")
    configure_file("${_script}.in" "${_script}" COPYONLY)

    add_library(${target} MODULE ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    set_target_properties(${target} PROPERTIES
        PREFIX "" OUTPUT_NAME "${ARG_NAME}" SUFFIX ".so"
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY "${_contents}/Linux"
        LINK_DEPENDS "${_script}")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${_script}")
    # Under clang's fuzzer instrumentation the sanitizer and coverage runtimes live in the host
    # executable, never in a module, so their symbols are undefined here by design.
    if(NOT TESSALY_FUZZ)
        target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
    if(COMMAND tessaly_set_warnings)
        tessaly_set_warnings(${target})
    endif()

    # No DOCTYPE: the program's plist reader refuses one, and it reads this file.
    file(GENERATE OUTPUT "${_contents}/Info.plist" CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<plist version=\"1.0\">
<dict>
  <key>CFBundleIdentifier</key>
  <string>${ARG_IDENTIFIER}</string>
  <key>CFBundleName</key>
  <string>${ARG_NAME}</string>
  <key>CFBundleExecutable</key>
  <string>${ARG_NAME}.so</string>
  <key>CFBundlePackageType</key>
  <string>BNDL</string>
  <key>CFBundleShortVersionString</key>
  <string>${PROJECT_VERSION}</string>
</dict>
</plist>
")

    if(ARG_INSTALL)
        set(_installed "lib/tessaly-pro/plugins/${ARG_NAME}.plugin/Contents")
        install(TARGETS ${target} LIBRARY DESTINATION "${_installed}/Linux")
        install(FILES "${_contents}/Info.plist" DESTINATION "${_installed}")
    endif()

    set_property(GLOBAL APPEND PROPERTY TESSALY_FILTER_PLUGIN_TARGETS ${target})
    get_property(_deferred GLOBAL PROPERTY TESSALY_FILTER_PLUGIN_CHECK_DEFERRED)
    if(NOT _deferred)
        set_property(GLOBAL PROPERTY TESSALY_FILTER_PLUGIN_CHECK_DEFERRED TRUE)
        # At the end of the top directory every target and every link is known.
        cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tessaly_check_filter_plugin_links)
    endif()
endfunction()

# Everything a target links, followed through other targets' link interfaces.
function(_tessaly_collect_links item out_var)
    set(_seen ${${out_var}})
    set(_pending ${item})
    while(_pending)
        list(POP_FRONT _pending _current)
        if(NOT TARGET ${_current})
            continue()
        endif()
        get_target_property(_aliased ${_current} ALIASED_TARGET)
        if(_aliased)
            set(_current ${_aliased})
        endif()
        set(_links "")
        get_target_property(_type ${_current} TYPE)
        if(NOT _type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(_direct ${_current} LINK_LIBRARIES)
            if(_direct)
                list(APPEND _links ${_direct})
            endif()
        endif()
        get_target_property(_interface ${_current} INTERFACE_LINK_LIBRARIES)
        if(_interface)
            list(APPEND _links ${_interface})
        endif()
        foreach(_link IN LISTS _links)
            # $<LINK_ONLY:x> carries a static library's private links; other expressions are kept whole.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
            if(NOT _link IN_LIST _seen)
                list(APPEND _seen ${_link})
                list(APPEND _pending ${_link})
            endif()
        endforeach()
    endwhile()
    set(${out_var} ${_seen} PARENT_SCOPE)
endfunction()

function(tessaly_check_filter_plugin_links)
    # The program's own libraries, which a plug-in must never carry into a host.
    set(_program "^tessaly_(resources|imaging|layers|toolkit|app|canvas|panels|presets|online)$")
    get_property(_plugins GLOBAL PROPERTY TESSALY_FILTER_PLUGIN_TARGETS)
    foreach(_plugin IN LISTS _plugins)
        set(_links "")
        _tessaly_collect_links(${_plugin} _links)
        set(_forbidden "")
        foreach(_link IN LISTS _links)
            if(_link MATCHES "${_program}")
                list(APPEND _forbidden ${_link})
            endif()
        endforeach()
        if(_forbidden)
            list(JOIN _forbidden ", " _names)
            message(FATAL_ERROR "filter plug-in ${_plugin} links the program's own libraries (${_names}); "
                "a plug-in may link tessaly_juce and system libraries only")
        endif()
    endforeach()
endfunction()
