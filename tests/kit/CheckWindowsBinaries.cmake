# cmake -DBUILD=DIR -DWORK=DIR -DREADOBJ=llvm-readobj [-DPDBUTIL=llvm-pdbutil] -DABI=msvc|mingw
#       -DPRODUCT=NAME -DVERSION=X.Y.Z [-DRUNTIME=DLL,...] -DSOURCE_DIR=DIR -DCOMMANDS=FILE
#       -P CheckWindowsBinaries.cmake
#
# Installs the Windows build BUILD into WORK as its kit ships and reads every
# DLL and program of the kit's bin/ as a Windows security review reads them,
# failing on each missing mitigation with the file and the rule (BinSkim's
# numbers):
#   BA2009 ASLR: a dynamic base, and the relocations that moving it needs
#   BA2016 NX: data not executable (NX compatible)
#   BA2021 no section both writable and executable
#   BA2011 stack protection: the /GS cookie in the load configuration
#          (Microsoft ABI), calls of libssp's check (MinGW)
#   BA2018 SafeSEH: the table of safe exception handlers, or no handlers
#          (Microsoft ABI)
#   BA2008 Control Flow Guard: the image says it is guarded and has the
#          table of valid call targets and the check (Microsoft ABI)
# and then what the kit promises of each: a version resource that names the
# product, its version, the file and the ABI; debug information beside it,
# a PDB that matches the file and that the file names without a folder
# (Microsoft ABI), or a stripped file with its DWARF in FILE.debug (MinGW).
# RUNTIME names the toolchain's own DLLs that the kit ships, which are not
# compiled here: they are held to the first three rules and the debug
# information only.
# The optimisation that the kit ships is read off the compile commands of the
# module, norvane_base and the framework's layers (COMMANDS,
# compile_commands.json; their sources under SOURCE_DIR), the last option of
# each kind deciding as with the compiler:
# /O2 with full inlining (/Ob2) and debug information (/Z7 or /Zi) in the
# Microsoft ABI, -O2 with -g for MinGW.
cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" RUNTIME "${RUNTIME}")
set(kit "${WORK}/kit")
file(REMOVE_RECURSE "${kit}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${kit}"
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed:\n${output}")
endif()
# The ABI's name in the version resources, and the optimisation that the kit
# ships (as optimisation() below names it).
if(ABI STREQUAL "msvc")
  set(abi_name "Microsoft C++ ABI")
  set(shipped_optimisation "O2 Ob2")
else()
  set(abi_name "MinGW C++ ABI")
  set(shipped_optimisation "O2")
endif()

set(failures "")
# fail(FILE RULE TEXT)
macro(fail file rule text)
  list(APPEND failures "${file}: ${rule}: ${text}")
endmacro()

# field(DUMP NAME OUT): the value after "NAME: " in llvm-readobj's DUMP, or empty.
function(field dump name out)
  if(dump MATCHES "\n *${name}: ([^\n]*)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The bytes of the VERSIONINFO resource in DUMP (llvm-readobj --coff-resources),
# as hex text, two digits a byte.
function(version_resource_bytes dump out)
  set(hex "")
  string(FIND "${dump}" "Type: VERSIONINFO" start)
  if(NOT start EQUAL -1)
    string(SUBSTRING "${dump}" ${start} -1 rest)
    string(REGEX MATCH "Data \\(\n(( +[0-9A-F]+: [^\n]*\n)*)" block "${rest}")
    string(REGEX MATCHALL "[0-9A-F]+: [0-9A-F ]+ " rows "${CMAKE_MATCH_1}")
    foreach(row IN LISTS rows)
      string(REGEX REPLACE "^[0-9A-F]+: | " "" row "${row}")
      string(APPEND hex "${row}")
    endforeach()
  endif()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# word(HEX OFFSET OUT) and dword(...): a little-endian number at byte OFFSET.
function(word hex offset out)
  math(EXPR at "${offset} * 2")
  string(SUBSTRING "${hex}" ${at} 4 bytes)
  string(REGEX REPLACE "^(..)(..)$" "0x\\2\\1" value "${bytes}")
  math(EXPR value "${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
function(dword hex offset out)
  word("${hex}" ${offset} low)
  math(EXPR high_offset "${offset} + 2")
  word("${hex}" ${high_offset} high)
  math(EXPR value "(${high} << 16) | ${low}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# utf16(HEX OFFSET TEXT END): the NUL-terminated UTF-16 text at OFFSET (the
# version resource's texts are ASCII) and the offset after its NUL.
function(utf16 hex offset text_out end_out)
  set(text "")
  word("${hex}" ${offset} char)
  while(NOT char EQUAL 0)
    string(ASCII ${char} letter)
    string(APPEND text "${letter}")
    math(EXPR offset "${offset} + 2")
    word("${hex}" ${offset} char)
  endwhile()
  math(EXPR offset "${offset} + 2")
  set(${text_out} "${text}" PARENT_SCOPE)
  set(${end_out} ${offset} PARENT_SCOPE)
endfunction()

# version_node(HEX OFFSET): walks the VS_VERSIONINFO node at OFFSET and its
# children (each: length, value length, type, key, padding to 4 bytes, value,
# padding, children), setting version_<KEY> for each text value, and
# version_fixed to the file and product versions of the fixed part.
function(version_node hex offset)
  word("${hex}" ${offset} length)
  math(EXPR value_length_at "${offset} + 2")
  word("${hex}" ${value_length_at} value_length)
  math(EXPR type_at "${offset} + 4")
  word("${hex}" ${type_at} type)
  math(EXPR key_at "${offset} + 6")
  utf16("${hex}" ${key_at} key value_at)
  math(EXPR value_at "(${value_at} + 3) & ~3")
  if(type EQUAL 1 AND value_length GREATER 0)
    utf16("${hex}" ${value_at} value ignored)
    set(version_${key} "${value}")
    math(EXPR children_at "${value_at} + 2 * ${value_length}")
  else()
    if(key STREQUAL "VS_VERSION_INFO")
      set(fixed "")
      foreach(field_at IN ITEMS 8 12 16 20)  # file version high and low, product version ...
        math(EXPR field_at "${value_at} + ${field_at}")
        dword("${hex}" ${field_at} part)
        math(EXPR major "${part} >> 16")
        math(EXPR minor "${part} & 0xFFFF")
        list(APPEND fixed ${major} ${minor})
      endforeach()
      set(version_fixed "${fixed}")
    endif()
    math(EXPR children_at "${value_at} + ${value_length}")
  endif()
  math(EXPR children_at "(${children_at} + 3) & ~3")
  math(EXPR end "${offset} + ${length}")
  while(children_at LESS end)
    version_node("${hex}" ${children_at})
    word("${hex}" ${children_at} child_length)
    math(EXPR children_at "(${children_at} + ${child_length} + 3) & ~3")
  endwhile()
  # What this node and its children found goes up to the caller.
  get_cmake_property(variables VARIABLES)
  foreach(variable IN LISTS variables)
    if(variable MATCHES "^version_")
      set(${variable} "${${variable}}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The 16 bytes of a PDB's GUID as the debug directory prints them, in the
# form llvm-pdbutil prints the GUID.
function(guid_text bytes out)
  string(REPLACE " " "" hex "${bytes}")
  # Three little-endian numbers, then the last eight bytes as they are.
  string(REGEX REPLACE "^(..)(..)(..)(..)(..)(..)(..)(..)(....)" "{\\4\\3\\2\\1-\\6\\5-\\8\\7-\\9-" guid "${hex}")
  set(${out} "${guid}}" PARENT_SCOPE)
endfunction()

string(REGEX MATCHALL "[0-9]+" version_numbers "${VERSION}")
list(APPEND version_numbers 0)
set(expected_fixed ${version_numbers} ${version_numbers})

file(GLOB binaries RELATIVE "${kit}/bin" "${kit}/bin/*.dll" "${kit}/bin/*.exe")
if(NOT binaries)
  message(FATAL_ERROR "the kit's bin/ holds no DLL or program")
endif()
foreach(name IN LISTS binaries)
  set(file "${kit}/bin/${name}")
  execute_process(COMMAND "${READOBJ}" --file-headers --sections --coff-imports --coff-load-config
    --coff-debug-directory --coff-resources "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${name}" "format" "llvm-readobj cannot read it")
    continue()
  endif()

  if(NOT dump MATCHES "IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE")
    fail("${name}" "BA2009 ASLR" "no dynamic base")
  endif()
  field("${dump}" BaseRelocationTableSize relocations)
  if(dump MATCHES "IMAGE_FILE_RELOCS_STRIPPED" OR relocations STREQUAL "" OR relocations STREQUAL "0x0")
    fail("${name}" "BA2009 ASLR" "no base relocations, so the loader cannot move it")
  endif()
  if(NOT dump MATCHES "IMAGE_DLL_CHARACTERISTICS_NX_COMPAT")
    fail("${name}" "BA2016 NX" "not NX compatible")
  endif()
  # Each section's name and characteristics (without the brackets, which
  # would join a list's items).
  string(REPLACE "[" "(" brackets_replaced "${dump}")
  string(REGEX MATCHALL "\n +Name: [^ \n]+[^\n]*\n( +[A-Za-z]+: [^\n]*\n)* +Characteristics \\( \\(0x[0-9A-F]+\\)"
    sections "${brackets_replaced}")
  foreach(section IN LISTS sections)
    string(REGEX MATCH "Name: ([^ \n]+).*Characteristics \\( \\((0x[0-9A-F]+)\\)" ignored "${section}")
    math(EXPR write_execute "(${CMAKE_MATCH_2} >> 29) & 5")  # IMAGE_SCN_MEM_WRITE, IMAGE_SCN_MEM_EXECUTE
    if(write_execute EQUAL 5)
      fail("${name}" "BA2021 W^X" "section ${CMAKE_MATCH_1} is writable and executable")
    endif()
  endforeach()

  if(name IN_LIST RUNTIME)
    # As the toolchain built it.
  elseif(ABI STREQUAL "msvc")
    field("${dump}" SecurityCookie cookie)
    if(cookie STREQUAL "" OR cookie STREQUAL "0x0")
      fail("${name}" "BA2011 stack protection" "no /GS security cookie in the load configuration")
    endif()
    field("${dump}" SEHandlerTable handlers)
    field("${dump}" SEHandlerCount handler_count)
    if((handlers STREQUAL "" OR handlers STREQUAL "0x0" OR NOT handler_count GREATER 0)
       AND NOT dump MATCHES "IMAGE_DLL_CHARACTERISTICS_NO_SEH")
      fail("${name}" "BA2018 SafeSEH" "no table of safe exception handlers")
    endif()
    field("${dump}" GuardFlags guard_flags)
    field("${dump}" GuardCFFunctionCount guard_targets)
    field("${dump}" GuardCFCheckFunction guard_check)
    if(guard_flags STREQUAL "")
      set(guard_flags 0)
    endif()
    math(EXPR guard_flags_missing "0x500 & ~${guard_flags}")  # instrumented, function table present
    if(NOT dump MATCHES "IMAGE_DLL_CHARACTERISTICS_GUARD_CF" OR guard_flags_missing
       OR NOT guard_targets GREATER 0 OR guard_check STREQUAL "" OR guard_check STREQUAL "0x0")
      fail("${name}" "BA2008 Control Flow Guard"
        "not guarded (flags ${guard_flags}, ${guard_targets} call targets, check ${guard_check})")
    endif()
  elseif(NOT dump MATCHES "Name: libssp-0.dll\n[^}]*Symbol: __stack_chk_fail ")
    fail("${name}" "BA2011 stack protection" "no stack buffer check (no call of libssp-0.dll's __stack_chk_fail)")
  endif()

  version_resource_bytes("${dump}" resource)
  if(name IN_LIST RUNTIME)
    # The toolchain's, if any.
  elseif(resource STREQUAL "")
    fail("${name}" "version resource" "none")
  else()
    foreach(variable IN ITEMS version_fixed version_ProductName version_ProductVersion version_FileVersion
                              version_OriginalFilename version_FileDescription)
      unset(${variable})
    endforeach()
    version_node("${resource}" 0)
    foreach(pair IN ITEMS "ProductName=${PRODUCT}" "ProductVersion=${VERSION}" "FileVersion=${VERSION}"
                          "OriginalFilename=${name}")
      string(REGEX MATCH "^([^=]+)=(.*)$" ignored "${pair}")
      if(NOT version_${CMAKE_MATCH_1} STREQUAL CMAKE_MATCH_2)
        fail("${name}" "version resource" "${CMAKE_MATCH_1} is '${version_${CMAKE_MATCH_1}}', not '${CMAKE_MATCH_2}'")
      endif()
    endforeach()
    string(FIND "${version_FileDescription}" "${abi_name}" at)
    if(at EQUAL -1)
      fail("${name}" "version resource" "the description '${version_FileDescription}' does not name the ${abi_name}")
    endif()
    if(NOT version_fixed STREQUAL expected_fixed)
      list(SUBLIST version_fixed 0 4 file_version)
      list(SUBLIST version_fixed 4 4 product_version)
      list(JOIN file_version "." file_version)
      list(JOIN product_version "." product_version)
      fail("${name}" "version resource"
        "the fixed file and product versions are ${file_version} and ${product_version}, not ${VERSION}.0")
    endif()
  endif()

  if(ABI STREQUAL "msvc")
    get_filename_component(stem "${name}" NAME_WLE)
    field("${dump}" PDBFileName pdb_name)
    field("${dump}" PDBGUID pdb_guid_bytes)
    field("${dump}" PDBAge pdb_age)
    string(REGEX REPLACE "^\\((.*)\\)$" "\\1" pdb_guid_bytes "${pdb_guid_bytes}")
    guid_text("${pdb_guid_bytes}" pdb_guid)
    execute_process(COMMAND "${PDBUTIL}" dump -summary "${kit}/bin/${stem}.pdb"
      OUTPUT_VARIABLE summary ERROR_VARIABLE summary RESULT_VARIABLE status)
    field("${summary}" GUID summary_guid)
    field("${summary}" Age summary_age)
    field("${summary}" "Has Debug Info" has_debug_info)
    if(NOT pdb_name STREQUAL "${stem}.pdb")
      fail("${name}" "debug information" "the debug directory names the PDB '${pdb_name}', not '${stem}.pdb'")
    elseif(NOT status EQUAL 0)
      fail("${name}" "debug information" "no readable ${stem}.pdb beside it: ${summary}")
    elseif(NOT summary_guid STREQUAL pdb_guid OR NOT summary_age STREQUAL pdb_age OR NOT has_debug_info STREQUAL "true")
      fail("${name}" "debug information"
        "${stem}.pdb (${summary_guid}, age ${summary_age}) is not the one it names (${pdb_guid}, age ${pdb_age})")
    endif()
  else()
    if(dump MATCHES "Name: (\\.debug_[a-z_]+)")
      fail("${name}" "debug information" "not stripped: it holds ${CMAKE_MATCH_1}")
    endif()
    execute_process(COMMAND "${READOBJ}" --string-dump=.gnu_debuglink "${file}" OUTPUT_VARIABLE link ERROR_QUIET)
    execute_process(COMMAND "${READOBJ}" --sections "${file}.debug" OUTPUT_VARIABLE debug_sections ERROR_QUIET)
    string(FIND "${link}" "] ${name}.debug\n" named)
    if(named EQUAL -1)
      fail("${name}" "debug information" "no .gnu_debuglink section names ${name}.debug")
    elseif(NOT debug_sections MATCHES "Name: \\.debug_info ")
      fail("${name}" "debug information" "${name}.debug beside it holds no .debug_info")
    endif()
  endif()
endforeach()

# optimisation(COMMAND OPTIMISATION DEBUG): the optimisation that a compile
# command asks for ("O2 Ob2" in the Microsoft ABI, where /O1, /O2 and /Ox
# imply /Ob2 and /Od /Ob0; "O2" for MinGW) and whether it asks for debug
# information, each as its last option of the kind says.
function(optimisation command optimisation_out debug_out)
  separate_arguments(arguments UNIX_COMMAND "${command}")
  set(level "none")
  set(inlining "")
  set(debug OFF)
  foreach(argument IN LISTS arguments)
    if(ABI STREQUAL "msvc")
      if(argument MATCHES "^[-/](O[12x])$")
        set(level "${CMAKE_MATCH_1}")
        set(inlining "Ob2")
      elseif(argument MATCHES "^[-/]Od$")
        set(level "Od")
        set(inlining "Ob0")
      elseif(argument MATCHES "^[-/](Ob[0-3])$")
        set(inlining "${CMAKE_MATCH_1}")
      elseif(argument MATCHES "^[-/]Z[7i]$")
        set(debug ON)
      endif()
    elseif(argument MATCHES "^-(O[0-3sgz]?|Ofast)$")
      set(level "${CMAKE_MATCH_1}")
    elseif(argument MATCHES "^-g(gdb)?[1-3]?$")
      set(debug ON)
    elseif(argument STREQUAL "-g0")
      set(debug OFF)
    endif()
  endforeach()
  string(STRIP "${level} ${inlining}" level)
  set(${optimisation_out} "${level}" PARENT_SCOPE)
  set(${debug_out} ${debug} PARENT_SCOPE)
endfunction()

file(READ "${COMMANDS}" commands)
string(JSON command_count LENGTH "${commands}")
set(compiled "")
math(EXPR last_command "${command_count} - 1")
foreach(index RANGE ${last_command})
  string(JSON source GET "${commands}" ${index} file)
  file(RELATIVE_PATH source "${SOURCE_DIR}" "${source}")
  if(NOT source MATCHES "^(plugin|host|platform|diagnostics|script|config|pluginbase)/[^/]+\\.cpp$")
    continue()
  endif()
  list(APPEND compiled "${source}")
  string(JSON command GET "${commands}" ${index} command)
  optimisation("${command}" level debug)
  if(NOT level STREQUAL shipped_optimisation)
    fail("${source}" "optimisation" "compiled with '${level}', not the shipped '${shipped_optimisation}'")
  endif()
  if(NOT debug)
    fail("${source}" "debug information" "compiled without it")
  endif()
endforeach()
foreach(hot IN ITEMS plugin/UidataPluginMgr.cpp host/UIData.cpp pluginbase/PluginBase.cpp script/Conversion.cpp)
  if(NOT hot IN_LIST compiled)
    fail("${hot}" "optimisation" "no compile command in ${COMMANDS}")
  endif()
endforeach()

list(LENGTH binaries count)
list(LENGTH compiled compiled_count)
if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "of the kit's ${count} DLLs and programs and the ${compiled_count} sources of the module, norvane_base and the framework:\n  ${failures}")
endif()
message(STATUS "${count} DLLs and programs of the kit checked: ${binaries}; "
  "the ${compiled_count} sources of the module, norvane_base and the framework compiled at ${shipped_optimisation} with debug information")
