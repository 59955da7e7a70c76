# One static library per subsystem folder. Sources are found by globbing, so a new class needs only
# its files.
#
#   tessaly_add_subsystem(<folder> [DEPENDS <library targets>...] [LIBRARIES <system libs>...])
#
# creates tessaly_<folder> from <folder>/**/*.cpp with the repository root on its include path
# (headers are included as "imaging/SxPropertySet.h"). DEPENDS names the program's libraries the
# folder uses, only ones below it (cmake/TessalyLibraries.cmake); a library that is defined later, or
# whose folder holds no library yet, may be named. The program's entry (app/main.cpp) belongs to no
# library: it is built into the program, which links them all.
function(tessaly_add_subsystem folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;LIBRARIES" ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
    foreach(_entry IN LISTS TESSALY_PROGRAM_ENTRIES)
        list(REMOVE_ITEM _sources "${CMAKE_SOURCE_DIR}/${_entry}")
    endforeach()
    file(GLOB_RECURSE _headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    set(_target tessaly_${folder})
    if(NOT _sources)
        set(_sources "${CMAKE_SOURCE_DIR}/cmake/tessaly_empty.cpp")
    endif()
    add_library(${_target} STATIC ${_sources} ${_headers})
    target_include_directories(${_target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${_target} PUBLIC tessaly_juce ${ARG_LIBRARIES})
    tessaly_use_libraries(${folder} ${_target} ${ARG_DEPENDS})
    tessaly_set_warnings(${_target})
endfunction()

# tessaly_use_resource_pack(<target> <definition> <pack target>)
# Draws the pack (tools/) before <target> builds and tells <target> the pack file's path as the
# string macro <definition>.
function(tessaly_use_resource_pack target definition pack)
    add_dependencies(${target} ${pack})
    target_compile_definitions(${target} PRIVATE "${definition}=\"$<TARGET_PROPERTY:${pack},TESSALY_PACK_FILE>\"")
endfunction()
