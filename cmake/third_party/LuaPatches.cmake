# The small patches of Lua 5.1 that every build compiling Lua applies, at
# configuration time, to copies of the unpacked sources. Each change is
# checked against the text it expects, so that a Lua source of another shape
# stops the configuration instead of building unpatched.
#
# uidata_patch_lua(SOURCE_DIR OUTPUT_DIR PATCHED_VARIABLE) writes the patched
# copies of the files below into OUTPUT_DIR, with the header lcount.h they
# share, and sets PATCHED_VARIABLE to their names (without ".c"); the build
# compiles those copies instead of the originals.
#
# Work counted as instructions (lcount.h; ldo.c defines the two functions).
# A count hook runs between instructions, every so many of them, and a time
# limit built on it reads the clock there. Some instructions and library
# calls do work in proportion to their input: a 40 MB string upper-cased,
# compared or searched, a table of many long strings sorted, a long chunk
# loaded. Each such place counts its work against the hook's interval as so
# many instructions (one per 16 bytes copied, compared or scanned, per byte
# loaded, per step of the pattern matcher, per element moved or compared:
# each about as long as an instruction, or less), so that a loop of such
# calls reaches the hook as often as a loop of plain instructions that takes
# as long, and a long call runs the hook as it goes. One step that is not
# split (a string copied, hashed, compared or converted to a number at once;
# a collection's pass) is bounded by the memory limit, some tens of
# milliseconds at 256 MB.
#   - luaD_countwork runs the hook at once when the count uses up the
#     interval. Library functions call it between two API calls, the loader
#     between two slices of the chunk (where a load's reader runs Lua code
#     too), the code generator after a jump list's walk: places where a hook,
#     and the Lua code and collection an error handler brings, may run.
#   - luaD_countworklater leaves the hook to the next instruction or the next
#     luaD_countwork: for the core, whose callers hold pointers into the stack
#     that a hook may move (strings hashed and copied, compared, converted to
#     numbers; a table's traversal skipping empty slots).
# The places: lstring.c (a string of 1 KB or more, made or found), lvm.c
# (string comparisons, text turned into numbers by arithmetic), ltable.c
# (next's skipped slots), lapi.c (lua_load reads the chunk in slices of 16 KB,
# each counted before the lexer reads it), lcode.c (jump lists, whose walk
# makes a long chain of "or" quadratic), lauxlib.c (every string buffer's
# flush, and a long value added to it: string.upper, lower, reverse, rep,
# format, gsub, table.concat, os.date and io's reads build their results so),
# lstrlib.c (the matcher's steps, plain find's tries and compared bytes, rep's
# copies), ltablib.c (sort's comparisons, insert's and remove's moves, maxn's
# entries, concat's elements), lbaselib.c (tonumber's text, collectgarbage's
# heap) and ldblib.c (traceback's walk down a deep stack). What a call does
# per value it takes or returns (unpack, string.byte, select) is bounded by
# the C stack's 8000 values, some microseconds.
#
# Hooks where Lua runs without them:
#   - ldebug.c: an error handler (xpcall's) runs with the hooks on. An error
#     raised inside a hook (a time limit's) would otherwise run it with them
#     off, since they come back only at the protected call that catches the
#     error, and a handler that retries for ever would never be stopped.
#   - lgc.c: a finalizer (__gc) runs with the hooks on, as all Lua code does,
#     instead of with them off.
#
# lstrlib.c, besides the counts:
#   - A bound on the pattern matcher's C recursion. It recurses once for each
#     pattern item that can repeat, without a bound, so
#     s:match(string.rep("a?", 15000)) overflows a 1 MiB stack. As later Lua
#     versions do, each match may nest at most 200 calls deep, and a deeper
#     pattern fails with "pattern too complex".
# lbaselib.c, besides the counts:
#   - A coroutine's resumer takes on its count hook's interval when that is
#     shorter, as the coroutine returns or fails. Hooks are per coroutine, so
#     a time limit that fires at every instruction of a coroutine it stopped
#     would otherwise reach the coroutine that resumed it only at that one's
#     next count.
# loadlib.c:
#   - require asks the embedder about every file along package.path and
#     package.cpath before it opens one: the C function in the registry under
#     "uidata.requireguard", if there is one, is called with the file's name
#     and refuses it by raising an error. The search opens each file it tries
#     (to see whether it is readable) before the Lua loader's luaL_loadfile or
#     the C loader's dlopen reads it, and that open may itself wait (a serial
#     line) or fail where a read would wait (a console on Windows): the
#     question comes before the open, in the one search both loaders share.
#     Lua 5.1 has no other way between the search and the open.
# loslib.c:
#   - os.date with the thread-safe gmtime_r and localtime_r (gmtime_s and
#     localtime_s on Windows): gmtime and localtime share one buffer in the
#     process, so two script calls on two threads would read each other's
#     dates.

# Replaces `old` by `new` in `text`, which must hold `old` exactly `count` times.
function(_uidata_lua_patch_replace file text old new count result)
  string(REPLACE "${old}" "" _without "${text}")
  string(LENGTH "${text}" _length)
  string(LENGTH "${_without}" _without_length)
  string(LENGTH "${old}" _old_length)
  math(EXPR _found "(${_length} - ${_without_length}) / ${_old_length}")
  if(_found EQUAL 0)
    message(FATAL_ERROR "${file}: cannot apply the patch (no \"${old}\")")
  elseif(NOT _found EQUAL ${count})
    message(FATAL_ERROR "${file}: \"${old}\" found ${_found} times, expected ${count}")
  endif()
  string(REPLACE "${old}" "${new}" _replaced "${text}")
  set(${result} "${_replaced}" PARENT_SCOPE)
endfunction()

# Writes `text` to `output`, rewritten only when it changes, so that a new
# configuration rebuilds nothing.
function(_uidata_lua_patch_write output text)
  file(WRITE "${output}.new" "${text}")
  configure_file("${output}.new" "${output}" COPYONLY)
endfunction()

# Starts the patch of SOURCE_DIR/NAME.c: its text in the variable _text of
# the caller. A change of the source configures again.
macro(_uidata_lua_patch_begin name)
  set(_file "${name}.c")
  file(READ "${_source_dir}/${_file}" _text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_source_dir}/${_file}")
endmacro()

# Replaces `old` by `new`, `count` times, in the file being patched.
function(_uidata_lua_patch old new count)
  _uidata_lua_patch_replace(${_file} "${_text}" "${old}" "${new}" ${count} _replaced)
  set(_text "${_replaced}" PARENT_SCOPE)
endfunction()

# The file being patched counts work (lcount.h).
function(_uidata_lua_patch_counts)
  _uidata_lua_patch("#include \"lua.h\"\n" "#include \"lua.h\"\n#include \"lcount.h\"\n" 1)
  set(_text "${_text}" PARENT_SCOPE)
endfunction()

macro(_uidata_lua_patch_end name)
  _uidata_lua_patch_write("${_output_dir}/${name}.c" "${_text}")
  list(APPEND _patched ${name})
endmacro()

function(uidata_patch_lua source_dir output_dir patched_variable)
  set(_source_dir "${source_dir}")
  set(_output_dir "${output_dir}")
  set(_patched "")
  _uidata_lua_patch_write("${output_dir}/lcount.h" [=[
/*
** Work that one instruction or one library call does in proportion to its
** input, counted against the count hook's interval as so many instructions,
** so that a hook that keeps a time limit reaches such work as well.
** (Not part of Lua: a patch of this build.)
*/
#ifndef lcount_h
#define lcount_h

#include <stddef.h>

#include "lua.h"

/* bytes of work (copied, compared, scanned) that count as one instruction */
#define LUAI_WORKBYTES	16
#define luai_bytework(n)	((size_t)(n) / LUAI_WORKBYTES)

/* strings from this length on count their copying and comparing (shorter
   ones cost about an instruction); the blocks in which a long comparison is
   counted as it goes */
#define LUAI_WORKCHUNK	1024

/* the most bytes of a chunk that the lexer reads between two counts, each
   byte counted as an instruction */
#define LUAI_LOADSLICE	16384

/* Counts `units` instructions' worth of work and runs the count hook at once
   when they use up its interval: for callers at a point where a hook may run
   (a library function between two API calls). */
LUAI_FUNC void luaD_countwork (lua_State *L, size_t units);

/* The same, but the hook runs at the next instruction or the next
   luaD_countwork: for callers that hold pointers into the stack, which a hook
   may move. */
LUAI_FUNC void luaD_countworklater (lua_State *L, size_t units);

#endif
]=])

  _uidata_lua_patch_begin(ldo)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
    L->ci->top = restorestack(L, ci_top);
    L->top = restorestack(L, top);
  }
}
]=] [=[
    L->ci->top = restorestack(L, ci_top);
    L->top = restorestack(L, top);
  }
}


/* Work outside the interpreter's loop counts as instructions (lcount.h). */
void luaD_countwork (lua_State *L, size_t units) {
  if (!(L->hookmask & LUA_MASKCOUNT) || L->basehookcount <= 0) return;
  if (units < (size_t)L->hookcount)
    L->hookcount -= (int)units;
  else {
    resethookcount(L);
    luaD_callhook(L, LUA_HOOKCOUNT, -1);
  }
}


void luaD_countworklater (lua_State *L, size_t units) {
  if (!(L->hookmask & LUA_MASKCOUNT) || L->basehookcount <= 0) return;
  if (units < (size_t)L->hookcount)
    L->hookcount -= (int)units;
  else
    L->hookcount = 1;  /* the next count runs the hook */
}
]=] 1)
  _uidata_lua_patch_end(ldo)

  _uidata_lua_patch_begin(ldebug)
  _uidata_lua_patch([=[
    luaD_call(L, L->top - 2, 1);  /* call it */
]=] [=[
    /* the handler runs under the hooks, also for an error raised inside a
       hook, where they are off until the protected call catches the error */
    L->allowhook = 1;
    luaD_call(L, L->top - 2, 1);  /* call it */
]=] 1)
  _uidata_lua_patch_end(ldebug)

  _uidata_lua_patch_begin(lgc)
  _uidata_lua_patch([=[
    L->allowhook = 0;  /* stop debug hooks during GC tag method */
]=] [=[
    L->allowhook = 1;  /* the finalizer runs under the hooks, as all Lua code */
]=] 1)
  _uidata_lua_patch_end(lgc)

  _uidata_lua_patch_begin(lstring)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
  for (l1=l; l1>=step; l1-=step)  /* compute hash */
]=] [=[
  if (l >= LUAI_WORKCHUNK)  /* its hash samples it, but a copy or comparison reads it all */
    luaD_countworklater(L, luai_bytework(l));
  for (l1=l; l1>=step; l1-=step)  /* compute hash */
]=] 1)
  _uidata_lua_patch_end(lstring)

  _uidata_lua_patch_begin(lvm)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
int luaV_lessthan (lua_State *L, const TValue *l, const TValue *r) {
]=] [=[
/* l_strcmp, with the bytes it may compare counted for long strings */
static int l_strcmpcounted (lua_State *L, const TString *ls, const TString *rs) {
  size_t shorter = ls->tsv.len < rs->tsv.len ? ls->tsv.len : rs->tsv.len;
  if (shorter >= LUAI_WORKCHUNK) luaD_countworklater(L, luai_bytework(shorter));
  return l_strcmp(ls, rs);
}


int luaV_lessthan (lua_State *L, const TValue *l, const TValue *r) {
]=] 1)
  _uidata_lua_patch("    return l_strcmp(rawtsvalue(l), rawtsvalue(r)) <"
    "    return l_strcmpcounted(L, rawtsvalue(l), rawtsvalue(r)) <" 2)
  _uidata_lua_patch([=[
  TValue tempb, tempc;
  const TValue *b, *c;
]=] [=[
  TValue tempb, tempc;
  const TValue *b, *c;
  if (ttisstring(rb) || ttisstring(rc))  /* converting text to a number reads it */
    luaD_countworklater(L, luai_bytework((ttisstring(rb) ? tsvalue(rb)->len : 0) +
                                         (ttisstring(rc) ? tsvalue(rc)->len : 0)));
]=] 1)
  _uidata_lua_patch_end(lvm)

  _uidata_lua_patch_begin(ltable)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
  int i = findindex(L, t, key);  /* find original element */
  for (i++; i < t->sizearray; i++) {  /* try first array part */
    if (!ttisnil(&t->array[i])) {  /* a non-nil value? */
]=] [=[
  int i = findindex(L, t, key);  /* find original element */
  size_t skipped = 0;  /* empty slots passed, 16 counted as an instruction */
  for (i++; i < t->sizearray; i++, skipped++) {  /* try first array part */
    if (!ttisnil(&t->array[i])) {  /* a non-nil value? */
      if (skipped >= LUAI_WORKBYTES) luaD_countworklater(L, luai_bytework(skipped));
]=] 1)
  _uidata_lua_patch([=[
  for (i -= t->sizearray; i < sizenode(t); i++) {  /* then hash part */
    if (!ttisnil(gval(gnode(t, i)))) {  /* a non-nil value? */
]=] [=[
  for (i -= t->sizearray; i < sizenode(t); i++, skipped++) {  /* then hash part */
    if (!ttisnil(gval(gnode(t, i)))) {  /* a non-nil value? */
      if (skipped >= LUAI_WORKBYTES) luaD_countworklater(L, luai_bytework(skipped));
]=] 1)
  _uidata_lua_patch([=[
  return 0;  /* no more elements */
]=] [=[
  if (skipped >= LUAI_WORKBYTES) luaD_countworklater(L, luai_bytework(skipped));
  return 0;  /* no more elements */
]=] 1)
  _uidata_lua_patch_end(ltable)

  _uidata_lua_patch_begin(lapi)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
LUA_API int lua_load (lua_State *L, lua_Reader reader, void *data,
                      const char *chunkname) {
  ZIO z;
  int status;
  lua_lock(L);
  if (!chunkname) chunkname = "?";
  luaZ_init(L, &z, reader, data);
]=] [=[
/* The reader's blocks, passed on in slices of at most LUAI_LOADSLICE bytes,
   each counted before the lexer reads it (lcount.h). */
typedef struct SlicedReader {
  lua_Reader reader;
  void *data;
  const char *rest;  /* of the reader's last block */
  size_t restsize;
} SlicedReader;


static const char *readslice (lua_State *L, void *ud, size_t *size) {
  SlicedReader *sliced = (SlicedReader *)ud;
  const char *slice;
  if (sliced->restsize == 0) {
    sliced->rest = sliced->reader(L, sliced->data, &sliced->restsize);
    if (sliced->rest == NULL) sliced->restsize = 0;
  }
  if (sliced->restsize == 0) {
    *size = 0;
    return NULL;
  }
  slice = sliced->rest;
  *size = sliced->restsize < LUAI_LOADSLICE ? sliced->restsize : LUAI_LOADSLICE;
  sliced->rest += *size;
  sliced->restsize -= *size;
  luaD_countwork(L, *size);  /* a byte lexed and parsed costs about an instruction */
  return slice;
}


LUA_API int lua_load (lua_State *L, lua_Reader reader, void *data,
                      const char *chunkname) {
  ZIO z;
  int status;
  SlicedReader sliced;
  sliced.reader = reader;
  sliced.data = data;
  sliced.rest = NULL;
  sliced.restsize = 0;
  lua_lock(L);
  if (!chunkname) chunkname = "?";
  luaZ_init(L, &z, readslice, &sliced);
]=] 1)
  _uidata_lua_patch_end(lapi)

  _uidata_lua_patch_begin(lcode)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
    int list = *l1;
    int next;
    while ((next = getjump(fs, list)) != NO_JUMP)  /* find last element */
      list = next;
    fixjump(fs, list, l2);
]=] [=[
    int list = *l1;
    int next;
    size_t walked = 0;
    while ((next = getjump(fs, list)) != NO_JUMP) {  /* find last element */
      list = next;
      walked++;
    }
    fixjump(fs, list, l2);
    if (walked > 0) luaD_countwork(fs->L, walked);
]=] 1)
  _uidata_lua_patch_end(lcode)

  _uidata_lua_patch_begin(lauxlib)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
    B->p = B->buffer;
    B->lvl++;
    return 1;
]=] [=[
    B->p = B->buffer;
    B->lvl++;
    luaD_countwork(B->L, luai_bytework(l));  /* the bytes put in the buffer */
    return 1;
]=] 1)
  _uidata_lua_patch([=[
    B->lvl++;  /* add new value into B stack */
    adjuststack(B);
]=] [=[
    B->lvl++;  /* add new value into B stack */
    adjuststack(B);
    luaD_countwork(L, luai_bytework(vl));
]=] 1)
  _uidata_lua_patch_end(lauxlib)

  _uidata_lua_patch_begin(lstrlib)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
  int level;  /* total number of captures (finished or unfinished) */
]=] [=[
  int level;  /* total number of captures (finished or unfinished) */
  int matchdepth;  /* calls of match that may still nest */
  int matchsteps;  /* calls of match until the next count */
]=] 1)
  _uidata_lua_patch([=[
static const char *match (MatchState *ms, const char *s, const char *p) {
  init:]=] [=[
static const char *do_match (MatchState *ms, const char *s, const char *p);

/* steps of the matcher counted at once as so many instructions */
#define MATCH_STEPS 64

static const char *match (MatchState *ms, const char *s, const char *p) {
  const char *res;
  if (ms->matchdepth-- == 0)
    luaL_error(ms->L, "pattern too complex");
  if (--ms->matchsteps == 0) {
    ms->matchsteps = MATCH_STEPS;
    luaD_countwork(ms->L, MATCH_STEPS);
  }
  res = do_match(ms, s, p);
  ms->matchdepth++;
  return res;
}

static const char *do_match (MatchState *ms, const char *s, const char *p) {
  init:]=] 1)
  _uidata_lua_patch("ms.L = L;" "ms.L = L; ms.matchdepth = 200; ms.matchsteps = MATCH_STEPS;" 3)
  _uidata_lua_patch([=[
static const char *lmemfind (const char *s1, size_t l1,
                               const char *s2, size_t l2) {
]=] [=[
/* memcmp over `l` bytes, a block at a time, each block counted */
static int countedmemcmp (lua_State *L, const char *s1, const char *s2, size_t l) {
  for (; l > LUAI_WORKCHUNK; l -= LUAI_WORKCHUNK) {
    int order = memcmp(s1, s2, LUAI_WORKCHUNK);
    if (order != 0) return order;
    luaD_countwork(L, luai_bytework(LUAI_WORKCHUNK));
    s1 += LUAI_WORKCHUNK;
    s2 += LUAI_WORKCHUNK;
  }
  return memcmp(s1, s2, l);
}


static const char *lmemfind (lua_State *L, const char *s1, size_t l1,
                               const char *s2, size_t l2) {
]=] 1)
  _uidata_lua_patch([=[
      init++;   /* 1st char is already checked */
      if (memcmp(init, s2+1, l2) == 0)
]=] [=[
      luaD_countwork(L, 1 + luai_bytework(init - s1));  /* a try, and what memchr passed */
      init++;   /* 1st char is already checked */
      if (countedmemcmp(L, init, s2+1, l2) == 0)
]=] 1)
  _uidata_lua_patch([=[
    /* do a plain search */
    const char *s2 = lmemfind(s+init, l1-init, p, l2);
]=] [=[
    /* do a plain search */
    const char *s2;
    luaD_countwork(L, luai_bytework(l2));  /* the look for special characters */
    s2 = lmemfind(L, s+init, l1-init, p, l2);
]=] 1)
  _uidata_lua_patch([=[
  while (n-- > 0)
    luaL_addlstring(&b, s, l);
]=] [=[
  while (n-- > 0) {
    luaL_addlstring(&b, s, l);
    if ((n & (LUAI_WORKCHUNK - 1)) == 0)  /* each copy counts, an empty one too */
      luaD_countwork(L, LUAI_WORKCHUNK);
  }
]=] 1)
  _uidata_lua_patch_end(lstrlib)

  _uidata_lua_patch_begin(ltablib)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
static int sort_comp (lua_State *L, int a, int b) {
]=] [=[
static int sort_comp (lua_State *L, int a, int b) {
  luaD_countwork(L, 1);
]=] 1)
  _uidata_lua_patch([=[
        lua_rawseti(L, 1, i);  /* t[i] = t[i-1] */
]=] [=[
        lua_rawseti(L, 1, i);  /* t[i] = t[i-1] */
        luaD_countwork(L, 1);
]=] 1)
  _uidata_lua_patch([=[
    lua_rawseti(L, 1, pos);  /* t[pos] = t[pos+1] */
]=] [=[
    lua_rawseti(L, 1, pos);  /* t[pos] = t[pos+1] */
    luaD_countwork(L, 1);
]=] 1)
  _uidata_lua_patch([=[
    lua_pop(L, 1);  /* remove value */
]=] [=[
    lua_pop(L, 1);  /* remove value */
    luaD_countwork(L, 1);
]=] 1)
  _uidata_lua_patch([=[
    luaL_addlstring(&b, sep, lsep);
]=] [=[
    luaL_addlstring(&b, sep, lsep);
    luaD_countwork(L, 1);
]=] 1)
  _uidata_lua_patch_end(ltablib)

  _uidata_lua_patch_begin(lbaselib)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
  status = lua_resume(co, narg);
]=] [=[
  status = lua_resume(co, narg);
  if (lua_gethook(co) != NULL && lua_gethook(co) == lua_gethook(L) &&
      lua_gethookcount(co) < lua_gethookcount(L))  /* the resumer takes the shorter interval */
    lua_sethook(L, lua_gethook(co), lua_gethookmask(co), lua_gethookcount(co));
]=] 1)
  _uidata_lua_patch([=[
static int luaB_tonumber (lua_State *L) {
  int base = luaL_optint(L, 2, 10);
]=] [=[
static int luaB_tonumber (lua_State *L) {
  int base = luaL_optint(L, 2, 10);
  if (lua_type(L, 1) == LUA_TSTRING)  /* the conversion reads the text */
    luaD_countwork(L, luai_bytework(lua_objlen(L, 1)));
]=] 1)
  _uidata_lua_patch([=[
  int res = lua_gc(L, optsnum[o], ex);
]=] [=[
  int res = lua_gc(L, optsnum[o], ex);
  if (optsnum[o] == LUA_GCCOLLECT || optsnum[o] == LUA_GCSTEP)  /* up to a whole cycle */
    luaD_countwork(L, (size_t)lua_gc(L, LUA_GCCOUNT, 0) * (1024 / LUAI_WORKBYTES));
]=] 1)
  _uidata_lua_patch_end(lbaselib)

  _uidata_lua_patch_begin(ldblib)
  _uidata_lua_patch_counts()
  _uidata_lua_patch([=[
        while (lua_getstack(L1, level+LEVELS2, &ar))  /* find last levels */
          level++;
]=] [=[
        while (lua_getstack(L1, level+LEVELS2, &ar)) {  /* find last levels */
          level++;
          luaD_countwork(L, luai_bytework(level));  /* lua_getstack walks down to it */
        }
]=] 1)
  _uidata_lua_patch_end(ldblib)

  _uidata_lua_patch_begin(loadlib)
  _uidata_lua_patch([=[
static const char *findfile (lua_State *L, const char *name,
                                           const char *pname) {
]=] [=[
/* Asks the embedder's guard, if it has set one, about a file that require
   would open; the guard raises an error to refuse it. */
static void checkfile (lua_State *L, const char *filename) {
  lua_getfield(L, LUA_REGISTRYINDEX, "uidata.requireguard");
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushstring(L, filename);
  lua_call(L, 1, 0);
}


static const char *findfile (lua_State *L, const char *name,
                                           const char *pname) {
]=] 1)
  _uidata_lua_patch([=[
    lua_remove(L, -2);  /* remove path template */
    if (readable(filename))  /* does file exist and is readable? */
]=] [=[
    lua_remove(L, -2);  /* remove path template */
    checkfile(L, filename);  /* before the file is opened */
    if (readable(filename))  /* does file exist and is readable? */
]=] 1)
  _uidata_lua_patch_end(loadlib)

  _uidata_lua_patch_begin(loslib)
  _uidata_lua_patch([=[
static int os_date (lua_State *L) {
]=] [=[
#if defined(_WIN32)
#define l_gmtime(t, r) (gmtime_s((r), (t)) == 0 ? (r) : NULL)
#define l_localtime(t, r) (localtime_s((r), (t)) == 0 ? (r) : NULL)
#else
#define l_gmtime(t, r) gmtime_r((t), (r))
#define l_localtime(t, r) localtime_r((t), (r))
#endif

static int os_date (lua_State *L) {
]=] 1)
  _uidata_lua_patch("  struct tm *stm;\n" "  struct tm stmbuf, *stm;\n" 1)
  _uidata_lua_patch("stm = gmtime(&t);" "stm = l_gmtime(&t, &stmbuf);" 1)
  _uidata_lua_patch("stm = localtime(&t);" "stm = l_localtime(&t, &stmbuf);" 1)
  _uidata_lua_patch_end(loslib)

  set(${patched_variable} "${_patched}" PARENT_SCOPE)
endfunction()
