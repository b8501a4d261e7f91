/*
 * Hands out system layer references from the installed factory, or from hgeCreate without one.
 */
#include "render/SystemLink.h"

#include "system/HGE.h"

namespace pr {

namespace {
SystemFactory gFactory = nullptr;
}

HGE* AcquireSystem()
{
    return gFactory ? gFactory() : hgeCreate();
}

void SetSystemFactory(SystemFactory factory)
{
    gFactory = factory;
}

}  // namespace pr
