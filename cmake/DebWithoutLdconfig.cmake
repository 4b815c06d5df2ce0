# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the .deb is made (CPACK_POST_BUILD_SCRIPTS, cmake/Packaging.cmake): takes out
# the postinst and postrm that CPack writes for every shared library under /usr/lib/<folder>, a
# folder that it takes for the multiarch one. They only call ldconfig, and the loader's cache never
# holds the library in /usr/lib/corvelle: the program finds it through its run path. Without them
# the package has no maintainer scripts at all, as lintian wants of it (maintscript-calls-ldconfig).
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  file(GLOB scripts ${tree}/DEBIAN/preinst ${tree}/DEBIAN/prerm ${tree}/DEBIAN/triggers)
  if(scripts)
    message(FATAL_ERROR "the package has maintainer scripts that this step does not expect: ${scripts}")
  endif()
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
