#include "framework/lua/LuaHolder.h"

#include "framework/application/lua/ApplicationBindings.h"

#include "foundation/Log.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Console.h"

#include <string>

namespace {

using wf::Console;

void showConsole() {}

void consoleLog(Console& console, const ph::string& text) { console.Log(text); }

// The one console lives as long as the program: a script's "Release" or
// "Autorelease" (inherited from "RefCounter") would free it under the engine.
void keepConsole(Console&) { PH_LOG(1) << "Console: the main console is never released by scripts"; }
Console* keepConsoleAutoreleased(Console& console)
{
    keepConsole(console);
    return &console;
}
void registerCommand(Console& console, const ph::string& name) { console.RegisterCommand(name); }

// The caller's place comes from Lua's debug record of level 1, which does not
// exist when no Lua function called (the record is then left unread).
void blockExecution(Console& console, lua_State* L)
{
    ph::string source = "?";
    ph::string line = "?";
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar)) {
        if (ar.source)
            source = ar.source;
        line = std::to_string(ar.currentline);
    }
    console.BlockExecution(source, line);
}

// The typed-command table and its dispatcher: a command is cut into words (runs
// of letters and digits) and the entry named by the first word gets the list.
const char* const kConsoleChunk = R"lua(
ConsoleCommands = {
    exit = function(words)
        GetApplication():PerformExit()
        return "exiting."
    end,
    collectGarbage = function(words)
        collectgarbage()
        return "calling garbage collector"
    end,
    dropTextureCache = function(words)
        GetApplication():DropTextureCache()
        return "dropping texture cahce"
    end,
}

function ProcessConsoleCommand(console, command)
    local words = {}
    for word in string.gmatch(command, "%w+") do
        words[#words + 1] = word
    end
    for name, fn in pairs(ConsoleCommands) do
        if name == words[1] then
            return fn(words) or ""
        end
    end
    return "Command not found: '" .. command .. "'"
end
)lua";

}  // namespace

bool RegisterConsoleBindings(lua_State* L)
{
    using namespace luabind;
    Console* console = Console::GetMainConsole();
    module(L)[
        def("ShowConsole", &showConsole),
        class_<Console, wf::Element, ph::Pointer<Console>>("Console")
            .def("Log", &consoleLog)
            .def("BlockExecution", &blockExecution)
            .def("RegisterCommand", &registerCommand)
            .def("Release", &keepConsole)
            .def("Autorelease", &keepConsoleAutoreleased)
    ];
    globals(L)["Console"] = console;
    console->RegisterCommand("exit");
    console->RegisterCommand("collectGarbage");
    console->RegisterCommand("dropTextureCache");
    ScriptEngine::DoString(kConsoleChunk);
    return true;
}
