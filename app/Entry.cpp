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

namespace {

// What the game reads from its command line: "-n"/"--nologo", "-l"/"--loadlevel",
// "-e"/"--execute", "--killmusic" and "--fullscreen".
bool IsKnownOption(const ph::string& name)
{
    static const char* const kKnown[] = {"n", "l", "e", "nologo", "loadlevel", "execute", "killmusic", "fullscreen"};
    for (const char* known : kKnown) {
        if (name == known)
            return true;
    }
    return false;
}

// Whatever the game does not read is ignored, as it always was, but named in
// the log (at error level, the level written by default, as for the
// environment switches), so a mistyped option is not lost without a word.
void LogIgnoredCommandLine(const std::vector<ph::string>& tokens, const std::map<ph::string, ph::string>& options,
                           const std::vector<ph::string>& arguments, const std::vector<ph::string>& undeclared)
{
    for (const auto& option : options) {
        if (option.first == ":" && !tokens.empty()) {
            PH_LOG(0) << "Command line: option -" << tokens.back().back() << " has no value; ignored";
        } else if (option.first != "?" && option.first != ":" && !IsKnownOption(option.first)) {
            PH_LOG(0) << "Command line: unknown option --" << option.first << " ignored";
        }
    }
    for (const ph::string& letter : undeclared)
        PH_LOG(0) << "Command line: unknown option " << letter << " ignored";
    for (const ph::string& argument : arguments)
        PH_LOG(0) << "Command line: argument '" << argument << "' ignored";
}

}  // namespace

int RunGame(int argc, char** argv, const EntryOptions& entry)
{
    // The shell has split and unquoted the command line already: its words are
    // the tokens.
    std::vector<ph::string> tokens;
    for (int i = 1; i < argc; ++i)
        tokens.push_back(argv[i]);
    std::map<ph::string, ph::string> options;
    std::vector<ph::string> arguments;
    std::vector<ph::string> undeclared;
    ph::parseOptions(tokens, "nl:e:", "\"'", options, arguments, &undeclared);
    LogIgnoredCommandLine(tokens, options, arguments, undeclared);
    tokens.clear();

    lua_State* L = ScriptEngine::GetState().GetLuaState();
    RegisterGameBindings(L);

    MorvaleApp* app = new MorvaleApp;
    if (!entry.appFolder.empty()) {
        app->GetSystem()->System_SetStateString(HGE_APPPATH, entry.appFolder.c_str());
        app->SetAppFolder(entry.appFolder);
    }
    app->SetGameSaveFolder();
    PublishOptions(L, options);
    auto chunk = options.find("execute");
    if (chunk == options.end())
        chunk = options.find("e");
    if (chunk != options.end()) {
        ph::AutoreleasePool pool;
        ScriptEngine::DoString(chunk->second.c_str());
    }

    if (app->InitSystem()) {
        // A hook after the run reads the last frame, which its swap may have undone.
        if (entry.afterRun)
            if (HGE_Impl* hge = HGE_Impl::Instance())
                hge->DebugKeepFrames(true);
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
