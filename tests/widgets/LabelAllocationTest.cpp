// A frame of a label whose text is laid out takes no memory, however long the
// text: its own binary, since the allocation meter replaces malloc.
#include "GuiTestSupport.h"
#include "app/widgets/SimpleLabel.h"
#include "foundation/AutoreleasePool.h"
#include "render/ResourceCache.h"
#include "support/AllocationMeter.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <string>

TEST(LabelAllocation, DrawingALaidOutLabelAllocatesNothing)
{
    if (!test::AllocationMeter::Available())
        GTEST_SKIP() << "no allocation meter in this build";
    guitest::HostScope scope;
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    test::WriteMetricFont(env.dir.path(), "metric.fnt");
    env.system->screenWidth = 640;
    env.system->screenHeight = 480;
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += std::string(300, 'x') + "\n";
    auto label = guitest::Make<SimpleLabel>("l");
    label->SetFont("metric.fnt");
    label->SetText(text);
    int32_t frameId = 0;
    label->UpdateTransform(++frameId);
    label->render();  // lays the text out
    env.system->quads.reserve(env.system->quads.size() * 4);
    test::AllocationMeter meter;
    for (int i = 0; i < 5; ++i) {
        env.system->quads.clear();
        label->SetXY(static_cast<float>(-10 * i), static_cast<float>(-300 * i));
        label->UpdateTransform(++frameId);
        label->render();
    }
    EXPECT_EQ(meter.PeakExtra(), 0u);
}
