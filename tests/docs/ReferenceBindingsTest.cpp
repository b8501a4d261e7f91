// The scripting reference against the running engine: every name the game's
// Lua state binds (each global function and value, each class with its bases,
// constructor, methods and properties) is documented in docs/scripting, and
// every name documented there is bound. The state is the real program's: the
// entry runs a game folder in a child, with every command-line option set (so
// their globals exist), and the names are read after its frame loop.
#include "docs/BoundNames.h"
#include "docs/ReferenceText.h"
#include "e2e/GameRunSupport.h"
#include "framework/ScriptEngine.h"

#include <luabind/function_introspection.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace docs {
namespace {

// name TAB signature lines, as the child wrote them.
std::map<std::string, std::string> ReadNames(const std::string& text)
{
    std::map<std::string, std::string> names;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        names[line.substr(0, tab)] = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    }
    return names;
}

std::map<std::string, std::string> BoundByTheProgram(const test::TempDir& dir)
{
    // The game's own hooks, which the walk leaves out: the bindings alone count.
    const char* const hooks[] = {"StartApplication", "onKeyDown", "ApplicationWillExit"};
    std::string mainLua;
    for (const char* hook : hooks)
        mainLua += std::string("function ") + hook + "() end\n";
    dir.write("data/scripts/main.lua", mainLua);
    const std::string out = dir.file("bound.txt");
    const int status = e2e::RunGameInChild(
        dir, {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "2"}},
        {"-n", "-l", "Level", "--killmusic", "--fullscreen=0"}, [&](wf::Application&) {
            lua_State* L = ScriptEngine::GetState().GetLuaState();
            luabind::bind_function_introspection(L);
            std::map<std::string, std::string> names = BoundNames(L);
            names.erase("function_info");  // the introspection itself
            for (const char* hook : hooks)
                names.erase(std::string(hook) + "()");
            std::ofstream file(out);
            for (const auto& name : names)
                file << name.first << '\t' << name.second << '\n';
        });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game's run failed: " << status;
    return ReadNames(dir.read("bound.txt"));
}

TEST(ScriptingReference, DocumentsEveryBoundNameAndNoOther)
{
    test::TempDir dir;
    const std::map<std::string, std::string> bound = BoundByTheProgram(dir);
    ASSERT_GT(bound.size(), 100u) << "the child reported too few names";
    if (const char* dump = std::getenv("DOCS_BOUND_NAMES")) {
        std::ofstream file(dump);
        for (const auto& name : bound)
            file << name.first << '\t' << name.second << '\n';
    }

    const Reference reference = ReadReference(VEYL_REFERENCE_DIR);
    for (const std::string& problem : reference.problems)
        ADD_FAILURE() << problem;

    std::string undocumented, unbound, wrongBases;
    for (const auto& name : bound) {
        if (!reference.names.count(name.first))
            undocumented += "\n  " + name.first + (name.second.empty() ? "" : "    [" + name.second + "]");
    }
    for (const auto& name : reference.names) {
        if (!bound.count(name.first))
            unbound += "\n  " + name.first + " (" + name.second + ")";
        else if (name.first.rfind("class ", 0) == 0 && reference.bases.at(name.first) != bound.at(name.first))
            wrongBases += "\n  " + name.first + ": documented \"" + reference.bases.at(name.first) +
                          "\", bound \"" + bound.at(name.first) + "\"";
    }
    std::cout << "[docs] " << bound.size() << " names bound, " << reference.names.size() << " documented\n";
    EXPECT_EQ(undocumented, "") << "bound but not documented in " VEYL_REFERENCE_DIR;
    EXPECT_EQ(unbound, "") << "documented but not bound by the program";
    EXPECT_EQ(wrongBases, "") << "classes whose documented bases differ";
}

}  // namespace
}  // namespace docs
