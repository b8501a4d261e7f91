#pragma once
#include <cstddef>

struct lua_State;

// Scripts load as text only: Lua runs a precompiled chunk without checking it,
// so a damaged one reads and writes anywhere. Every road that loads a chunk
// refuses binary ones with Lua's "attempt to load a binary chunk".
namespace wf {
namespace script {

// luaL_loadbuffer and luaL_loadfile for text chunks. The file form's failure
// message names the file (null: standard input) where Lua's does not.
int LoadTextBuffer(lua_State* L, const char* bytes, size_t size, const char* chunkName);
int LoadTextFile(lua_State* L, const char* path);

// Replaces the state's load, loadstring, loadfile, dofile and require's Lua
// file searcher by forms that load text only; they keep their arguments and
// results.
void LoadTextOnly(lua_State* L);

}  // namespace script
}  // namespace wf
