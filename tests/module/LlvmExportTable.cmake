# uidata_llvm_export_names(DUMP OUT): the exported names in DUMP, the output
# of llvm-objdump -p: after "Ordinal RVA Name", an ordinal, the address and
# the name on each line (a slot without a name has none).
function(uidata_llvm_export_names dump out)
  string(REGEX MATCH "Export Table:\n[^\n]*\n[^\n]*\n +Ordinal +RVA +Name\n(([ \t]+[0-9][^\n]*\n)*)" table "${dump}")
  string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+[0-9]+[ \t]+(0x[0-9a-fA-F]+|0)[ \t]+([^ \t]+)")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# uidata_llvm_imported_names(DUMP DLL OUT): the names that DUMP's import
# table takes from DLL ("DLL Name: DLL", then a hint and a name per line).
function(uidata_llvm_imported_names dump dll out)
  string(FIND "${dump}" "DLL Name: ${dll}\n" start)
  set(names "")
  if(NOT start EQUAL -1)
    string(SUBSTRING "${dump}" ${start} -1 rest)
    string(REGEX MATCH "DLL Name: [^\n]*\n[ \t]*Hint/Ord[ \t]+Name\n(([ \t]+[0-9]+[ \t]+[^\n]*\n)*)" table "${rest}")
    string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]+[0-9]+[ \t]+" "" name "${line}")
      list(APPEND names "${name}")
    endforeach()
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
