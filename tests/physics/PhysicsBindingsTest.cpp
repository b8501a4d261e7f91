/*
 * Drives the physics classes from Lua and checks the results in C++. Each test runs a script that
 * makes objects and stores them in globals, fetches the same objects through global, and reads
 * their state directly or as Lua expressions. The fixture prepares a Lua state with the bindings
 * and collects garbage at the end. Objects made by a constructor give up their creation reference
 * with Autorelease, while those from a factory need AddRef to be kept and Release at the end. The
 * last test passes absurd numbers and expects Lua errors with nothing changed.
 */
#include "framework/lua/LuaHolder.h"

#include "app/physics/KestrunePhysWorld.h"
#include "app/physics/lua/KestrunePhysWorldBindings.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "game/physics/DistortionMesh.h"
#include "game/physics/PhysCloth.h"
#include "game/physics/PhysTree.h"
#include "game/physics/lua/PhysicsBindings.h"
#include "scene/lua/SceneBindings.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"
#include "support/RecordingSystem.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <string>

namespace {

void registerBindings(lua_State* L)
{
    // Base classes first, as the program entry does.
    test::RegisterSceneBindings(L);
    // The distortion mesh goes before the water mesh, on which the scripts call setDisplacement as
    // well.
    RegisterDistortionMeshBindings(L);
    RegisterWaterMeshBindings(L);
    RegisterGeometryBindings(L);
    RegisterKestrunePhysWorldBindings(L);
    RegisterPhysClothBindings(L);
    RegisterPhysTreeBindings(L);
}

class PhysicsScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        chunkLogLevel = kKeepLogLevel;  // the tests capture the chunks' warnings
    }
    void TearDown() override
    {
        // Objects whose globals were set to nil are collected now, while the Lua state and the
        // recording system still exist.
        run("collectgarbage()");
        ExpectBalancedStack();
    }

    // A member, so it is in place before SetUp and remains until after TearDown, when the last
    // script objects go.
    test::RecordingSystemScope system;
};

TEST_F(PhysicsScript, MeshesAreSpriteElementsWithTheirOwnMethods)
{
    run("picture = CreateAnimationByTextureName('nothing.png')\n"
        "mesh = DistortionMesh(picture, 3, 3)\n"
        "mesh:Autorelease()\n"  // a script-made object starts with its creation reference
        "mesh:setDisplacement(1, 1, 5, -3)\n"
        "mesh:setDisplacement(0, 0, 5, 5, 2)\n"
        "mesh:setDisplacement(9, 0, 5, 5)\n"
        "mesh:SetX(10)\n"
        "water = WaterMesh(picture, 2, 4, 4, 1, 2)\n"
        "water:Autorelease()\n"
        "water:setAmplitude(2.5)\n"
        "water:setFrequency(3)\n"
        "water:setWaveLength(0)\n"
        "water:setDisplacement(0, 0, 1, 1, 1)\n");
    // The pointer is only borrowed from the script. It is good as long as the global keeps the
    // object, so the checks come before the globals are cleared.
    gf::DistortionMesh* mesh = global<gf::DistortionMesh>("mesh");
    ASSERT_NE(mesh, nullptr);
    // The missing picture is 1 x 1: cells of 0.5.
    EXPECT_EQ(mesh->GetPosition(1, 1), ph::Vector<float>(5.5f, -2.5f));
    // The corner rests at 0;0, so the 0.5 on top of 5;5 comes from the last argument, 2, which
    // changes the point the displacement is measured from.
    EXPECT_EQ(mesh->GetPosition(0, 0), ph::Vector<float>(5.5f, 5.5f));
    EXPECT_FLOAT_EQ(mesh->GetX(), 10);
    EXPECT_DOUBLE_EQ(number("water:getAmplitude()"), 2.5);
    EXPECT_DOUBLE_EQ(number("water:getFrequency()"), 3);
    // The script asked for a wave length of 0, which is not taken over: the earlier value of 2
    // remains.
    EXPECT_DOUBLE_EQ(number("water:getWaveLength()"), 2);
    EXPECT_EQ(global<gf::WaterMesh>("water")->GetPosition(0, 0), ph::Vector<float>(1, 1));
    run("mesh = nil water = nil picture = nil");
}

TEST_F(PhysicsScript, ClothIsMadeWithNineArgumentsAndTakesTheWind)
{
    run("cloth = PhysCloth(CreateAnimationByTextureName('nothing.png'), 4, 3, 1, 0.1, 2, 0.7, 1.1, false)\n"
        "cloth:Autorelease()\n"
        "cloth:applyWind(0, 2, 1, 10, 1)\n"
        "cloth:SetXY(50, 60)\n");
    gf::PhysCloth* cloth = global<gf::PhysCloth>("cloth");
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(cloth->GetWorld(), nullptr);
    EXPECT_EQ(cloth->GetColumns(), 4);
    EXPECT_EQ(cloth->GetRows(), 3);
    // One body for each grid point: 4 columns x 3 rows.
    EXPECT_EQ(cloth->GetBodies().size(), 12u);
    EXPECT_TRUE(cloth->IsWindOn());
    // The script gave the direction 0;2. It is stored at length 1, so the force depends on the
    // strength argument and not on how long the direction was.
    EXPECT_EQ(cloth->GetWindDirection(), ph::Vector<float>(0, 1));
    EXPECT_FLOAT_EQ(cloth->GetX(), 50);
    run("cloth:cancelWind()");
    EXPECT_FALSE(cloth->IsWindOn());
    run("cloth = nil");
}

TEST_F(PhysicsScript, TreesByConstructorAndByFactory)
{
    run("tree = PhysTree(Point(0, 10), Point(2, 0))\n"
        "tree:Autorelease()\n"
        "tree:addLeaf('leaf.png', Point(10, 20), Point(0, 0))\n"
        "tree:addBackground('bark.png')\n"
        "bare = createPhysTree(Point(0, 1), Point(0, 0))\n"
        "bare:AddRef()\n"
        "dressed = createPhysTree('bark.png', Point(0, 1), Point(0, 0))\n"
        "dressed:AddRef()\n");
    gf::PhysTree* tree = global<gf::PhysTree>("tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetLeaves().size(), 1u);
    // The leaf and the background are both children, though only the leaf is in GetLeaves.
    EXPECT_EQ(tree->GetChildCount(), 2u);
    // The second point given to the constructor is the wind, the first is gravity.
    EXPECT_EQ(tree->GetWind(), ph::Vector<float>(2, 0));
    EXPECT_EQ(tree->GetLeaves()[0]->GetPosition(), ph::Vector<float>(10, 20));
    EXPECT_EQ(global<gf::PhysTree>("bare")->GetChildCount(), 0u);
    EXPECT_EQ(global<gf::PhysTree>("dressed")->GetChildCount(), 1u);
    // With a picture name in front, gravity and wind move one place along; this shows that the
    // longer form reads them from the right arguments.
    EXPECT_FLOAT_EQ(global<gf::PhysTree>("dressed")->GetWorld()->GetGravity().y, 1.0f);
    // Each Release answers the AddRef made on a factory result. The tree made by its constructor
    // has none to give back.
    run("bare:Release() dressed:Release() tree = nil bare = nil dressed = nil");
}

TEST_F(PhysicsScript, PhysWorldReportsToTheScriptAndSurvivesItsErrors)
{
    test::LogCapture cap(0);
    run("world = CreateKestrunePhysWorld()\n"
        "world:AddRef()\n"
        "world:addBody(0, 0, '-5;-5 5;-5 5;5 -5;5', true)\n"
        "world:addBody(100, 100, '0;0 20;0 20;20 0;20|0;0 1;1', false)\n"
        "handler = { n = 0 }\n"
        "function handler:onPos(p) self.n = self.n + 1 self.x = p.x self.y = p.y end\n"
        "world:setPositionUpdateCallback('onPos', handler)\n"
        "world:startMoveBody(0)\n");
    // The bad polygon is only logged and the good one beside it is used, so the script goes on and
    // the drag can start.
    EXPECT_EQ(cap.count("skipped"), 1);  // the two-point polygon
    KestrunePhysWorld* world = global<KestrunePhysWorld>("world");
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->GetDraggedBody(), nullptr);
    {
        ph::AutoreleasePool pool;
        world->update(0.05f);
    }
    // 0.05 s holds three steps of 0.0166 s, and the handler is called once for each.
    EXPECT_DOUBLE_EQ(number("handler.n"), 3);
    EXPECT_NEAR(number("handler.x"), 100, 1e-3);
    EXPECT_NEAR(number("handler.y"), 100, 1e-3);

    // The function is replaced in the table without setting the callback again. The error turning
    // up below shows that the method is looked up by name at each call.
    run("function handler:onPos(p) error('boom') end");
    {
        ph::AutoreleasePool pool;
        world->update(0.05f);
    }
    EXPECT_GE(cap.count("boom"), 1);
    // Each of the two frames leaves 0.05 - 0.0498 = 0.0002 s. Had the error broken off the loop,
    // at least one whole step of 0.0166 s would remain.
    EXPECT_NEAR(world->GetAccumulator(), 0.0004f, 1e-4);  // all three steps ran

    run("world:stopMoveBody()\n"
        "world:updatePosition_body(0, 10, 20)\n"
        "world:startMoveBody(7)\n");
    // An index that does not exist is a log line and not a Lua error, so the script above ran to
    // its end.
    EXPECT_EQ(world->GetDraggedBody(), nullptr);
    EXPECT_FLOAT_EQ(world->GetBody(0)->GetPosition().x, 0.1f);
    EXPECT_TRUE(cap.contains("startMoveBody(7)"));
    run("world:Release() world = nil handler = nil");
}

// Every number a script hands the physics code on its way to Box2D, whose
// assertions end the process on a NaN, an infinity or a negative density: each
// absurd one is a Lua error naming the call and the value, and nothing is made.
TEST_F(PhysicsScript, AbsurdNumbersOnTheWayToBox2DAreLuaErrorsNotAborts)
{
    run("SQUARE = '0;0 20;0 20;20 0;20'\n"
        "picture = CreateAnimationByTextureName('nothing.png')\n"
        "world = CreateKestrunePhysWorld()\n"
        "world:AddRef()\n"
        "world:addBody(0, 0, SQUARE, true)\n"
        "world:addBody(100, 100, SQUARE, false)\n"
        "cloth = PhysCloth(picture, 3, 3, 1, 0.1, 2, 0.7, 1, false)\n"
        "cloth:Autorelease()\n"
        "tree = createPhysTree(Point(0, 10), Point(0, 0))\n"
        "tree:AddRef()\n"
        "tree:addLeaf('leaf.png', Point(10, 20), Point(0, 0))\n");
    struct Case {
        const char* call;
        const char* message;  // what the error says after "<class>:<method>: "
    };
    // The messages for 0/0 stop before the value, because a NaN prints as nan or -nan depending on
    // the platform. Infinity and plain numbers print the same way everywhere and are given in
    // full. The large cloth has sound numbers and is refused for its size alone.
    const Case cases[] = {
        {"world:addBody(0/0, 0, SQUARE, false)", "KestrunePhysWorld:addBody: x is "},
        {"world:addBody(0, 1/0, SQUARE, false)", "KestrunePhysWorld:addBody: y is inf"},
        {"world:addBody(1e30, 0, SQUARE, false)", "KestrunePhysWorld:addBody: x is 1e+30"},
        {"world:addBody(0, 0, '0;0 1e30;0 1e30;1e30', false)",
         "KestrunePhysWorld:addBody: polygon 1, vertex 2: x is 1e+30"},
        {"world:addBody(0, 0, SQUARE .. '|0;0 10;0 0;1e39', false)",
         "KestrunePhysWorld:addBody: polygon 2, vertex 3: y is inf"},
        {"world:updatePosition_body(0, 0/0, 5)", "KestrunePhysWorld:updatePosition_body: x is "},
        {"world:updatePosition_body(0, 5, -1e7)", "KestrunePhysWorld:updatePosition_body: y is -1e+07"},
        {"PhysCloth(picture, 3, 3, 0/0, 0.1, 2, 0.7, 1, false)", "PhysCloth: density is "},
        {"PhysCloth(picture, 256, 256, 1, 0.5, 8, 0.3, 1, true)",
         "PhysCloth: a grid of 256 x 256 is 65536 bodies, more than the 1024 a cloth may have"},
        {"PhysCloth(picture, 3, 3, -1, 0.1, 2, 0.7, 1, false)", "PhysCloth: density is -1"},
        {"PhysCloth(picture, 3, 3, 1, -0.1, 2, 0.7, 1, false)", "PhysCloth: linear damping is -0.1"},
        {"PhysCloth(picture, 3, 3, 1, 0.1, 1/0, 0.7, 1, false)", "PhysCloth: spring frequency is inf"},
        {"PhysCloth(picture, 3, 3, 1, 0.1, 2, -0.7, 1, false)", "PhysCloth: damping ratio is -0.7"},
        {"PhysCloth(picture, 3, 3, 1, 0.1, 2, 0.7, 0/0, false)", "PhysCloth: vertical length factor is "},
        {"cloth:applyWind(0, 1, 1, 0/0, 1)", "PhysCloth:applyWind: strength is "},
        {"cloth:applyWind(1/0, 1, 1, 1, 1)", "PhysCloth:applyWind: x is inf"},
        {"cloth:applyWind(0, 1, 1e30, 1, 1)", "PhysCloth:applyWind: speed is 1e+30"},
        {"PhysTree(Point(0/0, 10), Point(0, 0))", "PhysTree: gravity x is "},
        {"createPhysTree(Point(0, 1e30), Point(0, 0))", "createPhysTree: gravity y is 1e+30"},
        {"createPhysTree('bark.png', Point(0, 10), Point(1/0, 0))", "createPhysTree: wind x is inf"},
        {"tree:addLeaf('leaf.png', Point(0/0, 0), Point(0, 0))", "PhysTree:addLeaf: position x is "},
        {"tree:addLeaf('leaf.png', Point(0, 0), Point(0, -1e30))", "PhysTree:addLeaf: anchor y is -1e+30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The wind must be off before each case, or the IsWindOn check at the end could not show
        // that applyWind was refused.
        run("cloth:cancelWind()");
        // First in a child: the call, and a frame after it, must leave the process running.
        const std::string ended = test::EndsInChild([&] {
            // pcall swallows the expected Lua error, so only the end of the process counts here.
            // All three objects then get a frame, since a bad number that slipped through might
            // reach a Box2D assertion only when the world steps.
            ph::AutoreleasePool pool;
            ScriptEngine::DoString((std::string("pcall(function() ") + c.call + " end)").c_str());
            global<KestrunePhysWorld>("world")->update(0.05f);
            global<gf::PhysCloth>("cloth")->update(0.05f);
            global<gf::PhysTree>("tree")->update(0.05f);
        });
        if (!ended.empty()) {
            ADD_FAILURE() << "ended the process: " << ended;
            // Making the same call here would end the whole suite, so the case is recorded as
            // failed and left.
            continue;
        }
        // Counted just before the call and compared after it, so that a call which fails halfway
        // and leaves a body or a leaf behind is noticed.
        const size_t bodies = global<KestrunePhysWorld>("world")->GetBodyCount();
        const size_t leaves = global<gf::PhysTree>("tree")->GetLeaves().size();
        // The return lets one pattern serve both for method calls and for constructors, which
        // could not stand alone as useful statements. The results go to globals, where text can
        // read them.
        run(std::string("ok, err = pcall(function() return ") + c.call + " end)");
        EXPECT_EQ(text("ok"), "false");
        EXPECT_NE(text("err").find(c.message), std::string::npos) << text("err");
        EXPECT_EQ(global<KestrunePhysWorld>("world")->GetBodyCount(), bodies);
        EXPECT_EQ(global<gf::PhysTree>("tree")->GetLeaves().size(), leaves);
        EXPECT_FALSE(global<gf::PhysCloth>("cloth")->IsWindOn());
    }
    // The same calls with sound numbers go through.
    run("world:addBody(-5000, 7000, SQUARE .. '|0;0 10;0 0;10', false)\n"
        "world:updatePosition_body(0, 5, 6)\n"
        "PhysCloth(picture, 3, 3, 0, 0, 0, 0, 1, true):Autorelease()\n"
        "cloth:applyWind(0, 1, 1, 10, 1)\n"
        "tree:addLeaf('leaf.png', Point(10, 20), Point(-3, 4))\n");
    // One body from the set-up and one just added; the anchor is not counted, and the two polygons
    // of the new body make one body. The same script made a cloth with density, damping, frequency
    // and ratio all 0, so zero is accepted where a negative value is not.
    EXPECT_EQ(global<KestrunePhysWorld>("world")->GetBodyCount(), 2u);
    EXPECT_EQ(global<gf::PhysTree>("tree")->GetLeaves().size(), 2u);
    // The world and the tree came from factories and were kept with AddRef, so they are released
    // before the globals are cleared for the collection in TearDown.
    run("world:Release() tree:Release() world = nil tree = nil cloth = nil picture = nil ok = nil err = nil");
}

}  // namespace
