/*
 * Lets scripts write to the engine's own log and set gLogLevel, the same global that C++ code
 * reads, so a change reaches both.
 */
#include "framework/lua/LuaHolder.h"

#include "foundation/lua/FoundationBindings.h"

#include "foundation/Log.h"

#include <string>

namespace {

void vlog(int level, const std::string& text) { PH_LOG(level) << text; }

void vsetLogLevel(int level) { gLogLevel = level; }

}  // namespace

bool RegisterLogBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        def("VLog", &vlog),
        def("VSetLogLevel", &vsetLogLevel)
    ];
    return true;
}
