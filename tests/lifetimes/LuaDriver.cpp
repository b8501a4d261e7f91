/*
 * Loads and calls Lua drivers under a traceback handler and turns the table they answer into a
 * DriverReport. CallDriver and CallForReport share one stack layout, handler first and function
 * above it, and restore the stack top before they return. RunInChild forks, lets the child run the
 * driver and send its progress and report as records over a pipe, and turns those records and the
 * exit status into test results in the parent. gProgressFd decides whether ReportProgress writes
 * anything.
 */
#include "LuaDriver.h"

#include "foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

namespace lifetimes {
namespace {

// Where ReportProgress writes in a child process; -1 in the suite's own.
int gProgressFd = -1;

// One record on the pipe to the parent: a kind letter, the text, a NUL.
void writeRecord(int fd, char kind, const std::string& text)
{
    std::string record(1, kind);
    record += text;
    record += '\0';
    // A pipe may take only part of a long record, so the loop goes on from the bytes already
    // written. The closing NUL marks where a record ends, so the text must not contain one.
    for (size_t done = 0; done < record.size();) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Leaves exactly one value on the stack, the function; the debug table below it is removed so that
// callers can count on the handler's slot.
void pushTraceback(lua_State* L)
{
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
}

// Calls the function below its `nargs` arguments, with the traceback at
// `handler` as the message handler: its first result, or nil with `error`.
luabind::object callTraced(lua_State* L, int handler, int nargs, std::string& error)
{
    // Either way lua_pcall replaces the function and its arguments with one value. The result
    // becomes a luabind reference and the message a std::string copy, so both outlive the caller's
    // lua_settop. An error value that is neither text nor a number gets the fixed message.
    if (lua_pcall(L, nargs, 1, handler) != 0) {
        error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "the driver failed";
        return luabind::object();
    }
    return luabind::object(luabind::from_stack(L, -1));
}

}  // namespace

luabind::object CallDriver(lua_State* L, const std::string& path, const std::string& chunkName,
                           const std::function<int()>& pushArguments, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return luabind::object();
    }
    std::stringstream source;
    source << file.rdbuf();
    const std::string text = source.str();

    ph::AutoreleasePool pool;
    const int top = lua_gettop(L);
    pushTraceback(L);
    luabind::object answer;
    // The "@" tells Lua that the chunk name is a file name, so messages start like
    // "misuse.lua:12:". The arguments are pushed only after the chunk has loaded, which puts them
    // above the function; they are pushed outside the protected call.
    if (luaL_loadbuffer(L, text.data(), text.size(), ("@" + chunkName).c_str()) != 0)
        error = lua_tostring(L, -1);
    else
        answer = callTraced(L, top + 1, pushArguments(), error);
    lua_settop(L, top);
    return answer;
}

DriverReport CallForReport(lua_State* L, const luabind::object& function)
{
    ph::AutoreleasePool pool;
    const int top = lua_gettop(L);
    pushTraceback(L);
    function.push(L);
    std::string error;
    const luabind::object answer = callTraced(L, top + 1, 0, error);
    lua_settop(L, top);
    if (error.empty())
        return ReportOf(answer);
    DriverReport out;
    out.error = error;
    return out;
}

DriverReport ReportOf(const luabind::object& report)
{
    DriverReport out;
    if (luabind::type(report) != LUA_TTABLE) {
        out.error = "the driver answered no report";
        return out;
    }
    // The figures are cast without a type check, so a driver must supply them as text; the classes
    // may be missing.
    out.figures = luabind::object_cast<std::string>(report["figures"]);
    if (luabind::type(report["classes"]) == LUA_TSTRING)
        out.classes = luabind::object_cast<std::string>(report["classes"]);
    for (luabind::iterator it(report["failures"]), end; it != end; ++it)
        out.failures.push_back(luabind::object_cast<std::string>(*it));
    return out;
}

DriverReport RunDriver(lua_State* L, const std::string& path, const std::string& chunkName,
                       const std::function<int()>& pushArguments)
{
    std::string error;
    const luabind::object answer = CallDriver(L, path, chunkName, pushArguments, error);
    if (!error.empty()) {
        DriverReport out;
        out.error = error;
        return out;
    }
    return ReportOf(answer);
}

void ReportProgress(const std::string& road)
{
    if (gProgressFd >= 0)
        writeRecord(gProgressFd, '@', road);
}

void ExpectCleanReport(const std::string& label, const DriverReport& report)
{
    ASSERT_EQ(report.error, "");
    std::cout << "[" << label << "] " << report.figures << "\n" << report.classes << (report.classes.empty() ? "" : "\n");
    for (const std::string& failure : report.failures)
        ADD_FAILURE() << failure;
}

void RunInChild(const std::string& label, const std::function<DriverReport()>& run, int minutes)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        // Changes the child's copy only; the parent's stays -1.
        gProgressFd = fds[1];
        const DriverReport report = run();
        if (!report.error.empty())
            writeRecord(fds[1], 'E', report.error);
        for (const std::string& failure : report.failures)
            writeRecord(fds[1], 'F', failure);
        // Sent last, so its arrival shows that the driver returned and the whole report was
        // written.
        writeRecord(fds[1], '=', report.figures);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string lastRoad;
    std::string figures;
    bool finished = false;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    bool timedOut = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most a second, so the deadline is also checked while the child is silent.
        if (::poll(&p, 1, 1000) == 0) {
            if (std::chrono::steady_clock::now() < deadline)
                continue;
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // Zero means that the child's write end is closed, by a normal exit or a crash; the parent
        // sees it only because it closed its own copy.
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        // A read can hold several records or cut one short. From "@a", NUL, "Fb" the loop takes
        // "a" as the road, erases three bytes and keeps "Fb" for the next read.
        for (size_t end; (end = pending.find('\0')) != std::string::npos; pending.erase(0, end + 1)) {
            const char kind = pending[0];
            const std::string text = pending.substr(1, end - 1);
            if (kind == '@')
                lastRoad = text;
            else if (kind == 'E')
                ADD_FAILURE() << label << ": the driver failed: " << text;
            else if (kind == 'F')
                ADD_FAILURE() << label << ": " << text;
            else if (kind == '=') {
                figures = text;
                finished = true;
            }
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(timedOut) << label << " still ran after " << minutes << " minutes, at " << lastRoad;
    // Exit status 0 is not enough: without the "=" record the child ended before its report was
    // complete.
    EXPECT_TRUE(finished && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << label << " ended the process ("
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)))
        << ") at: " << lastRoad;
    std::cout << "[" << label << "] " << figures << "\n";
}

}  // namespace lifetimes
