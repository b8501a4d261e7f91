/*
 * Puts a RecordingSystem behind the rendering layer's system factory while a scope lives.
 */
#include "support/RecordingSystem.h"

#include "render/SystemLink.h"

namespace test {

namespace {
RecordingSystem* gCurrent = nullptr;

// Release only lowers refs, so the scope alone deletes the object.
HGE* Acquire()
{
    ++gCurrent->refs;
    return gCurrent;
}
}  // namespace

RecordingSystemScope::RecordingSystemScope() : system_(new RecordingSystem)
{
    gCurrent = system_;
    pr::SetSystemFactory(&Acquire);
}

RecordingSystemScope::~RecordingSystemScope()
{
    pr::SetSystemFactory(nullptr);
    gCurrent = nullptr;
    delete system_;
}

}  // namespace test
