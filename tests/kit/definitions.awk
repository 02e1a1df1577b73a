# The external names that COFF objects and import libraries define, from
# `llvm-readobj --symbols FILE...`: one line "NAME KIND" each, KIND "shared"
# for a COMDAT that the linker takes once whoever else has it (an inline
# function, a virtual table: selection Any, SameSize, ExactMatch, Largest or
# Associative), "sole" for a definition that another one would duplicate.
# The bookkeeping names that every import library defines are left out.
function report(name, kind) {
  if (name !~ /^(__NULL_IMPORT_DESCRIPTOR|__IMPORT_DESCRIPTOR_.*|.*_NULL_THUNK_DATA)$/) print name, kind
}
/^File: / { delete shared_section; next }
# A short import member: each of its names is the import's own.
/^Symbol: / { report($2, "sole"); next }
/^  Symbol \{/ { name = ""; section = ""; storage = ""; selection = ""; next }
/^    Name: / { name = substr($0, index($0, ":") + 2); next }
/^    Section: / { section = $NF; next }
/^    StorageClass: / { storage = $2; next }
/^      Selection: / { selection = $2; next }
/^  \}/ {
  number = section
  gsub(/[()]/, "", number)
  if (storage == "Static" && selection ~ /^(Any|SameSize|ExactMatch|Largest|Associative)$/) shared_section[number] = 1
  else if (storage == "External" && number + 0 > 0) report(name, (number in shared_section) ? "shared" : "sole")
}
