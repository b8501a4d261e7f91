// Game screens: the click road from button records through the hover search,
// the game objects' events and the screen's hooks; the name map, creation
// numbers, random picks, the objects root and the screen's own faults.
#include "LevelFixture.h"
#include "ObjectsTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Random.h"
#include "framework/application/Console.h"
#include "game/tasks/Task.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>

namespace {

using objtest::Calls;
using objtest::RecordingGameScreen;
using objtest::TestApp;

class GameScreenTest : public objtest::LevelFixture {
protected:
    void SetUp() override
    {
        OpenLevel([](int, int) { return 0xFFFFFFFFu; });
    }

    // Pictures are placed by their centre: at (10, 10) the picture covers (0, 0)-(20, 20).
    gf::GameObject* make(const std::string& name, float x, float y = 10)
    {
        return static_cast<gf::GameObject*>(screen->CreateObject(name, animation.get(), x, y, 0, 0, 1, 1));
    }
    std::vector<std::string> names(const std::vector<gf::GameObject*>& objects)
    {
        std::vector<std::string> out;
        for (gf::GameObject* o : objects)
            out.push_back(o->GetName());
        return out;
    }

    // "A", "B" and "-" move the mouse onto A, onto B or onto the empty screen;
    // "d"/"u" are left button down and up, "D"/"U" the right button's.
    void play(const std::string& steps)
    {
        std::istringstream in(steps);
        std::string step;
        while (in >> step) {
            if (step == "A")
                app->MoveTo(10, 10);
            else if (step == "B")
                app->MoveTo(110, 10);
            else if (step == "-")
                app->MoveTo(300, 300);
            else if (step == "d")
                app->Button(wf::InputEvent::kMouseLeftDown);
            else if (step == "u")
                app->Button(wf::InputEvent::kMouseLeftUp);
            else if (step == "D")
                app->Button(wf::InputEvent::kMouseRightDown);
            else if (step == "U")
                app->Button(wf::InputEvent::kMouseRightUp);
        }
    }
};

TEST_F(GameScreenTest, ClickRoadFromButtonRecordsToTheScreenHooks)
{
    struct Case {
        const char* steps;
        Calls expected;
    };
    const Case cases[] = {
        {"A d u", {"in A", "down A", "up A", "click A"}},
        {"A d B u", {"in A", "down A", "out A", "in B", "up B"}},
        // The press stays remembered over a release elsewhere.
        {"A d - u d A u",
         {"in A", "down A", "out A", "screen up 300,300", "screen down 300,300", "in A", "up A", "click A"}},
        {"A D U", {"in A", "right down A", "right up A"}},
        {"A d u d u", {"in A", "down A", "up A", "click A", "down A", "up A", "click A"}},
        {"- d", {"screen down 300,300"}},
        {"A - B -", {"in A", "out A", "in B", "out B"}},
        // A release with no press before it is no click.
        {"B d - A u", {"in B", "down B", "out B", "in A", "up A"}},
    };
    make("A", 10);
    make("B", 110);
    for (const Case& c : cases) {
        ph::AutoreleasePool inner;
        app->MoveTo(300, 300);
        ASSERT_EQ(screen->GetPressedObject(), nullptr) << c.steps;
        calls.clear();
        play(c.steps);
        EXPECT_EQ(calls, c.expected) << c.steps;
    }
    EXPECT_TRUE(app->calls.empty());  // the screen took every release itself
}

TEST_F(GameScreenTest, ObjectsConsumeButtonsSoTheScreenNeverSeesThem)
{
    gf::GameObject* a = make("A", 10);
    // Neither the screen nor anything behind it hears a press on an object,
    // even one with no listener at all.
    a->removeAllEventListeners();
    play("A d u D U");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(app->calls.empty());
}

TEST_F(GameScreenTest, CreateObjectNamesNumbersAndPlacesEachObjectOnce)
{
    gf::GameObject* a = nullptr;
    {
        ph::AutoreleasePool inner;
        a = static_cast<gf::GameObject*>(screen->CreateObject("apple", animation.get(), 10, 20, 3, 180, 2, 0.5f));
    }
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCount(), 2);  // the map and the screen's child list
    EXPECT_EQ(a->Parent(), screen.get());
    EXPECT_EQ(a->GetScreen(), screen.get());
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_FALSE(a->GetIgnoresMouse());
    EXPECT_FLOAT_EQ(a->GetAngle(), float(M_PI));
    EXPECT_EQ(a->GetZ(), 3);
    EXPECT_FLOAT_EQ(a->GetScaleY(), 0.5f);
    for (const char* type : {gf::GameObject::kLeftDown, gf::GameObject::kRightDown, gf::GameObject::kLeftUp,
                             gf::GameObject::kRightUp, gf::GameObject::kMouseIn, gf::GameObject::kMouseOut})
        EXPECT_EQ(a->GetEventListeners(type).size(), 1u) << type;

    // A name in use gives that object back untouched.
    EXPECT_EQ(screen->CreateObject("apple", nullptr, 99, 99, 9, 0, 1, 1), a);
    EXPECT_EQ(a->GetCount(), 2);
    EXPECT_FLOAT_EQ(a->GetX(), 10);
    EXPECT_EQ(a->GetAnimation(), animation.get());

    gf::GameObject* pear = make("pear", 0);
    EXPECT_EQ(pear->GetIndex(), 1);
    EXPECT_EQ(screen->GetGameObjectByName("pear"), pear);
    EXPECT_EQ(names(screen->GetAllObjects()), (std::vector<std::string>{"apple", "pear"}));
}

TEST_F(GameScreenTest, RemovedObjectsLeaveMapAndSceneAndTheirNumbersAreNotReused)
{
    make("a", 0);
    gf::GameObject* b = make("b", 0);
    make("c", 0);
    ph::Pointer<gf::GameObject> keep(b);
    EXPECT_TRUE(screen->RemoveObject("b"));
    EXPECT_FALSE(screen->RemoveObject("b"));
    EXPECT_TRUE(b->IsDead());
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(screen->GetGameObjectByName("b"), nullptr);
    EXPECT_EQ(screen->GetObjectAtIndex(1), nullptr);
    EXPECT_EQ(screen->GetObjectAtIndex(2)->GetName(), "c");
    EXPECT_EQ(make("b", 0)->GetIndex(), 3);

    // The object's own way out does the same in one call.
    gf::GameObject* a = screen->GetGameObjectByName("a");
    a->RemoveFromScreen();
    EXPECT_EQ(screen->GetGameObjectByName("a"), nullptr);
    EXPECT_TRUE(a->IsDead());
}

TEST_F(GameScreenTest, RenamedObjectKeepsItsClicksUnderItsNewName)
{
    ph::Pointer<gf::GameObject> a(make("A", 10));
    make("B", 110);
    a->SetName("ren2");
    play("A d u");
    EXPECT_EQ(calls, (Calls{"in ren2", "down ren2", "up ren2", "click ren2"}));
    EXPECT_EQ(screen->GetGameObjectByName("ren2"), a.get());
    EXPECT_EQ(screen->GetGameObjectByName("A"), nullptr);
    EXPECT_EQ(names(screen->GetAllObjects()), (std::vector<std::string>{"B", "ren2"}));

    // Two objects of one screen never share a name.
    {
        test::LogCapture cap(0);
        a->SetName("B");
        EXPECT_TRUE(cap.contains("object ren2 cannot be renamed B: another object of the screen has that name"))
            << cap.joined();
    }
    EXPECT_EQ(a->GetName(), "ren2");
    EXPECT_EQ(screen->GetGameObjectByName("B")->GetIndex(), 1);

    // Its own way out finds it under the new name.
    ph::AutoreleasePool inner;
    a->RemoveFromScreen();
    EXPECT_EQ(screen->GetObjectCount(), 1u);
    EXPECT_TRUE(a->IsDead());
    // Off the screen it takes any name.
    a->SetName("B");
    EXPECT_EQ(a->GetName(), "B");
    EXPECT_NE(screen->GetGameObjectByName("B"), a.get());
}

TEST_F(GameScreenTest, RandomObjectDrawsThreeTimesAndKeepsTheThirdWhenAllAreExcluded)
{
    const char* names[] = {"apple", "key", "pear", "plum"};
    for (int i = 0; i < 4; ++i)
        make(names[i], 0);
    struct Case {
        std::vector<ph::string> exclusions;
        int drawsUsed;  // the draw whose object comes back
    };
    for (uint32_t seed : {1u, 7u, 1234u}) {
        // Everything excluded ("" is in every name): the third draw.
        ph::Random mirror(seed);
        mirror.Next();
        mirror.Next();
        const int third = mirror.Next() % 4;
        ph::crtRandom().Seed(seed);
        EXPECT_EQ(screen->GetRandomObject({""})->GetName(), names[third]) << seed;

        // Excluding "p": the first draw of "key" (no "p") wins, at most three draws.
        ph::Random replay(seed);
        std::string expected;
        for (int draw = 0; draw < 3; ++draw) {
            expected = names[replay.Next() % 4];
            if (expected.find('p') == std::string::npos)
                break;
        }
        ph::crtRandom().Seed(seed);
        EXPECT_EQ(screen->GetRandomObject({"p"})->GetName(), expected) << seed;
    }
    gf::GameScreen empty("empty");
    EXPECT_EQ(empty.GetRandomObject({}), nullptr);
}

TEST_F(GameScreenTest, RandomObjectsGiveEachAllowedObjectAtMostOnce)
{
    for (const char* name : {"apple", "key", "pear", "plum", "box"})
        make(name, 0);
    struct Case {
        int count;
        std::vector<ph::string> exclusions;
        std::set<std::string> from;
        size_t size;
    };
    const Case cases[] = {
        {10, {}, {"apple", "key", "pear", "plum", "box"}, 5},
        {10, {"p"}, {"key", "box"}, 2},
        {2, {}, {"apple", "key", "pear", "plum", "box"}, 2},
        {3, {"e", "o"}, {"plum"}, 1},
        {0, {}, {}, 0},
        {-1, {}, {}, 0},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 120; ++round) {  // across a rebuild of the shared order
            std::vector<std::string> picked = names(screen->GetRandomObjects(c.count, c.exclusions));
            std::set<std::string> unique(picked.begin(), picked.end());
            ASSERT_EQ(picked.size(), c.size) << c.count;
            ASSERT_EQ(unique.size(), picked.size());
            for (const std::string& n : picked)
                ASSERT_TRUE(c.from.count(n)) << n;
            std::vector<int> indices = screen->GetRandomObjectsIndices(c.count, c.exclusions);
            ASSERT_EQ(indices.size(), c.size);
            for (int index : indices)
                ASSERT_TRUE(c.from.count(screen->GetObjectAtIndex(index)->GetName()));
        }
    }
}

TEST_F(GameScreenTest, ObjectsRootTakesExistingAndNewObjects)
{
    gf::GameObject* a = make("a", 30, 40);
    ph::Pointer<wf::Element> root(new wf::Element);
    root->Release();
    root->SetPosition(ph::Vector<float>(10, 10));
    screen->SetObjectsRoot(root.get());
    EXPECT_EQ(root->Parent(), screen.get());
    EXPECT_EQ(a->Parent(), root.get());
    EXPECT_FLOAT_EQ(a->GetX(), 20);  // where it was on the screen
    EXPECT_FLOAT_EQ(a->GetY(), 30);
    EXPECT_EQ(make("b", 0)->Parent(), root.get());

    ph::Pointer<wf::Element> next(new wf::Element);
    next->Release();
    screen->SetObjectsRoot(next.get());
    EXPECT_EQ(a->Parent(), next.get());
    EXPECT_EQ(screen->GetGameObjectByName("b")->Parent(), next.get());
    EXPECT_TRUE(root->IsDead());
    EXPECT_EQ(root->Parent(), nullptr);

    screen->SetObjectsRoot(nullptr);
    EXPECT_EQ(screen->GetObjectsRoot(), next.get());
    test::LogCapture cap(0);
    screen->SetObjectsRoot(screen.get());  // would hold itself
    EXPECT_EQ(screen->GetObjectsRoot(), next.get());
    EXPECT_TRUE(cap.contains("cannot be its own objects root"));
}

TEST_F(GameScreenTest, UpdateSearchesNothingAndTheScreenTakesEveryPoint)
{
    make("a", 0);
    app->MoveTo(10, 10);
    EXPECT_TRUE(screen->update(0.1f));
    EXPECT_EQ(screen->GetElementUnderMouse(), nullptr);
    EXPECT_TRUE(screen->HitTest(ph::Vector<float>(-5000, 5000)));
}

TEST_F(GameScreenTest, TaskIsHeldUntilReplaced)
{
    ph::Pointer<gf::Task> task(new gf::Task("root"));
    task->Release();
    screen->SetTask(task.get());
    EXPECT_EQ(task->GetCount(), 2);
    EXPECT_EQ(screen->GetTask(), task.get());
    screen->SetTask(nullptr);
    EXPECT_EQ(task->GetCount(), 1);
}

TEST_F(GameScreenTest, HookThatRemovesTheObjectEndsTheRoadCleanly)
{
    struct Case {
        const char* removeIn;
        Calls expected;
    };
    const Case cases[] = {
        // Gone from under the pointer: what follows goes to the screen beneath.
        {"down", {"in A", "down A", "screen up 10,10"}},
        {"up", {"in A", "down A", "up A", "click A"}},  // the press still counts
        {"click", {"in A", "down A", "up A", "click A"}},
        {"in", {"in A", "screen down 10,10", "screen up 10,10"}},
    };
    for (const Case& c : cases) {
        {
            ph::AutoreleasePool inner;
            app->MoveTo(300, 300);
            make("A", 10);
            calls.clear();
            screen->removeIn = c.removeIn;
            play("A d u");
            app->MoveTo(300, 300);
        }
        EXPECT_EQ(calls, c.expected) << c.removeIn;
        EXPECT_EQ(screen->GetGameObjectByName("A"), nullptr) << c.removeIn;
        EXPECT_EQ(screen->GetPressedObject(), nullptr) << c.removeIn;
    }
}

TEST_F(GameScreenTest, ObjectKeptAfterItsScreenDiesNoLongerReachesIt)
{
    ph::Pointer<gf::GameObject> kept(make("a", 0));
    Calls events;
    auto* probe = new objtest::EventProbe(events);
    kept->addEventListener(gf::GameObject::kLeftDown, probe);
    probe->Release();
    {
        ph::AutoreleasePool inner;
        app->RemoveAllChildren();
        screen.reset();
    }
    EXPECT_EQ(kept->GetScreen(), nullptr);
    // Every listener is gone, the script's too; the object still consumes.
    EXPECT_TRUE(kept->OnMouseLeftDown(wf::InputEvent(wf::InputEvent::kMouseLeftDown, 1, 1)));
    EXPECT_TRUE(events.empty());
    ph::AutoreleasePool inner;
    kept->RemoveFromScreen();
    EXPECT_TRUE(kept->IsDead());
}

TEST_F(GameScreenTest, RemovedObjectThatLivesOnCannotRemoveItsSuccessor)
{
    ph::Pointer<gf::GameObject> old(make("a", 0));
    screen->RemoveObject("a");
    gf::GameObject* successor = make("a", 0);
    old->RemoveFromScreen();
    EXPECT_EQ(screen->GetGameObjectByName("a"), successor);
    EXPECT_FALSE(successor->IsDead());

    // Its listeners are cut off once the screen goes.
    {
        ph::AutoreleasePool inner;
        app->RemoveAllChildren();
        screen.reset();
    }
    EXPECT_TRUE(old->OnMouseLeftUp(wf::InputEvent(wf::InputEvent::kMouseLeftUp, 1, 1)));
    EXPECT_TRUE(calls.empty());
}

}  // namespace
