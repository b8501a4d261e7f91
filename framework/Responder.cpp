#include "framework/Responder.h"

namespace wf {

// Out of line so the interface's virtual table has one home.
Responder::~Responder() = default;

}  // namespace wf
