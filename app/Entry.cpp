#include "app/Entry.h"

#include "app/MorvaleApp.h"
#include "app/lua/EntryBindings.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/CommandLine.h"
#include "foundation/Log.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Console.h"
#include "system/HGE_Impl.h"

#include <map>
#include <vector>

int RunGame(int argc, char** argv, const EntryOptions& entry)
{
    // The shell has split and unquoted the command line already: its words are
    // the tokens.
    std::vector<ph::string> tokens;
    for (int i = 1; i < argc; ++i)
        tokens.push_back(argv[i]);
    std::map<ph::string, ph::string> options;
    std::vector<ph::string> arguments;
    ph::parseOptions(tokens, "nl:e:", "\"'", options, arguments);
    tokens.clear();

    lua_State* L = ScriptEngine::GetState().GetLuaState();
    RegisterGameBindings(L);

    MorvaleApp* app = new MorvaleApp;
    if (!entry.appFolder.empty()) {
        app->GetSystem()->System_SetStateString(HGE_APPPATH, entry.appFolder.c_str());
        app->SetAppFolder(entry.appFolder);
    }
    PublishOptions(L, options);
    auto chunk = options.find("execute");
    if (chunk == options.end())
        chunk = options.find("e");
    if (chunk != options.end()) {
        ph::AutoreleasePool pool;
        ScriptEngine::DoString(chunk->second.c_str());
    }

    if (app->InitSystem()) {
        app->Run();
        if (entry.afterRun)
            entry.afterRun(*app);
    }
    // The application's destructor runs the shutdown: the screens,
    // "ApplicationWillExit", the Lua state, caches, audio, video workers, then
    // the window.
    delete app;
    wf::Console::DestroyMainConsole();
    if (HGE_Impl::Instance()) {
        PH_LOG(1) << "The system layer is still referenced after the application ended.";
    }
    return 0;
}
