# A patch of Lua 5.1's string library, for the builds that compile Lua from
# source: the pattern matcher recurses in C once for each pattern item that
# can repeat, without a bound, so s:match(string.rep("a?", 15000)) overflows a
# 1 MiB stack. As later Lua versions do, each match may nest at most 200
# calls deep, and a deeper pattern fails with "pattern too complex".
#
# uidata_patch_lua_match_depth(SOURCE OUTPUT): writes the patched copy of
# lstrlib.c SOURCE to OUTPUT. Every change is checked against the text it
# expects, so a Lua source of another shape stops the configuration.

# Replaces `old` by `new` (longer) in `text`, which must hold it `count` times.
function(_uidata_lua_patch_replace text old new count result)
  string(FIND "${text}" "${old}" _position)
  if(_position EQUAL -1)
    message(FATAL_ERROR "lstrlib.c: cannot apply the match depth patch (no \"${old}\")")
  endif()
  string(REPLACE "${old}" "${new}" _replaced "${text}")
  string(LENGTH "${text}" _before)
  string(LENGTH "${_replaced}" _after)
  string(LENGTH "${old}" _old_length)
  string(LENGTH "${new}" _new_length)
  math(EXPR _found "(${_after} - ${_before}) / (${_new_length} - ${_old_length})")
  if(NOT _found EQUAL ${count})
    message(FATAL_ERROR "lstrlib.c: \"${old}\" found ${_found} times, expected ${count}")
  endif()
  set(${result} "${_replaced}" PARENT_SCOPE)
endfunction()

function(uidata_patch_lua_match_depth source output)
  file(READ "${source}" _text)
  _uidata_lua_patch_replace("${_text}"
    "  int level;  /* total number of captures (finished or unfinished) */\n"
    "  int level;  /* total number of captures (finished or unfinished) */\n  int matchdepth;  /* calls of match that may still nest */\n"
    1 _text)
  _uidata_lua_patch_replace("${_text}"
    "static const char *match (MatchState *ms, const char *s, const char *p) {\n  init:"
    "static const char *do_match (MatchState *ms, const char *s, const char *p);\n\nstatic const char *match (MatchState *ms, const char *s, const char *p) {\n  const char *res;\n  if (ms->matchdepth-- == 0)\n    luaL_error(ms->L, \"pattern too complex\");\n  res = do_match(ms, s, p);\n  ms->matchdepth++;\n  return res;\n}\n\nstatic const char *do_match (MatchState *ms, const char *s, const char *p) {\n  init:"
    1 _text)
  _uidata_lua_patch_replace("${_text}" "ms.L = L;" "ms.L = L; ms.matchdepth = 200;" 3 _text)
  file(WRITE "${output}.new" "${_text}")
  # Rewritten only when it changes, so that a new configuration rebuilds nothing.
  configure_file("${output}.new" "${output}" COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()
