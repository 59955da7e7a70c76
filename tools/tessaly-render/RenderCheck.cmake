# Runs tessaly-render as a user would and checks what it promises.
#   -DRENDER=<program> -DCASE=<render|fails> -DWORK=<folder> [-DPACK=<pack file>]
#   render: -DPHOTO=<photo> -DOUT=<file name> -DSIZE="W x H" -DARGS="<options|...>" [-DPIECES=1]
#     exit 0, the stated size, and the same bytes from a second run; with PIECES, a puzzle with pieces
#   fails:  -DEXPECT=<exit code> -DARGS="<arguments|...>" [-DKEEP=<path that must survive>]
#     that exit code and exactly one line on standard error

if(PACK)
    set(ENV{TESSALY_RESOURCE_PACK} "${PACK}")
else()
    set(ENV{TESSALY_RESOURCE_PACK} "${WORK}/no-such-pack.bin")
    # The build's product pack sits beside the program: run a copy from a folder without one.
    get_filename_component(_program "${RENDER}" NAME)
    file(COPY "${RENDER}" DESTINATION "${WORK}/without-pack")
    set(RENDER "${WORK}/without-pack/${_program}")
endif()
file(MAKE_DIRECTORY "${WORK}")
# Lists come separated by "|": a ";" would split the test's command line.
string(REPLACE "|" ";" ARGS "${ARGS}")

if(CASE STREQUAL "render")
    foreach(run 1 2)
        execute_process(COMMAND "${RENDER}" "${PHOTO}" "${WORK}/${run}-${OUT}" ${ARGS}
            RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "run ${run} exited ${status}: ${errors}")
        endif()
        if(NOT printed MATCHES "wrote .*\\(${SIZE}\\)")
            message(FATAL_ERROR "run ${run} did not write ${SIZE}:\n${printed}")
        endif()
        if(PIECES AND NOT printed MATCHES ", [1-9][0-9]* pieces")
            message(FATAL_ERROR "run ${run} cut no pieces:\n${printed}")
        endif()
    endforeach()
    file(SHA256 "${WORK}/1-${OUT}" first)
    file(SHA256 "${WORK}/2-${OUT}" second)
    if(NOT first STREQUAL second)
        message(FATAL_ERROR "two runs wrote different bytes")
    endif()
    message(STATUS "${printed}")
elseif(CASE STREQUAL "fails")
    if(KEEP)
        file(REMOVE "${KEEP}")
        file(MAKE_DIRECTORY "${KEEP}/inside")
    endif()
    execute_process(COMMAND "${RENDER}" ${ARGS}
        RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
    if(NOT status EQUAL EXPECT)
        message(FATAL_ERROR "exited ${status}, expected ${EXPECT}: ${errors}")
    endif()
    # Debug builds of the framework print their version banner first; it is not the command's.
    string(REGEX REPLACE "^JUCE v[^\n]*\n" "" errors "${errors}")
    string(REGEX MATCHALL "\n" lines "${errors}")
    list(LENGTH lines count)
    # A usage error adds the usage line to its one reason.
    if(EXPECT EQUAL 2)
        set(allowed 2)
    else()
        set(allowed 1)
    endif()
    if(NOT count EQUAL allowed)
        message(FATAL_ERROR "expected ${allowed} line(s) on standard error, got:\n${errors}")
    endif()
    if(KEEP AND NOT IS_DIRECTORY "${KEEP}/inside")
        message(FATAL_ERROR "${KEEP} was not left as it was")
    endif()
else()
    message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
