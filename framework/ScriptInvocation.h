#pragma once
#include "framework/Invocation.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

struct lua_State;

namespace wf {

// One Lua value kept alive through the registry of the engine's Lua state.
// Move-only. Once the state is closed the reference is dropped without
// touching Lua, so a holder that outlives the state is harmless.
class LuaRef {
public:
    LuaRef() = default;
    LuaRef(LuaRef&& o) noexcept { swap(o); }
    LuaRef& operator=(LuaRef&& o) noexcept
    {
        LuaRef(std::move(o)).swap(*this);
        return *this;
    }
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;
    ~LuaRef();

    // References the value at `index` of L's stack (not popped).
    static LuaRef FromStack(lua_State* L, int index);

    // Neither nil nor false (a Lua value's truth).
    bool IsSet() const { return set_; }
    // Pushes the value onto L's stack; false (nothing pushed) when the state
    // it was made in is gone.
    bool Push(lua_State* L) const;
    // The main thread of the state the value lives in, or null.
    lua_State* GetState() const { return state_; }

private:
    void swap(LuaRef& o) noexcept
    {
        std::swap(state_, o.state_);
        std::swap(ref_, o.ref_);
        std::swap(set_, o.set_);
    }

    lua_State* state_ = nullptr;
    int ref_ = -2;  // LUA_NOREF
    bool set_ = false;
};

// One argument on its way from the engine to Lua, without naming luabind:
// engine objects arrive as the Lua objects of their registered classes (the
// same Lua object for a script subclass), numbers as numbers, points as "Point".
struct ScriptArg {
    enum Kind { kNil, kObject, kNumber, kInteger, kBool, kPoint, kString };

    ScriptArg() = default;
    ScriptArg(ph::RefCounter* o) : kind(o ? kObject : kNil), object(o) {}
    ScriptArg(float v) : kind(kNumber), number(v) {}
    ScriptArg(double v) : kind(kNumber), number(v) {}
    ScriptArg(int v) : kind(kInteger), number(v) {}
    ScriptArg(bool v) : kind(kBool), number(v ? 1 : 0) {}

    ScriptArg(std::nullptr_t) {}
    // Text is not copied: it must outlive the call.
    ScriptArg(const char* s) : kind(s ? kString : kNil), text(s), length(s ? std::char_traits<char>::length(s) : 0) {}
    ScriptArg(const std::string& s) : kind(kString), text(s.data()), length(s.size()) {}

    // Any engine object pointer. Other pointers (a C string included) are
    // refused here rather than turned into a boolean.
    template <class T>
    ScriptArg(T* o) : ScriptArg(static_cast<ph::RefCounter*>(o))
    {
        static_assert(std::is_base_of<ph::RefCounter, T>::value, "only engine objects cross as pointers");
    }

    // Any point type with x and y (ph::Vector<float>).
    template <class V, class = decltype(std::declval<const V&>().x + std::declval<const V&>().y),
              class = std::enable_if_t<std::is_class<V>::value>>
    ScriptArg(const V& point) : kind(kPoint), x(float(point.x)), y(float(point.y))
    {
    }

    Kind kind = kNil;
    ph::RefCounter* object = nullptr;
    double number = 0;
    float x = 0, y = 0;
    const char* text = nullptr;
    size_t length = 0;
};

// Script callbacks: count 1 at construction; a function or target that is nil
// or false makes the callback do nothing; no Lua error or C++ exception leaves
// Invoke; the callback keeps itself alive while it runs.
namespace script {
// The calls behind every script form. Each runs one protected call on the
// engine's state, restores the stack top and lets nothing escape. Lua's own
// message has been logged by the pcall callback when the call fails.
void InvokeFunction(const LuaRef& function, const LuaRef* target, const ScriptArg* argument);
void InvokeMethod(const std::string& name, const LuaRef& target, const ScriptArg* argument);
// Through ScriptEngine::CallGlobal's logging ("script call function <name> runtime error").
void InvokeGlobal(const std::string& name, const ScriptArg* argument);
}  // namespace script

// Holds a Lua function; calls function ().
class ScriptInvocation : public Invocation {
public:
    explicit ScriptInvocation(LuaRef function) : function_(std::move(function)) {}
    void Invoke() override
    {
        if (!function_.IsSet())
            return;
        ph::Pointer<Invocation> self(this);  // the callback may destroy our holder
        script::InvokeFunction(function_, nullptr, nullptr);
    }

private:
    LuaRef function_;
};

// Holds a Lua function and a target value; calls function (target).
class ScriptInvocationTarget : public Invocation {
public:
    ScriptInvocationTarget(LuaRef function, LuaRef target)
        : function_(std::move(function)), target_(std::move(target))
    {
    }
    void Invoke() override
    {
        if (!function_.IsSet() || !target_.IsSet())
            return;
        ph::Pointer<Invocation> self(this);
        script::InvokeFunction(function_, &target_, nullptr);
    }

private:
    LuaRef function_;
    LuaRef target_;
};

// Holds the name of a global function; calls it with no argument, logging a
// failure as ScriptEngine::CallGlobal does.
class ScriptNamedInvocation : public Invocation {
public:
    explicit ScriptNamedInvocation(std::string name) : name_(std::move(name)) {}
    void Invoke() override
    {
        ph::Pointer<Invocation> self(this);
        script::InvokeGlobal(name_, nullptr);
    }

private:
    std::string name_;
};

// Holds a method name and a target value; calls target[name] (target).
class ScriptNamedInvocationTarget : public Invocation {
public:
    ScriptNamedInvocationTarget(std::string name, LuaRef target)
        : name_(std::move(name)), target_(std::move(target))
    {
    }
    void Invoke() override
    {
        if (!target_.IsSet())
            return;
        ph::Pointer<Invocation> self(this);
        script::InvokeMethod(name_, target_, nullptr);
    }

private:
    std::string name_;
    LuaRef target_;
};

// Holds a Lua function; calls function (argument).
template <class T>
class ScriptInvocationArg : public InvocationArg<T> {
public:
    explicit ScriptInvocationArg(LuaRef function) : function_(std::move(function)) {}
    void Invoke(T argument) override
    {
        if (!function_.IsSet())
            return;
        ph::Pointer<InvocationArg<T>> self(this);
        const ScriptArg arg(argument);
        script::InvokeFunction(function_, nullptr, &arg);
    }

private:
    LuaRef function_;
};

// Holds a Lua function and a target value; calls function (target, argument).
template <class T>
class ScriptInvocationTargetArg : public InvocationArg<T> {
public:
    ScriptInvocationTargetArg(LuaRef function, LuaRef target)
        : function_(std::move(function)), target_(std::move(target))
    {
    }
    void Invoke(T argument) override
    {
        if (!function_.IsSet() || !target_.IsSet())
            return;
        ph::Pointer<InvocationArg<T>> self(this);
        const ScriptArg arg(argument);
        script::InvokeFunction(function_, &target_, &arg);
    }

private:
    LuaRef function_;
    LuaRef target_;
};

// Holds the name of a global function; calls it with the argument, logging a
// failure as ScriptEngine::CallGlobal does.
template <class T>
class ScriptNamedInvocationArg : public InvocationArg<T> {
public:
    explicit ScriptNamedInvocationArg(std::string name) : name_(std::move(name)) {}
    void Invoke(T argument) override
    {
        ph::Pointer<InvocationArg<T>> self(this);
        const ScriptArg arg(argument);
        script::InvokeGlobal(name_, &arg);
    }

private:
    std::string name_;
};

// Holds a method name and a target value; calls target[name] (target, argument).
template <class T>
class ScriptNamedInvocationTargetArg : public InvocationArg<T> {
public:
    ScriptNamedInvocationTargetArg(std::string name, LuaRef target)
        : name_(std::move(name)), target_(std::move(target))
    {
    }
    void Invoke(T argument) override
    {
        if (!target_.IsSet())
            return;
        ph::Pointer<InvocationArg<T>> self(this);
        const ScriptArg arg(argument);
        script::InvokeMethod(name_, target_, &arg);
    }

private:
    std::string name_;
    LuaRef target_;
};

}  // namespace wf
