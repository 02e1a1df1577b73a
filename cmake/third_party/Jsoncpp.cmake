# jsoncpp for the target, compiled from an unpacked copy of Debian's libjsoncpp
# source package (patches applied) at UIDATA_JSONCPP_SOURCE_DIR, as a static
# library. Every module that uses Json::Value links its own copy; the objects
# that cross a module boundary are built and destroyed by identical code, and
# their memory comes from the one shared C++ runtime. Defines uidata::jsoncpp.

uidata_third_party_source(UIDATA_JSONCPP_SOURCE_DIR jsoncpp "${CMAKE_BINARY_DIR}/third_party/jsoncpp"
  "Unpacked jsoncpp source tree for the target build")
set(_uidata_jsoncpp_src "${UIDATA_JSONCPP_SOURCE_DIR}/src/lib_json")
if(NOT EXISTS "${_uidata_jsoncpp_src}/json_value.cpp")
  message(FATAL_ERROR "No jsoncpp source tree at UIDATA_JSONCPP_SOURCE_DIR (${UIDATA_JSONCPP_SOURCE_DIR}); "
    "uidata_fetch_source in scripts/common.sh unpacks one")
endif()

add_library(uidata_jsoncpp STATIC
  "${_uidata_jsoncpp_src}/json_reader.cpp"
  "${_uidata_jsoncpp_src}/json_value.cpp"
  "${_uidata_jsoncpp_src}/json_writer.cpp")
target_include_directories(uidata_jsoncpp SYSTEM PUBLIC "$<BUILD_INTERFACE:${UIDATA_JSONCPP_SOURCE_DIR}/include>")

add_library(uidata::jsoncpp ALIAS uidata_jsoncpp)
