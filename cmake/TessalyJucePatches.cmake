# Copies the installed JUCE modules into <work>/modules and applies our patch series to the copy in
# number order. The installed tree is only read. The copy is remade when the module list or any
# patch's content changes (a stamp of their hashes); a patch that does not apply stops with its name.
#
# Also runs as a script, so the tests can drive it on a small module tree:
#   cmake -DMODULES_DIR=... -DWORK_DIR=... "-DMODULES=a;b" "-DPATCHES=x.patch;y.patch" -P TessalyJucePatches.cmake

function(tessaly_prepare_juce_copy modules_dir work_dir modules patches)
    set(_copy "${work_dir}/modules")
    set(_stamp_text "modules=${modules}")
    foreach(_patch IN LISTS patches)
        file(SHA256 "${_patch}" _hash)
        string(APPEND _stamp_text "\n${_patch}=${_hash}")
    endforeach()
    set(_stamp_file "${work_dir}/patched.stamp")
    set(_old_stamp "")
    if(EXISTS "${_stamp_file}")
        file(READ "${_stamp_file}" _old_stamp)
    endif()

    if(_old_stamp STREQUAL _stamp_text AND EXISTS "${_copy}")
        return()
    endif()

    message(STATUS "Copying JUCE modules into the build tree and applying the patch series")
    file(REMOVE_RECURSE "${work_dir}")
    file(MAKE_DIRECTORY "${_copy}")
    foreach(_module IN LISTS modules)
        # The package's files are read-only; the copy must be writable for patch.
        file(COPY "${modules_dir}/${_module}" DESTINATION "${_copy}"
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
             DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
    find_program(TESSALY_PATCH patch REQUIRED)
    foreach(_patch IN LISTS patches)
        execute_process(COMMAND "${TESSALY_PATCH}" -p1 --forward --batch --silent --no-backup-if-mismatch
                                -r - -d "${_copy}" -i "${_patch}"
                        RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
        if(NOT _result EQUAL 0)
            file(REMOVE_RECURSE "${work_dir}")
            message(FATAL_ERROR "JUCE patch ${_patch} does not apply:\n${_out}")
        endif()
    endforeach()
    file(WRITE "${_stamp_file}" "${_stamp_text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    tessaly_prepare_juce_copy("${MODULES_DIR}" "${WORK_DIR}" "${MODULES}" "${PATCHES}")
endif()
