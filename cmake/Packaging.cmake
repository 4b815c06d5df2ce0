# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: CPack's DEB generator over the install rules (cmake/InstallLayout.cmake,
# data/CMakeLists.txt), with the prefix /usr. scripts/package configures a build of its own with
# Debian's hardening flags, builds it and runs cpack and lintian.
set(CORVELLE_PACKAGE_MAINTAINER "The Corvelle developers <corvelle@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvelle developers")
set(CPACK_PACKAGE_CONTACT ${CORVELLE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "native desktop client for Telegram")
set(CPACK_PACKAGE_DESCRIPTION "\
Corvelle is a native desktop client for Telegram, written in C++ with Qt 6
Widgets. It talks to Telegram through TDLib, the Telegram client library,
which the package carries in /usr/lib/corvelle.
It signs you in the way your account asks for (phone number and login code,
email code, QR code, registration, two-step verification password) and shows
the chats of your main chat list with their last message and unread count.")
# The program's binary is stripped; its dynamic symbol table, which names the program's
# functions in a stack trace on screen, stays.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # corvelle_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CORVELLE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/corvelle/corvelle)
# The dependencies are what dpkg-shlibdeps finds the program and TDLib linked against. The program
# opens TDLib with dlopen, so no binary of the package names libtdjson.so as a needed library and
# dpkg-shlibdeps looks for no package that provides it; it only reads TDLib's own needs (glibc).
# Should a binary of the package ever link it, the private folder below is where dpkg-shlibdeps
# finds it (the build's copy, beside the program), rather than failing on a library that no
# installed package provides. No shlibs file: TDLib here is the program's own, not for others.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Besides them, the colour emoji font that the program's fonts fall back to for emoji (theme.cpp):
# without it, emoji in names and messages show as empty boxes on a desktop that lacks one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-noto-color-emoji)
# No maintainer scripts (cmake/DebWithoutLdconfig.cmake says why).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebWithoutLdconfig.cmake)

include(CPack)
