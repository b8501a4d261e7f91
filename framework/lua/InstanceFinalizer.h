#pragma once

struct lua_State;

namespace wf {
namespace script {

// luabind's collector of class instances calls the class's __finalize
// unprotected and frees the instance only after it: a finalizer that raises
// would keep the instance's engine object (and its dependencies) forever.
// This replaces that collector (shared by every instance) by one that frees
// the instance whatever the finalizer does, then raises the finalizer's error
// as before. Call once, after luabind::open.
void FreeInstancesWhenFinalizersFail(lua_State* L);

}  // namespace script
}  // namespace wf
