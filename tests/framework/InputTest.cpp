#include "framework/InputEvent.h"
#include "framework/Responder.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// An event lives on the stack for one dispatch: nothing may hold it through a
// count (which would delete a stack object), so the count is out of reach.
static_assert(!std::is_convertible<wf::InputEvent*, ph::RefCounter*>::value,
              "input events must not be retainable");

TEST(ResponderTest, DefaultsDeclineEveryEventAndTypedText)
{
    wf::Responder r;
    const wf::InputEvent events[] = {
        wf::InputEvent(wf::InputEvent::kMouseLeftDown, 1, 2, 1),
        wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, 65, 'a'),
        wf::InputEvent::Synthetic(3, 4),
    };
    for (const wf::InputEvent& e : events) {
        EXPECT_FALSE(r.OnMouseLeftDown(e));
        EXPECT_FALSE(r.OnMouseLeftUp(e));
        EXPECT_FALSE(r.OnMouseRightDown(e));
        EXPECT_FALSE(r.OnMouseRightUp(e));
        EXPECT_FALSE(r.OnMouseMove(e));
        EXPECT_FALSE(r.OnMouseIn(e));
        EXPECT_FALSE(r.OnMouseOut(e));
        EXPECT_FALSE(r.OnMouseWheel(e));
        EXPECT_FALSE(r.OnKeyDown(e));
        EXPECT_FALSE(r.OnKeyUp(e));
    }
    EXPECT_FALSE(r.AcceptsKeyInput());
    EXPECT_EQ(r.GetNextResponder(), nullptr);
}

// A chain is walked by the caller: the first responder that consumes the
// event ends the walk, and the next link does not keep its target alive.
TEST(ResponderTest, ChainStopsAtTheFirstConsumer)
{
    struct Taker : wf::Responder {
        int seen = 0;
        bool take = false;
        bool OnKeyDown(const wf::InputEvent&) override
        {
            ++seen;
            return take;
        }
    };
    Taker a, b, c;
    a.SetNextResponder(&b);
    b.SetNextResponder(&c);
    b.take = true;
    const wf::InputEvent key(wf::InputEvent::kKeyDown, 0, 0, 13, 13);
    for (wf::Responder* r = &a; r; r = r->GetNextResponder())
        if (r->OnKeyDown(key))
            break;
    EXPECT_EQ(a.seen, 1);
    EXPECT_EQ(b.seen, 1);
    EXPECT_EQ(c.seen, 0);
}

TEST(InputEventTest, CopiesAreIndependentValues)
{
    wf::InputEvent a(wf::InputEvent::kMouseWheel, 10.5f, 20.25f, 0, 0, wf::InputEvent::kShift, -2);
    wf::InputEvent b(a);
    b.x = 99;
    EXPECT_EQ(a.x, 10.5f);
    EXPECT_EQ(b.y, 20.25f);
    EXPECT_EQ(b.wheel, -2);
    EXPECT_EQ(b.flags, wf::InputEvent::kShift);

    const wf::InputEvent s = wf::InputEvent::Synthetic(5, 6);
    EXPECT_EQ(s.type, wf::InputEvent::kOther);
    EXPECT_EQ(s.key, -1);
    EXPECT_EQ(s.chr, -1);
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.wheel, 0);
}

}  // namespace
