#pragma once

struct lua_State;

// Class "KestrunePhysWorld" (base "Object", no script constructor) and function
// "CreateKestrunePhysWorld". Registered after "Object"; returns true.
bool RegisterKestrunePhysWorldBindings(lua_State* L);
