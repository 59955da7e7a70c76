# The JUCE modules the program uses, compiled once into one static target, tessaly_juce.
#
# The modules come from Debian's juce-modules-source. They are copied into the build tree at configure
# time and patches/juce/NNNN-*.patch are applied to the copy in number order; the installed tree is
# never read by a compile and never changed. find_package(JUCE) is not called: its config registers
# every installed module under the names the copy needs.

set(TESSALY_JUCE_CMAKE_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5")
if(NOT EXISTS "${TESSALY_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
    set(TESSALY_JUCE_CMAKE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5")
endif()
set(TESSALY_JUCE_INSTALLED_MODULES "/usr/share/juce/modules")
set(TESSALY_JUCEAIDE "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce/juceaide")
if(NOT EXISTS "${TESSALY_JUCEAIDE}")
    set(TESSALY_JUCEAIDE "/usr/lib/x86_64-linux-gnu/juce/juceaide")
endif()

if(NOT EXISTS "${TESSALY_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake" OR NOT EXISTS "${TESSALY_JUCE_INSTALLED_MODULES}/juce_core")
    message(FATAL_ERROR "JUCE 7.0.5 from Debian's juce-modules-source is missing: run scripts/setup")
endif()

add_executable(juce::juceaide IMPORTED GLOBAL)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${TESSALY_JUCEAIDE}")

include("${TESSALY_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${TESSALY_JUCE_CMAKE_DIR}/JUCEUtils.cmake")

set(TESSALY_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra juce_opengl)

# --- copy and patch ---------------------------------------------------------------------------------
set(TESSALY_JUCE_COPY "${CMAKE_BINARY_DIR}/juce/modules")
file(GLOB TESSALY_JUCE_PATCHES "${CMAKE_SOURCE_DIR}/patches/juce/[0-9][0-9][0-9][0-9]-*.patch")
list(SORT TESSALY_JUCE_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSALY_JUCE_PATCHES})
include("${CMAKE_CURRENT_LIST_DIR}/TessalyJucePatches.cmake")
tessaly_prepare_juce_copy("${TESSALY_JUCE_INSTALLED_MODULES}" "${CMAKE_BINARY_DIR}/juce" "${TESSALY_JUCE_MODULES}"
                          "${TESSALY_JUCE_PATCHES}")

foreach(_module IN LISTS TESSALY_JUCE_MODULES)
    juce_add_module("${TESSALY_JUCE_COPY}/${_module}" ALIAS_NAMESPACE juce)
endforeach()

# --- the one JUCE target ----------------------------------------------------------------------------
add_library(tessaly_juce STATIC "${CMAKE_SOURCE_DIR}/cmake/tessaly_juce_anchor.cpp")
target_link_libraries(tessaly_juce PRIVATE ${TESSALY_JUCE_MODULES})

# Same values everywhere: nested loops are needed for the full-size render and activity window;
# the framework's URL streams (the program's POST requests) run over the system libcurl.
target_compile_definitions(tessaly_juce PUBLIC
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_XRANDR=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

set(_juce_includes "")
set(_juce_defs "")
foreach(_module IN LISTS TESSALY_JUCE_MODULES)
    get_target_property(_inc ${_module} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(_defs ${_module} INTERFACE_COMPILE_DEFINITIONS)
    if(_inc)
        list(APPEND _juce_includes ${_inc})
    endif()
    if(_defs)
        list(APPEND _juce_defs ${_defs})
    endif()
endforeach()
list(REMOVE_DUPLICATES _juce_includes)
list(REMOVE_DUPLICATES _juce_defs)
target_include_directories(tessaly_juce SYSTEM INTERFACE ${_juce_includes})
target_compile_definitions(tessaly_juce INTERFACE ${_juce_defs})

# Debian builds JUCE without its bundled codecs: link the system ones.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESSALY_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    freetype2 fontconfig libpng libjpeg zlib x11 xext xrandr xinerama xcursor gl libcurl)
find_package(Threads REQUIRED)
target_link_libraries(tessaly_juce PUBLIC PkgConfig::TESSALY_SYSTEM_LIBS Threads::Threads ${CMAKE_DL_LIBS} rt)
target_include_directories(tessaly_juce SYSTEM INTERFACE ${TESSALY_SYSTEM_LIBS_INCLUDE_DIRS})
