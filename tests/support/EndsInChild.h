#pragma once
#include <functional>
#include <string>

namespace test {

// Runs `body` in a forked child that has `seconds` to return: an abort, a crash
// or a hang ends only the child, so a suite can check that code which once
// took the process down now returns, and then run it for real. Empty when the
// body returned; otherwise how the child ended ("signal 6 (Aborted)", "still
// running after 10 s"). The child leaves by _Exit: no destructor, no leak check.
std::string EndsInChild(const std::function<void()>& body, unsigned seconds = 10);

// The body in a child first and then, when that returned, in this process:
// empty when both returned, otherwise how the child ended (the body then never
// runs here, so the suite lives on to report it).
std::string InChildThenHere(const std::function<void()>& body, unsigned seconds = 10);

}  // namespace test
