/*
 * Keeps a text console that shows log output, edits one prompt line and passes finished commands
 * to the script function ProcessConsoleCommand. Root-logger messages arrive through an appender
 * that prints into the shared main console. Keys go through OnKeyDown to HandleKey, and Enter
 * leads on to ExecuteCommand. BlockExecution stops a script by running a nested system loop inside
 * the call; the kBlocked flag links that loop to the prompt, where "y" clears it. GetMainConsole
 * must run before log text can reach a console, and DestroyMainConsole undoes it.
 */
#include "framework/application/Console.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Application.h"
#include "framework/application/RunLoop.h"
#include "platform/display/Clipboard.h"
#include "render/Font.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "system/HGE.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <algorithm>

namespace wf {
namespace {

const char* const kAppenderName = "consoleLogger";

Console* gMainConsole = nullptr;  // holds one reference
// One slot, which is enough because blocks don't nest: a second save would store BlockedFrameFunc
// itself and lose the outer loop's function.
hgeCallback gSavedFrameFunc = nullptr;

// Hands each log message (no layout, level or time) to the main console.
class ConsoleAppender : public log4cplus::Appender {
public:
    ConsoleAppender() = default;
    // log4cplus needs this call in the most derived destructor, while close() still resolves to
    // this class.
    ~ConsoleAppender() override { destructorImpl(); }
    void close() override { closed = true; }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        if (gMainConsole)
            gMainConsole->Print(event.getMessage());
    }
};

// Strips blanks and tabs at both ends: "  go \t" has first 2 and last 3, so substr(2, 2) gives
// "go". Text of blanks alone gives an empty string.
ph::string TrimSpaces(const ph::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == ph::string::npos)
        return ph::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

Console* Console::GetMainConsole()
{
    if (gMainConsole)
        return gMainConsole;
    Console* console = new Console;
    console->SetName("MainConsole");
    gMainConsole = console;
    console->SetZ(1000);
    // Starts paused and hidden, so the first Go() finds it paused and begins with an empty prompt.
    console->Stop();
    console->Hide();
    log4cplus::SharedAppenderPtr appender(new ConsoleAppender);
    appender->setName(kAppenderName);
    log4cplus::Logger::getRoot().addAppender(appender);
    return console;
}

void Console::DestroyMainConsole()
{
    if (!gMainConsole)
        return;
    // The appender goes first, so no later message looks for the console. The pointer is cleared
    // before Release, so the destructor doesn't take itself for the main console and remove the
    // appender again.
    log4cplus::Logger::getRoot().removeAppender(kAppenderName);
    Console* console = gMainConsole;
    gMainConsole = nullptr;
    console->Release();
}

bool Console::HasMainConsole() { return gMainConsole != nullptr; }

Console::Console() = default;

Console::~Console()
{
    // A console that dies while still the main one (never, while the
    // process-wide reference holds it) must not stay reachable from the log.
    if (gMainConsole == this) {
        gMainConsole = nullptr;
        log4cplus::Logger::getRoot().removeAppender(kAppenderName);
    }
}

void Console::Print(const ph::string& text)
{
    for (const ph::string& piece : ph::split(text, "\n"))
        lines_.push_back(piece);
    while (lines_.size() > kMaxLines)
        lines_.pop_front();
}

// Ignores duplicates and keeps the order of registration, which decides the match CompleteCommand
// picks.
void Console::RegisterCommand(const ph::string& name)
{
    for (const ph::string& c : commands_)
        if (c == name)
            return;
    commands_.push_back(name);
}

void Console::Go()
{
    // A console already running keeps its half-typed line.
    if (IsPaused()) {
        Element::Go();
        input_.clear();
    }
}

bool Console::OnKeyDown(const InputEvent& event)
{
    // False from HandleKey means "not used up", so the character is still tried as text; that is
    // how a plain V gets typed. Backspace and Enter also return false, but their control codes
    // fall outside the range below.
    if (HandleKey(event))
        return true;
    int c = event.chr;
    if (c == 0x20 || (c >= 0x21 && c <= 0x7D && c != 0x60)) {
        input_ += static_cast<char>(c);
        return true;
    }
    return false;
}

bool Console::HandleKey(const InputEvent& event)
{
    switch (event.key) {
    case HGEK_BACKSPACE:
        if (!input_.empty())
            input_.pop_back();
        return false;
    case HGEK_TAB:
        CompleteCommand();
        return true;
    case HGEK_ENTER: {
        ph::string command = TrimSpaces(input_);
        // Cleared before the command runs: if the command blocks execution, the nested loop types
        // into this same prompt, and a leftover "run" would turn the answer into "runy".
        input_.clear();
        ExecuteCommand(command);
        return false;
    }
    case HGEK_UP:
        // The cursor runs from 0 (oldest) to history_.size() (past the newest, empty prompt). With
        // three entries and the cursor at 3, Up shows entry 2, and Down from there returns to 3
        // and clears the line.
        if (historyCursor_ > 0) {
            --historyCursor_;
            if (historyCursor_ < history_.size())
                input_ = history_[historyCursor_];
        }
        return true;
    case HGEK_DOWN:
        ++historyCursor_;
        if (historyCursor_ >= history_.size()) {
            historyCursor_ = static_cast<uint32_t>(history_.size());
            input_.clear();
        } else {
            input_ = history_[historyCursor_];
        }
        return true;
    case 'V':
        if (event.flags & InputEvent::kCtrl) {
            // One prompt line: only printable ASCII of the pasted text is kept.
            for (char c : ClipboardText()) {
                if (c >= 0x20 && c < 0x7F)
                    input_ += c;
            }
            return true;
        }
        return false;
    default:
        return false;
    }
}

void Console::CompleteCommand()
{
    if (input_.empty())
        return;
    // First registered match wins: with "list" and "load" registered in that order, "l" becomes
    // "list ". The added space stops a second Tab from matching "list" again.
    for (const ph::string& c : commands_) {
        if (c.compare(0, input_.size(), input_) == 0) {
            input_ = c + " ";
            return;
        }
    }
}

bool Console::ExecuteCommand(const ph::string& command)
{
    // While blocked, the prompt is a confirmation: anything but "y" is dropped, neither run nor
    // stored in the history.
    if (IsBlocked()) {
        if (command == "y") {
            stateFlags_ &= ~kBlocked;
            return true;
        }
        return false;
    }
    if (command.empty())
        return false;
    // Drops immediate repeats alone: a, a, b, a is stored as a, b, a. The cursor moves past the
    // end either way, so the next Up recalls this command.
    if (history_.empty() || history_.back() != command)
        history_.push_back(command);
    historyCursor_ = static_cast<uint32_t>(history_.size());
    std::string result;
    if (ScriptEngine::CallGlobalForText("ProcessConsoleCommand", {this, command}, result) && !result.empty())
        Print(result);
    return true;
}

// Returns once the block is answered or cut short. The message is printed even when no block
// follows.
void Console::BlockExecution(const ph::string& source, const ph::string& line)
{
    Print("Script execution blocked at " + source + " line: " + line + ". Continue?");
    if (IsBlocked() || RunLoop::QuitSeen())
        return;  // one block at a time; a closed window confirms nothing
    stateFlags_ |= kBlocked;
    Show();
    Go();

    HGE* hge = hgeCreate();
    gSavedFrameFunc = hge->System_GetStateFunc(HGE_FRAMEFUNC);
    hge->System_SetStateFunc(HGE_FRAMEFUNC, &Console::BlockedFrameFunc);
    AddRef();  // a command run inside the block may drop the console from the tree
    // Runs frames here, inside the script's call, until BlockedFrameFunc returns true or the
    // system loop ends by itself.
    hge->System_Start();
    if (IsBlocked()) {
        // The window closed, the run reached its frame limit, or the system loop
        // could not run: nobody can answer.
        stateFlags_ &= ~kBlocked;
        hge->System_SetStateFunc(HGE_FRAMEFUNC, gSavedFrameFunc);
        RunLoop::NoteQuit();
    }
    hge->Release();
    Release();
}

// HGE passes a frame function no arguments, so the console comes from gMainConsole. Returning true
// ends the nested loop, and the outer frame function is put back first.
bool Console::BlockedFrameFunc()
{
    HGE* hge = hgeCreate();
    Console* console = gMainConsole;
    Application* app = GetApplication();
    // Counted before the event queue is read, because CountFrame hands over the replayed input of
    // this frame.
    const bool withinLimit = !app || app->CountFrame();
    if (console) {
        console->update(hge->Timer_GetDelta());
        // The nested frames deliver their key-downs to the console, or the
        // confirmation could never be typed.
        hgeInputEvent record;
        while (hge->Input_GetEvent(&record)) {
            InputEvent event = translateInputEvent(record);
            if (event.type == InputEvent::kKeyDown)
                console->OnKeyDown(event);
        }
    }
    bool done = !console || !console->IsBlocked() || !withinLimit;
    if (done)
        hge->System_SetStateFunc(HGE_FRAMEFUNC, gSavedFrameFunc);
    hge->Release();
    return done;
}

void Console::render()
{
    if (!IsVisible())
        return;
    pr::ResourceCache* cache = pr::ResourceCache::Instance();
    pr::RenderContext* context = pr::RenderContext::Instance();
    HGE* hge = context ? context->GetFrameSystem() : nullptr;
    if (!cache || !hge)
        return;
    pr::Font* font = cache->GetFont("SystemFont");
    const float lineHeight = font ? font->GetLineHeight() : 0.0f;

    float width = 1280.0f;
    if (ApplicationWin32* app = ApplicationWin32::GetInstance()) {
        float scaleX = app->GetScaleX();
        // Converts design width by the scale: 1280 at 0.5 gives 2560. A zero scale counts as 1.
        width = static_cast<float>(app->GetDesignWidth()) / (scaleX != 0.0f ? scaleX : 1.0f);
    }
    hgeQuad box;
    hgeQuadInit(box);
    box.blend = BLEND_DEFAULT;
    // Room for every kept line at half size above the prompt: 200 pixels for a
    // 16-pixel font, more for a larger one, whose newest lines would otherwise
    // be drawn above the screen.
    const float linesHeight = std::max(200.0f, 0.5f * lineHeight * static_cast<float>(kMaxLines));
    const float height = lineHeight + linesHeight;
    const float xs[4] = {0.0f, width, width, 0.0f};
    const float ys[4] = {0.0f, 0.0f, height, height};
    for (int i = 0; i < 4; ++i) {
        box.v[i].x = xs[i];
        box.v[i].y = ys[i];
        box.v[i].z = 0.5f;
        box.v[i].col = 0xAA00000F;
    }
    hge->Gfx_RenderQuad(&box);

    if (!font || font->IsEmpty())
        return;
    // The font belongs to the cache and has other users, so its scale and colour are restored at
    // the end.
    const float savedScale = font->GetScale();
    const uint32_t savedColor = font->GetColor();
    font->SetScale(0.5f);
    font->SetColor(0xFF00CC00);
    const float x = GetX() + 10.0f;
    const float y = GetY() + linesHeight;
    int i = 1;
    for (const ph::string& line : lines_) {
        // Lines climb from the prompt, oldest lowest: with a 16-pixel font they sit 8, 16, 24
        // pixels above it. Passing the text through "%s" keeps a percent sign in a log line from
        // being read as a format.
        font->Print(x, y - 0.5f * lineHeight * static_cast<float>(i), 0, "%s", line.c_str());
        ++i;
    }
    font->SetColor(0xFFFFFFFF);
    font->Print(x, y, 0, "> %s_", input_.c_str());
    font->SetScale(savedScale);
    font->SetColor(savedColor);
}

}  // namespace wf
