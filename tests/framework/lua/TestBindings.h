#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "framework/Invocation.h"

#include <functional>
#include <string>
#include <vector>

struct lua_State;

// Small scriptable classes for the script tests, bound by RegisterTestBindings:
// "Widget" (constructor Widget(name), virtual "OnUpdate" with an engine
// default, "GetName", "GetCount", "Updates"), "Owner" ("Push" adopts its
// argument), "CreateWidget" (autoreleased, returned as a plain pointer) and
// "DropHeld" (releases test::held from inside a callback), "RunNested" and
// "RunOuter" (run test::nested and test::outer).
namespace test {

class Widget : public ph::RefCounter {
public:
    explicit Widget(std::string name);
    ~Widget() override;

    // A hook: scripts may override it; the engine default counts the call.
    virtual bool OnUpdate(float dt);

    const std::string& GetName() const { return name_; }
    int Updates() const { return updates_; }

    static int alive;

private:
    std::string name_;
    int updates_ = 0;
};

class Owner : public ph::RefCounter {
public:
    void Push(Widget* widget) { widgets.push_back(widget); }
    std::vector<ph::Pointer<Widget>> widgets;
};

// A callback holder that a script can empty while the callback runs.
extern ph::Pointer<wf::Invocation> held;
extern int heldCountInsideCallback;
extern std::function<void()> nested;
extern std::function<void()> outer;

// Registers the foundation's script interfaces once, and the test classes.
void RegisterAll(lua_State* L);

// Runs `code` and fails the current test when it does not succeed.
void Run(const std::string& code);
// The global `name` as a number (NaN when it is not one).
double Number(const std::string& name);
// The global `name` as a string (empty when it is not one).
std::string String(const std::string& name);
// The Lua stack top of the engine's state.
int Top();

}  // namespace test
