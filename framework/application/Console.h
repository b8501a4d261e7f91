#pragma once
#include "foundation/String.h"
#include "scene/Element.h"

#include <cstdint>
#include <list>
#include <vector>

namespace wf {

// The in-game console: owns the last 25 lines written to it (every log message
// among them, through its log appender), the prompt's input line, the command
// history and the command names offered by Tab completion. Typed commands go to
// the script function "ProcessConsoleCommand". There is one, made by the first
// GetMainConsole; it lives on the heap, held by the process-wide reference that
// DestroyMainConsole gives up, so a script's stray Release cannot free it.
class Console : public Element {
public:
    static constexpr size_t kMaxLines = 25;
    enum StateFlags : uint32_t { kBlocked = 1 };

    // The main console; the first call hides and pauses it, puts it at z 1000 and
    // adds its appender ("consoleLogger") to the root logger.
    static Console* GetMainConsole();
    // Removes the appender and drops the process-wide reference (end of main).
    static void DestroyMainConsole();
    static bool HasMainConsole();

    Console();
    ~Console() override;

    // Splits at "\n" (a trailing line feed adds an empty line) and keeps the
    // newest 25 lines.
    void Print(const ph::string& text);
    void Log(const ph::string& text) { Print(text); }
    void RegisterCommand(const ph::string& name);

    void Go() override;
    void render() override;

    bool OnKeyDown(const InputEvent& event) override;
    bool AcceptsKeyInput() override { return true; }
    // The key table (Backspace, Tab, Enter, Up, Down, Ctrl+V); true when consumed.
    bool HandleKey(const InputEvent& event);
    void CompleteCommand();
    bool ExecuteCommand(const ph::string& command);

    // Waits, running frames, until the user confirms with "y". `source` and
    // `line` name the calling script's place ("?" when unknown).
    void BlockExecution(const ph::string& source, const ph::string& line);
    bool IsBlocked() const { return (stateFlags_ & kBlocked) != 0; }

    const std::list<ph::string>& GetLines() const { return lines_; }
    const ph::string& GetInputLine() const { return input_; }
    void SetInputLine(const ph::string& text) { input_ = text; }
    const std::vector<ph::string>& GetHistory() const { return history_; }
    const std::vector<ph::string>& GetCommands() const { return commands_; }
    uint32_t GetHistoryCursor() const { return historyCursor_; }

private:
    static bool BlockedFrameFunc();

    uint32_t stateFlags_ = 0;
    ph::string input_;
    std::vector<ph::string> history_;
    std::list<ph::string> lines_;
    std::vector<ph::string> commands_;
    uint32_t historyCursor_ = 0;
};

}  // namespace wf
