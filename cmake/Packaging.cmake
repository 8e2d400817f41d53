# Installing and packaging: `cmake --install <build>` puts both programs,
# the console helper, the sample door directory and the documentation in
# place; `cpack -G DEB` in the build directory makes a Debian package of
# the same. Package from a Release build without the sanitizers.

install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/gatewd-console DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sample's GATEEXIT.EXE is a link into the build tree: a door directory
# links the installed one instead.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gatewd/examples
        USE_SOURCE_PERMISSIONS PATTERN GATEEXIT.EXE EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gatewd)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gatewd FILES_MATCHING PATTERN "*.md")

set(CPACK_PACKAGE_NAME gatewd)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that lets callers on an access list in or keeps them out")
set(CPACK_PACKAGE_CONTACT "Gatewarden maintainers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS socat)
include(CPack)
