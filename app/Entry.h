#pragma once
#include <functional>
#include <string>

namespace wf {
class Application;
}

// The program entry: command line, script bindings, the game application, the
// start-up chunk, the frame loop and the shutdown in its fixed order.
struct EntryOptions {
    // The application folder (ending in '/'); empty: the executable's folder.
    std::string appFolder;
    // Called after the frame loop ended, before the shutdown (tests take their
    // snapshot here, while the window and its last frame still exist). With a
    // hook, each frame is kept past its swap for it (a read of the screen per frame).
    std::function<void(wf::Application&)> afterRun;
};

// argv[1..] are the command-line tokens. Returns 0, as the game's entry does.
int RunGame(int argc, char** argv, const EntryOptions& options);
