#pragma once

struct lua_State;

namespace wf {
namespace script {

// A __gc metamethod of a script's table runs from whichever allocation ends a
// collection cycle, often one the engine makes outside every protected call,
// where Lua re-raises the finalizer's error as a panic. Scripts give objects
// finalizers only through setmetatable and debug.setmetatable; this replaces
// both so that every such finalizer runs protected and its error is logged
// (ScriptEngine::LogFinalizerError) instead.
//
// A table given a metatable with a __gc field is not marked for finalization
// itself: a hidden companion is, which lives exactly as long as the table and
// whose own finalizer calls the table's __gc protected. Lua's rules hold as
// they are: the __gc field must be there when the metatable is set, its value
// is read when the table is finalized (so it may be set or changed later), a
// value that is not a function is not called, tables are finalized at most
// once and newest first, and the metatable is left as the script made it.
// A full userdata (an engine object, a file) keeps the metatable it was made
// with: debug.setmetatable refuses to change it, debug.getmetatable to give it
// out, and getmetatable answers false for a file.
//
// Call once, with the base and debug libraries open, before any script runs.
void ProtectScriptFinalizers(lua_State* L);

}  // namespace script
}  // namespace wf
