# Build-wide options: sanitizers, compiler cache and the floating-point rules of the image code.

set(TESSALY_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, 'address,undefined' or 'thread'")

# The image code must compute exactly as written: no contraction into fused multiply-adds,
# never fast-math, and no host-specific instruction sets in shipped builds.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(TESSALY_SANITIZE)
    add_compile_options(-fsanitize=${TESSALY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TESSALY_SANITIZE})
endif()

find_program(TESSALY_CCACHE ccache)
if(TESSALY_CCACHE)
    # juce_core uses __DATE__/__TIME__; the base dir and no-hash-dir let a fresh clone elsewhere reuse the cache.
    set(_launcher "${CMAKE_COMMAND}" -E env
        CCACHE_SLOPPINESS=time_macros
        "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
        CCACHE_NOHASHDIR=1
        "${TESSALY_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# Warning flags for the project's own targets only (JUCE's sources warn falsely under GCC 12).
function(tessaly_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
    # Our float-to-integer conversions saturate on their own; the sanitizer build proves none overflows.
    if(TESSALY_SANITIZE MATCHES "undefined")
        target_compile_options(${target} PRIVATE -fsanitize=float-cast-overflow)
    endif()
endfunction()

# Fuzz build: libFuzzer targets under tests/fuzz, everything built with clang's fuzzer coverage and
# ASan+UBSan, and the readers' caps lowered (64 MiB inflated, 2^24 pixels) so that libFuzzer's memory
# limit catches uncapped allocations, not allowed ones. Configure with CC=clang CXX=clang++.
option(TESSALY_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TESSALY_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TESSALY_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all -g)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(TESSALY_FUZZ_CAPS=1)
endif()

# A library below canvas (layers, the toolkit's tool strip) calls inline reads of canvas/SxTool.h, whose
# type information is emitted with SxTool's out-of-line members in the canvas library. The undefined-
# behaviour sanitizer's vptr check would make the lower library need that type information at link
# time, so such libraries (and only they) build without that one check.
function(tessaly_skip_vptr_check target)
    if(TESSALY_SANITIZE MATCHES "undefined" OR TESSALY_FUZZ)
        target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
    endif()
endfunction()
