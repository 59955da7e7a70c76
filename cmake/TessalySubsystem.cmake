# One static library per subsystem folder. Sources are found by globbing, so a new class only needs
# its files.
#
#   tessaly_add_subsystem(<folder> [DEPENDS <other subsystem targets>...] [LIBRARIES <system libs>...])
#
# creates tessaly_<folder> from <folder>/**/*.cpp with the repository root on its include path
# (headers are included as "imaging/SxPropertySet.h").
function(tessaly_add_subsystem folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;LIBRARIES" ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
    file(GLOB_RECURSE _headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    set(_target tessaly_${folder})
    if(NOT _sources)
        set(_sources "${CMAKE_SOURCE_DIR}/cmake/tessaly_empty.cpp")
    endif()
    add_library(${_target} STATIC ${_sources} ${_headers})
    target_include_directories(${_target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${_target} PUBLIC tessaly_juce ${ARG_DEPENDS} ${ARG_LIBRARIES})
    tessaly_set_warnings(${_target})
endfunction()
