# SPDX-License-Identifier: GPL-3.0-or-later
# The compiler cache: with CORVELLE_CCACHE_DIR set (scripts/test and scripts/bench set it to a
# folder outside the clone, ~/.cache/corvelle-ccache unless CORVELLE_CCACHE_DIR is in the
# environment), every compilation goes through ccache, with its settings on the command line so
# that a later `cmake --build` by hand uses the same cache in the same way:
#
#   base_dir     the clone: absolute paths under it become relative before they are hashed, so
#                that another clone, in another folder, finds what this one compiled (the unity
#                batches include their sources by relative paths for the same reason,
#                cmake/UnityBuild.cmake);
#   hash_dir     off: the sanitized builds' line tables name the working folder, which then is
#                the one of the clone that compiled first (the paths in them are relative);
#   sloppiness   what the precompiled headers need (ccache's manual, "Precompiled headers"): the
#                definitions and time macros that ccache cannot see through a header that is
#                precompiled, and the times of files that a fresh clone has just written;
#   -fpch-preprocess  GCC then names the precompiled header in its preprocessed output, which
#                ccache hashes, rather than leaving it out (ccache refuses such a compilation).
# A definition that holds an absolute path defeats base_dir (tests/CMakeLists.txt drops Qt
# Test's). The folder keeps ccache's default size limit, 5 GB; one run of scripts/test from
# nothing stores about 0.4 GB.
include_guard(GLOBAL)

set(CORVELLE_CCACHE_DIR "" CACHE PATH "ccache's folder for this build; empty: no compiler cache")
if(CORVELLE_CCACHE_DIR)
  find_program(CORVELLE_CCACHE ccache REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    env CCACHE_DIR=${CORVELLE_CCACHE_DIR} CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CORVELLE_CCACHE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  endif()
endif()
