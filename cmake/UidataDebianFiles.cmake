# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once it has staged the Linux kit:
# adds the copyright file, the changelog (compressed as Debian's tools
# expect: gzip -9n, no name or time stamp inside) and the lintian overrides
# that cmake/UidataDebian.cmake made, under the package's own names.

set(_doc ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/${CPACK_DEBIAN_PACKAGE_NAME})
file(MAKE_DIRECTORY ${_doc} ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides)
file(COPY_FILE ${CPACK_UIDATA_DEB_FILES}/copyright ${_doc}/copyright)
file(COPY_FILE ${CPACK_UIDATA_DEB_FILES}/lintian-overrides
  ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME})
find_program(_gzip gzip REQUIRED)
execute_process(COMMAND ${_gzip} -9n -c ${CPACK_UIDATA_DEB_FILES}/changelog
  OUTPUT_FILE ${_doc}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
