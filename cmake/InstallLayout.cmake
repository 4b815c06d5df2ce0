# SPDX-License-Identifier: GPL-3.0-or-later
# Where `cmake --install` (and the Debian package, cmake/Packaging.cmake) puts Corvelle under its
# prefix:
#
#   bin/corvelle                 the program
#   lib/corvelle/libtdjson.so    the pinned TDLib, private to the program
#   share/...                    desktop entry, icons, AppStream metainfo, manual page, documents
#                                (data/CMakeLists.txt)
#
# In the build tree the program finds TDLib beside itself through the run path $ORIGIN; installed,
# its run path points from bin/ to lib/corvelle instead, relative to the program's own location,
# so the installed tree may be moved as a whole (to a DESTDIR, say) and still finds its TDLib.
include(GNUInstallDirs)

# The application's id: the desktop entry's and the metainfo's file name, the icon's name, and
# the desktop file name that src/main.cpp gives Qt.
set(CORVELLE_APP_ID io.github.corvelle.Corvelle)

set(CORVELLE_INSTALL_TDLIB_DIR lib/corvelle)
file(RELATIVE_PATH corvelle_bin_to_tdlib /${CMAKE_INSTALL_BINDIR} /${CORVELLE_INSTALL_TDLIB_DIR})
set(CORVELLE_INSTALL_RPATH "\$ORIGIN/${corvelle_bin_to_tdlib}")
# The installed copy gets its run path from patchelf (src/CMakeLists.txt). CMake's own way, editing
# the copy in place, needs room for the longer path in the build tree's, which it makes by padding
# that with empty entries; the loader reads an empty entry as the current folder, so any library
# that $ORIGIN lacks (Qt's, say) would be looked for wherever the program was started from.
find_program(CORVELLE_PATCHELF patchelf REQUIRED)

# Installed folders are rwxr-xr-x whatever the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
