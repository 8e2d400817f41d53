# Installing and packaging: `cmake --install <build>` puts the programs, the
# scripts, the manual pages, the sample door directory and the documentation
# in place; `cpack -G DEB` in the build directory makes a Debian package of
# the same. Package from a build without the sanitizers; scripts/build-deb
# builds one with Debian's compiler and linker flags and checks it.

set(GATEWD_MAINTAINER "Gatewarden maintainers <maintainers@gatewarden.example>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/gatewd-console ${CMAKE_SOURCE_DIR}/scripts/gatewd-newdoor
        DESTINATION ${CMAKE_INSTALL_BINDIR})
# Documentation and the source of gatewd-newdoor's samples, never a door
# directory: its GATEEXIT.EXE is a link into the build tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gatewd/examples
        USE_SOURCE_PERMISSIONS PATTERN GATEEXIT.EXE EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gatewd)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gatewd
        FILES_MATCHING PATTERN "*.md" PATTERN man EXCLUDE)

# Manual pages and the changelog go in compressed, without a time stamp, so
# that the same sources give the same package.
set(gw_docs_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${gw_docs_out}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${gw_docs_out}/copyright @ONLY)
set(gw_compressed ${gw_docs_out}/changelog.gz)
add_custom_command(OUTPUT ${gw_docs_out}/changelog.gz
                   COMMAND gzip -9n -c ${gw_docs_out}/changelog > ${gw_docs_out}/changelog.gz
                   DEPENDS ${gw_docs_out}/changelog VERBATIM)
file(GLOB gw_man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
foreach(page ${gw_man_pages})
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${gw_docs_out}/${name}.gz COMMAND gzip -9n -c ${page} > ${gw_docs_out}/${name}.gz
                     DEPENDS ${page} VERBATIM)
  list(APPEND gw_compressed ${gw_docs_out}/${name}.gz)
  install(FILES ${gw_docs_out}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(gw_docs ALL DEPENDS ${gw_compressed})
install(FILES ${gw_docs_out}/changelog.gz ${gw_docs_out}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gatewd)

set(CPACK_PACKAGE_NAME gatewd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that lets callers on an access list in or keeps them out")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Gatewarden (GateWd) guards another door of a bulletin-board system.\n"
    "The BBS runs it between a caller's log-on and the protected door; it\n"
    "reads the BBS's drop file, greets the caller, compares the caller's name\n"
    "with an access list and ends with return code 0 (let in) or 1 (kept\n"
    "out). The door's moderator gets a menu to add, remove and view names.\n"
    "\n"
    "The caller's line is a serial port, a telnet socket the BBS hands down,\n"
    "or a pseudo-terminal; the sysop watches the call at the terminal or on\n"
    "a console socket. gatewd-newdoor makes a ready door directory.")
set(CPACK_PACKAGE_CONTACT "${GATEWD_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GATEWD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS socat)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
