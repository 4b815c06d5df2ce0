# SPDX-License-Identifier: GPL-3.0-or-later
# The program's version has one source, project() in CMakeLists.txt. The code reads it from a
# generated header, core/config/version.h, in a folder of generated headers that every target
# below this one sees.
set(CORVELLE_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${CORVELLE_GENERATED_INCLUDE_DIR}/core/config/version.h @ONLY)
include_directories(${CORVELLE_GENERATED_INCLUDE_DIR})
