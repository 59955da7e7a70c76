# One case of the library-order check, over a small tree of its own.
#   -DCHECK=<TessalyLibraries.cmake> -DWORK=<folder> -DFILES="<file>=<line>|..." -DLINKS="<folder>=<used>,...|..."
#   -DEXPECT=<pass|regular expression the failure must print>
# A line is written as given, with ' standing for ", so FILES survives the test's command line.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(_entry IN LISTS FILES)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${_entry}")
    string(REPLACE "'" "\"" _line "${CMAKE_MATCH_2}")
    file(APPEND "${WORK}/${CMAKE_MATCH_1}" "#pragma once\n\n${_line}\n\nint unrelated = 0;\n")
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${WORK}" "-DLINKS=${LINKS}" -P "${CHECK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
if(EXPECT STREQUAL "pass")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the check refused a tree it should take:\n${printed}")
    endif()
else()
    if(status EQUAL 0)
        message(FATAL_ERROR "the check took a tree it should refuse")
    endif()
    # The message wraps long lines: compare it as one line.
    string(REGEX REPLACE "[ \t\n]+" " " printed "${printed}")
    if(NOT printed MATCHES "${EXPECT}")
        message(FATAL_ERROR "the check refused the tree, but did not say \"${EXPECT}\":\n${printed}")
    endif()
endif()
