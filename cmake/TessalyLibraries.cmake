# The program's libraries, the order in which they may use each other, and the check that holds the
# code to that order.
#
# A library links and includes only libraries of a lower rank; two libraries of one rank do not use
# each other. presets and online sit above app: app reaches them only through the slots of its main
# window layout, and the program's entry links them all. plugin links nothing of ours and nothing of
# ours uses it. resources holds the generated content: its pack writer uses imaging, and toolkit
# embeds its UI images.

# Also run as a script (below), where no project sets the policies.
cmake_policy(VERSION 3.22)

set(TESSALY_LIBRARY_RANKS imaging:0 resources:1 toolkit:2 layers:3 canvas:4 panels:5 app:6 presets:7 online:7)
set(TESSALY_SEPARATE_LIBRARIES plugin)

# The one exception: header-only interfaces of a higher folder that a lower library may include. The
# lower library calls through them; the higher one implements them.
set(TESSALY_SHARED_INTERFACES
    canvas/GenericAppDocumentMouseInterceptCallback.h # toolkit: the colour picker's eyedropper
    canvas/SxToolCallback.h                           # toolkit, layers: tool changes
    canvas/SxTool.h                                   # layers, toolkit: the tools a layer owns (inline reads only)
    canvas/SxClickToolCallback.h                      # layers
    canvas/SxPlacementTool.h                          # layers: the tools a layer narrows its pointers to
    canvas/SxClickTool.h                              # layers (virtual calls and inline reads only)
    canvas/SxLightTool.h                              # layers
    canvas/SxLightToolCallback.h                      # layers
    canvas/SxPlacementToolCallback.h                  # layers
    panels/GenericImageListCallback.h                 # layers: shape, paper and texture pickers
    panels/PhotoJoinerGenerateTilesDelegate.h         # layers: the layout wizards
    presets/PresetManagerCallback.h                   # app: the preset bar's host
    online/SxNewsControllerCallback.h                 # app: the news controller's host
    online/SxAdvertisementCallback.h)                 # app: the promotion's host

# Sources that belong to no library: the program's entry links every library.
set(TESSALY_PROGRAM_ENTRIES app/main.cpp app/ProgramServices.cpp)

# tessaly_library_folders(<variable>): every library folder, ranked ones first.
function(tessaly_library_folders variable)
    set(_folders "")
    foreach(_entry IN LISTS TESSALY_LIBRARY_RANKS)
        string(REGEX REPLACE ":.*" "" _folder "${_entry}")
        list(APPEND _folders ${_folder})
    endforeach()
    set(${variable} ${_folders} ${TESSALY_SEPARATE_LIBRARIES} PARENT_SCOPE)
endfunction()

# tessaly_use_libraries(<folder> <target> <library targets>...)
# Links <target>, the library of <folder>, to the given libraries and records the use for the check.
# A library of a folder that holds none yet (headers only, or not there at all) is recorded but not
# linked, so a folder may name the libraries it is going to need before they arrive.
function(tessaly_use_libraries folder target)
    tessaly_library_folders(_known)
    set(_folders "")
    foreach(_dependency IN LISTS ARGN)
        if(_dependency MATCHES "^tessaly_(.+)$")
            set(_used "${CMAKE_MATCH_1}")
            if(_used IN_LIST _known)
                list(APPEND _folders "${_used}")
                if(NOT EXISTS "${CMAKE_SOURCE_DIR}/${_used}/CMakeLists.txt")
                    continue()
                endif()
            endif()
        endif()
        target_link_libraries(${target} PUBLIC ${_dependency})
        set_property(GLOBAL APPEND PROPERTY TESSALY_LINKED_TARGETS "${target}>${_dependency}")
    endforeach()
    list(JOIN _folders "," _folders)
    set_property(GLOBAL APPEND PROPERTY TESSALY_LIBRARY_LINKS "${folder}=${_folders}")
endfunction()

# tessaly_library_links(<variable>): the recorded uses, one "folder=used,used" entry per library.
function(tessaly_library_links variable)
    get_property(_links GLOBAL PROPERTY TESSALY_LIBRARY_LINKS)
    set(${variable} "${_links}" PARENT_SCOPE)
endfunction()

# _tessaly_below(<user> <used> <result>): <used> is ranked below <user> (reads the caller's ranks).
function(_tessaly_below user used result)
    set(_below FALSE)
    if(DEFINED _rank_${user} AND DEFINED _rank_${used})
        if(_rank_${used} LESS _rank_${user})
            set(_below TRUE)
        endif()
    endif()
    set(${result} ${_below} PARENT_SCOPE)
endfunction()

# tessaly_check_libraries(<source root> <links>)
# Fails (FATAL_ERROR, naming every fault) when a library links a library that is not below it, or a
# .cpp/.h of a library includes a header of a folder that is not below it and is not a listed
# interface, or includes one of a lower folder whose library it does not link (directly or through
# the libraries it links). <links> holds "folder=used,used" entries; a library without one is not
# checked for links.
function(tessaly_check_libraries root links)
    foreach(_entry IN LISTS TESSALY_LIBRARY_RANKS)
        string(REPLACE ":" ";" _pair "${_entry}")
        list(GET _pair 0 _folder)
        list(GET _pair 1 _rank_${_folder})
    endforeach()
    tessaly_library_folders(_all)
    set(_faults "")

    set(_declared "")
    foreach(_entry IN LISTS links)
        string(REGEX MATCH "^([^=]+)=(.*)$" _ "${_entry}")
        set(_folder "${CMAKE_MATCH_1}")
        string(REPLACE "," ";" _used "${CMAKE_MATCH_2}")
        list(APPEND _declared ${_folder})
        list(APPEND _links_${_folder} ${_used})
        foreach(_one IN LISTS _used)
            _tessaly_below("${_folder}" "${_one}" _ok)
            if(NOT _ok)
                list(APPEND _faults "tessaly_${_folder} links tessaly_${_one}, which is not below it")
            endif()
        endforeach()
    endforeach()

    # Everything each declared library reaches through its links.
    foreach(_folder IN LISTS _declared)
        set(_reach ${_links_${_folder}})
        set(_index 0)
        list(LENGTH _reach _count)
        while(_index LESS _count)
            list(GET _reach ${_index} _next)
            foreach(_one IN LISTS _links_${_next})
                if(NOT _one IN_LIST _reach)
                    list(APPEND _reach ${_one})
                endif()
            endforeach()
            math(EXPR _index "${_index} + 1")
            list(LENGTH _reach _count)
        endwhile()
        set(_reach_${_folder} ${_reach})
    endforeach()

    foreach(_folder IN LISTS _all)
        if(NOT IS_DIRECTORY "${root}/${_folder}")
            continue()
        endif()
        file(GLOB_RECURSE _files RELATIVE "${root}" "${root}/${_folder}/*.cpp" "${root}/${_folder}/*.c"
             "${root}/${_folder}/*.h" "${root}/${_folder}/*.hpp")
        list(SORT _files)
        foreach(_file IN LISTS _files)
            if(_file IN_LIST TESSALY_PROGRAM_ENTRIES)
                continue()
            endif()
            get_filename_component(_directory "${root}/${_file}" DIRECTORY)
            file(STRINGS "${root}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
            foreach(_line IN LISTS _lines)
                if(NOT _line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
                    continue()
                endif()
                set(_quote "${CMAKE_MATCH_1}")
                set(_path "${CMAKE_MATCH_2}")
                # A quoted path is looked up beside the including file first, as the compiler does.
                if(_quote STREQUAL "\"" AND (_path MATCHES "^\\.\\.?/" OR EXISTS "${_directory}/${_path}"))
                    cmake_path(ABSOLUTE_PATH _path BASE_DIRECTORY "${_directory}" NORMALIZE OUTPUT_VARIABLE _absolute)
                    cmake_path(RELATIVE_PATH _absolute BASE_DIRECTORY "${root}" OUTPUT_VARIABLE _path)
                else()
                    cmake_path(NORMAL_PATH _path)
                endif()
                if(NOT _path MATCHES "^([^/]+)/")
                    continue()
                endif()
                set(_used "${CMAKE_MATCH_1}")
                if(_used STREQUAL _folder OR NOT _used IN_LIST _all)
                    continue()
                endif()
                _tessaly_below("${_folder}" "${_used}" _below)
                if(_below)
                    if(_folder IN_LIST _declared AND NOT _used IN_LIST _reach_${_folder})
                        list(APPEND _faults "${_file} includes ${_path}, but tessaly_${_folder} does not link tessaly_${_used}")
                    endif()
                elseif(NOT _path IN_LIST TESSALY_SHARED_INTERFACES OR _folder IN_LIST TESSALY_SEPARATE_LIBRARIES
                       OR _used IN_LIST TESSALY_SEPARATE_LIBRARIES)
                    list(APPEND _faults "${_file} includes ${_path}: ${_used}/ is not below ${_folder}/ and the header is not a listed interface")
                endif()
            endforeach()
        endforeach()
    endforeach()

    if(_faults)
        list(REMOVE_DUPLICATES _faults)
        list(JOIN _faults "\n  " _text)
        message(FATAL_ERROR "Library order broken (see cmake/TessalyLibraries.cmake):\n  ${_text}")
    endif()
endfunction()

# tessaly_check_linked_targets(): every library target a library was linked to exists.
function(tessaly_check_linked_targets)
    get_property(_pairs GLOBAL PROPERTY TESSALY_LINKED_TARGETS)
    foreach(_pair IN LISTS _pairs)
        string(REPLACE ">" ";" _pair "${_pair}")
        list(GET _pair 0 _user)
        list(GET _pair 1 _used)
        if(_used MATCHES "^tessaly_" AND NOT TARGET ${_used})
            message(FATAL_ERROR "${_user} links ${_used}, which no folder defines")
        endif()
    endforeach()
endfunction()

# As a script (the suite runs it, so an include added since the last configure is seen too):
#   cmake -DROOT=<source root> "-DLINKS=folder=used,used|..." -P TessalyLibraries.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    string(REPLACE "|" ";" LINKS "${LINKS}")
    tessaly_check_libraries("${ROOT}" "${LINKS}")
endif()
