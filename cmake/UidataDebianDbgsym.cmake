# Run by cpack (CPACK_POST_BUILD_SCRIPTS) once it has made the Linux kit's
# packages: mends the -dbgsym package that CPack's DEB generator makes. Its
# md5sums names each file by the path where CPack staged it instead of its
# path in the package, and it has no documentation folder; as Debian's own
# debug-symbol packages do, its folder is a link to the kit's, whose copyright
# file and changelog serve both.

find_program(_dpkg_deb dpkg-deb REQUIRED)
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(_tree ${_package}.tree)
  file(REMOVE_RECURSE ${_tree})
  execute_process(COMMAND ${_dpkg_deb} --raw-extract ${_package} ${_tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE ${_tree} ${_tree}/usr/*)
  list(SORT _files)
  set(_sums "")
  foreach(_file IN LISTS _files)
    file(MD5 ${_tree}/${_file} _sum)
    string(APPEND _sums "${_sum}  ${_file}\n")
  endforeach()
  file(WRITE ${_tree}/DEBIAN/md5sums "${_sums}")
  file(MAKE_DIRECTORY ${_tree}/usr/share/doc)
  file(CREATE_LINK ${CPACK_DEBIAN_PACKAGE_NAME} ${_tree}/usr/share/doc/${CPACK_DEBIAN_PACKAGE_NAME}-dbgsym SYMBOLIC)
  execute_process(COMMAND ${_dpkg_deb} --root-owner-group --build ${_tree} ${_package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_tree})
endforeach()
