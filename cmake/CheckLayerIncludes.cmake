# cmake -DFOLDER=DIR [-DSTAMP=FILE] -P CheckLayerIncludes.cmake
#
# Fails when a source or header of the layer in DIR includes a file by a path
# that climbs out of a folder (".."): the compiler looks such a name up beside
# the including file before the include path, so it would reach a layer that
# the including one does not link (UidataLayers.cmake). Touches STAMP when
# there is none.

file(GLOB files "${FOLDER}/*.h" "${FOLDER}/*.cpp")
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?\\.\\./")
  foreach(line IN LISTS climbing)
    string(STRIP "${line}" line)
    string(APPEND faults "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes relative to the including file, past the layers' include paths "
    "(name a header as FOLDER/Header.h, from a layer that this one links):${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
