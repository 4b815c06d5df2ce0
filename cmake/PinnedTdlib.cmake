# SPDX-License-Identifier: GPL-3.0-or-later
# The prebuilt TDLib of the npm package pinned in package.json, installed by scripts/setup.
set(CORVELLE_TDLIB_PATH "${PROJECT_SOURCE_DIR}/node_modules/@prebuilt-tdlib/linux-x64-glibc/libtdjson.so"
    CACHE FILEPATH "The TDLib JSON library copied beside the program")
if(NOT EXISTS "${CORVELLE_TDLIB_PATH}")
  message(FATAL_ERROR "The pinned TDLib is missing at ${CORVELLE_TDLIB_PATH}; run scripts/setup first.")
endif()
