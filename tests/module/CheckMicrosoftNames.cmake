# cmake -DBASE=norvane_base.dll -DMODULE=uidata_plugin.dll -DOBJDUMP=llvm-objdump -P CheckMicrosoftNames.cmake
#
# In the Microsoft-ABI build, norvane_base.dll exports CUIData's members under
# the names Visual C++ gives them, and the module imports them under those
# names: the names a Visual C++ build of the host's library exports.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/LlvmExportTable.cmake)

execute_process(COMMAND ${OBJDUMP} -p ${BASE} OUTPUT_VARIABLE base_dump RESULT_VARIABLE status)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE module_dump RESULT_VARIABLE module_status)
if(NOT status EQUAL 0 OR NOT module_status EQUAL 0)
  message(FATAL_ERROR "cannot read ${BASE} or ${MODULE}")
endif()
uidata_llvm_export_names("${base_dump}" exports)
uidata_llvm_imported_names("${module_dump}" norvane_base.dll imports)

# std::string const& in, std::string out, a const member of CUIData.
set(get_data_string "?GetDataString@CUIData@@QBE?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@ABV23@@Z")
if(NOT get_data_string IN_LIST exports)
  message(FATAL_ERROR "${BASE} does not export ${get_data_string}; it exports [${exports}]")
endif()
foreach(name IN LISTS exports)
  if(NOT name MATCHES "^\\?")
    message(FATAL_ERROR "${BASE} exports ${name}, which is no Microsoft C++ name")
  endif()
endforeach()
if(NOT get_data_string IN_LIST imports)
  message(FATAL_ERROR "${MODULE} does not import ${get_data_string} from norvane_base.dll; it imports [${imports}]")
endif()
foreach(name IN LISTS imports)
  if(NOT name IN_LIST exports)
    message(FATAL_ERROR "${MODULE} imports ${name}, which norvane_base.dll does not export")
  endif()
endforeach()
list(LENGTH imports count)
message(STATUS "${MODULE} imports ${count} Microsoft C++ names from norvane_base.dll")
