#pragma once

struct lua_State;

namespace wf {
namespace script {

// luabind's collector of class instances calls the class's __finalize
// unprotected and frees the instance only after it: a finalizer that raises
// would keep the instance's engine object (and its dependencies) forever, and
// its error would leave the collection step that ran it, wherever that was.
// This replaces that collector (shared by every instance) by one that runs
// __finalize protected, logs its error (ScriptEngine::LogFinalizerError) and
// frees the instance whatever the finalizer did. Call once, after
// luabind::open.
void CollectInstancesProtected(lua_State* L);

}  // namespace script
}  // namespace wf
