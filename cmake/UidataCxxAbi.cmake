# uidata_cxx_abi(VARIABLE): the C++ ABI that this project's compiler builds
# for, named as uidata-host --version names it. CPluginBase, CUIData,
# std::string and exceptions cross between the modules of a process, so the
# kit and everything built against it share one; each kit is built for one.
function(uidata_cxx_abi variable)
  if(MSVC)  # Visual C++ and clang-cl
    set(${variable} "Microsoft C++ ABI" PARENT_SCOPE)
  elseif(WIN32)
    set(${variable} "MinGW C++ ABI" PARENT_SCOPE)
  else()
    set(${variable} "Itanium C++ ABI" PARENT_SCOPE)
  endif()
endfunction()
