#pragma once
// Drawing a scene tree into a GlWindow; header-only, so that only the suites
// that draw scenes link the scene library.
#include "foundation/AutoreleasePool.h"
#include "render/RenderContext.h"
#include "scene/Element.h"

#include <gtest/gtest.h>

namespace test {

// One frame of the tree; what the frame autoreleases goes with its pool.
inline void DrawFrame(pr::RenderContext& context, wf::Element& root)
{
    ph::AutoreleasePool pool;
    ASSERT_TRUE(context.BeginFrame());
    root.renderTree(context.GetFrameNumber());
    context.EndFrame();
}

}  // namespace test
