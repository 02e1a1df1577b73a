# The small patches of Lua 5.1's libraries that every build compiling Lua
# applies, at configuration time, to copies of the unpacked sources. Each
# change is checked against the text it expects, so that a Lua source of
# another shape stops the configuration instead of building unpatched.
#
# uidata_patch_lua_string_library(SOURCE OUTPUT), for lstrlib.c:
#   - A bound on the pattern matcher's C recursion. It recurses once for each
#     pattern item that can repeat, without a bound, so
#     s:match(string.rep("a?", 15000)) overflows a 1 MiB stack. As later Lua
#     versions do, each match may nest at most 200 calls deep, and a deeper
#     pattern fails with "pattern too complex".
#   - The count hook inside a match. One match can take hours (a lazy pattern
#     that never matches on a long text backtracks quadratically, some
#     patterns exponentially) without returning to the interpreter, which
#     runs the hook only between instructions. So the matcher counts its
#     steps as the interpreter counts instructions and runs the count hook
#     every lua_gethookcount steps; a hook that raises an error (a time
#     limit) ends the match.
# uidata_patch_lua_base_library(SOURCE OUTPUT), for lbaselib.c:
#   - A coroutine's resumer takes on its count hook's interval when that is
#     shorter, as the coroutine returns or fails. Hooks are per coroutine, so
#     a time limit that fires at every instruction of a coroutine it stopped
#     would otherwise reach the coroutine that resumed it only at that one's
#     next count.
# uidata_patch_lua_os_library(SOURCE OUTPUT), for loslib.c:
#   - os.date with the thread-safe gmtime_r and localtime_r (gmtime_s and
#     localtime_s on Windows): gmtime and localtime share one buffer in the
#     process, so two script calls on two threads would read each other's
#     dates.

# Replaces `old` by `new` (longer) in `text`, which must hold it `count` times.
function(_uidata_lua_patch_replace file text old new count result)
  string(FIND "${text}" "${old}" _position)
  if(_position EQUAL -1)
    message(FATAL_ERROR "${file}: cannot apply the patch (no \"${old}\")")
  endif()
  string(REPLACE "${old}" "${new}" _replaced "${text}")
  string(LENGTH "${text}" _before)
  string(LENGTH "${_replaced}" _after)
  string(LENGTH "${old}" _old_length)
  string(LENGTH "${new}" _new_length)
  math(EXPR _found "(${_after} - ${_before}) / (${_new_length} - ${_old_length})")
  if(NOT _found EQUAL ${count})
    message(FATAL_ERROR "${file}: \"${old}\" found ${_found} times, expected ${count}")
  endif()
  set(${result} "${_replaced}" PARENT_SCOPE)
endfunction()

# Writes `text` to `output`, rewritten only when it changes, so that a new
# configuration rebuilds nothing; a change of `source` configures again.
function(_uidata_lua_patch_write source output text)
  file(WRITE "${output}.new" "${text}")
  configure_file("${output}.new" "${output}" COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

function(uidata_patch_lua_string_library source output)
  file(READ "${source}" _text)
  _uidata_lua_patch_replace(lstrlib.c "${_text}"
    "  int level;  /* total number of captures (finished or unfinished) */\n"
    "  int level;  /* total number of captures (finished or unfinished) */\n  int matchdepth;  /* calls of match that may still nest */\n  int matchsteps;  /* calls of match until the count hook runs */\n"
    1 _text)
  _uidata_lua_patch_replace(lstrlib.c "${_text}"
    "static const char *match (MatchState *ms, const char *s, const char *p) {\n  init:"
    "static const char *do_match (MatchState *ms, const char *s, const char *p);

/* steps between two looks for a count hook while the state has none */
#define MATCH_STEPS_UNHOOKED 100000

/* Runs the count hook as the interpreter would, with the stack as it was. */
static void match_count_hook (MatchState *ms) {
  lua_State *L = ms->L;
  lua_Hook hook = lua_gethook(L);
  lua_Debug ar;
  int top;
  ms->matchsteps = lua_gethookcount(L);
  if (hook == NULL || (lua_gethookmask(L) & LUA_MASKCOUNT) == 0 ||
      ms->matchsteps <= 0 || !lua_getstack(L, 0, &ar)) {
    ms->matchsteps = MATCH_STEPS_UNHOOKED;
    return;
  }
  ar.event = LUA_HOOKCOUNT;
  luaL_checkstack(L, LUA_MINSTACK, \"running the count hook\");
  top = lua_gettop(L);
  hook(L, &ar);
  lua_settop(L, top);
}

static const char *match (MatchState *ms, const char *s, const char *p) {
  const char *res;
  if (ms->matchdepth-- == 0)
    luaL_error(ms->L, \"pattern too complex\");
  if (--ms->matchsteps <= 0)
    match_count_hook(ms);
  res = do_match(ms, s, p);
  ms->matchdepth++;
  return res;
}

static const char *do_match (MatchState *ms, const char *s, const char *p) {
  init:"
    1 _text)
  _uidata_lua_patch_replace(lstrlib.c "${_text}" "ms.L = L;"
    "ms.L = L; ms.matchdepth = 200; ms.matchsteps = lua_gethookcount(L);" 3 _text)
  _uidata_lua_patch_write("${source}" "${output}" "${_text}")
endfunction()

function(uidata_patch_lua_base_library source output)
  file(READ "${source}" _text)
  _uidata_lua_patch_replace(lbaselib.c "${_text}"
    "  status = lua_resume(co, narg);\n"
    "  status = lua_resume(co, narg);
  if (lua_gethook(co) != NULL && lua_gethook(co) == lua_gethook(L) &&
      lua_gethookcount(co) < lua_gethookcount(L))  /* the resumer takes the shorter interval */
    lua_sethook(L, lua_gethook(co), lua_gethookmask(co), lua_gethookcount(co));\n"
    1 _text)
  _uidata_lua_patch_write("${source}" "${output}" "${_text}")
endfunction()

function(uidata_patch_lua_os_library source output)
  file(READ "${source}" _text)
  _uidata_lua_patch_replace(loslib.c "${_text}"
    "static int os_date (lua_State *L) {\n"
    "#if defined(_WIN32)
#define l_gmtime(t, r) (gmtime_s((r), (t)) == 0 ? (r) : NULL)
#define l_localtime(t, r) (localtime_s((r), (t)) == 0 ? (r) : NULL)
#else
#define l_gmtime(t, r) gmtime_r((t), (r))
#define l_localtime(t, r) localtime_r((t), (r))
#endif

static int os_date (lua_State *L) {\n"
    1 _text)
  _uidata_lua_patch_replace(loslib.c "${_text}" "  struct tm *stm;\n" "  struct tm stmbuf, *stm;\n" 1 _text)
  _uidata_lua_patch_replace(loslib.c "${_text}" "stm = gmtime(&t);" "stm = l_gmtime(&t, &stmbuf);" 1 _text)
  _uidata_lua_patch_replace(loslib.c "${_text}" "stm = localtime(&t);" "stm = l_localtime(&t, &stmbuf);" 1 _text)
  _uidata_lua_patch_write("${source}" "${output}" "${_text}")
endfunction()
