// Game objects: the hit test, the events of the mouse handlers, the cursor
// shown while the mouse is over an object (with the "cursor_change" sound),
// moves between parents and the particle effects an object carries.
#include "LevelFixture.h"
#include "ObjectsTestSupport.h"

#include "SoundFixtures.h"
#include "audio/AudioManagerImpl.h"
#include "foundation/AutoreleasePool.h"
#include "framework/application/Console.h"
#include "render/Cursor.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "scene/particles/ParticleSystem.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using objtest::Calls;
using objtest::TestApp;

// A sound output that plays nothing and counts its starts.
class CountingStream : public snd::OutputStream {
public:
    void play() override
    {
        playing = true;
        ++plays;
    }
    void stop() override
    {
        playing = false;
        ++stops;
    }
    bool isPlaying() override { return playing; }
    void reset() override {}
    void setRepeat(bool) override {}
    bool getRepeat() const override { return false; }
    void setVolume(float) override {}
    float getVolume() const override { return 1.0f; }
    int64_t getPosition() override { return 0; }
    void setPosition(int64_t) override {}
    int64_t getLength() const override { return 1000; }

    bool playing = false;
    int plays = 0;
    int stops = 0;
};

class CountingDevice : public snd::Device {
public:
    // `last` shares ownership of the newest stream, so a test can read its counts while the audio
    // manager uses it. It stays null until a sound is opened.
    snd::OutputStreamPtr openSound(const snd::SampleSourcePtr&, bool) override
    {
        last = std::make_shared<CountingStream>();
        return last;
    }
    void close() override { open = false; }
    bool isOpen() const override { return open; }
    bool render(float*, int) override { return false; }
    void waitForStreams() override {}

    std::shared_ptr<CountingStream> last;
    bool open = true;
};

// With the object at (10, 10), x = 15 lies on the opaque half of its picture, x = 5 on the
// transparent half and (300, 300) outside it; the tests enter and leave the object through these
// points.
class GameObjectTest : public objtest::LevelFixture {
protected:
    void SetUp() override
    {
        // Transparent left half, opaque right half.
        OpenLevel([](int x, int) { return x < 10 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
    }

    // Pictures are placed by their centre: at (10, 10) the picture covers (0, 0)-(20, 20).
    gf::GameObject* make(const std::string& name, float x = 10, float y = 10)
    {
        // A name already in use gives back the existing object untouched, so a fresh object under
        // the same name needs the old one removed first.
        return static_cast<gf::GameObject*>(screen->CreateObject(name, animation.get(), x, y, 0, 0, 1, 1));
    }
    // The audio manager over a counting device, with the cursor sound loaded.
    std::shared_ptr<CountingDevice> loadCursorSound()
    {
        auto device = std::make_shared<CountingDevice>();
        auto* audio = static_cast<wf::AudioManagerImpl*>(wf::AudioManager::Instance());
        EXPECT_TRUE(audio->InitWithDevice(device));
        EXPECT_TRUE(audiotest::writeTone(env.Path("change.wav"), audiotest::Format::Wav, 0.05));
        EXPECT_TRUE(audio->addSound("cursor_change", "change.wav"));
        return device;
    }
    // Registers the cursor under `name`, which is how an object's SetCursorName finds it. The
    // cursor is not shown until it is set or an object naming it is entered.
    wf::Cursor* cursor(const char* name)
    {
        wf::Cursor* c = wf::CreateCursorByTextureName(name, "pic.png");
        app->addCursor(c);
        return c;
    }
};

TEST_F(GameObjectTest, HitByVisibleOpaquePixelsOfItsPicture)
{
    struct Case {
        const char* what;
        float parentOpacity;
        float opacity;
        float x;
        bool hit;
    };
    // The limit lies above 0.19 and no higher than 0.2, and it applies to the product of the
    // opacities down the tree: 0.5 x 0.38 = 0.19 misses, 0.5 x 0.4 = 0.2 hits.
    const Case cases[] = {
        {"opaque pixel", 1.0f, 1.0f, 15, true},
        {"transparent pixel", 1.0f, 1.0f, 5, false},
        {"outside the picture", 1.0f, 1.0f, 25, false},
        {"opacity 0.19", 1.0f, 0.19f, 15, false},
        {"opacity 0.2", 1.0f, 0.2f, 15, true},
        {"global opacity 0.5 x 0.38", 0.5f, 0.38f, 15, false},
        {"global opacity 0.5 x 0.4", 0.5f, 0.4f, 15, true},
    };
    ph::Pointer<wf::Element> root(new wf::Element);
    // The Pointer holds a reference of its own, so this gives up the one from `new` and leaves the
    // Pointer as the owner.
    root->Release();
    screen->SetObjectsRoot(root.get());
    gf::GameObject* o = make("o");
    for (const Case& c : cases) {
        root->SetOpacity(c.parentOpacity);
        o->SetOpacity(c.opacity);
        app->MoveTo(c.x, 10);
        EXPECT_EQ(o->HitTest(ph::Vector<float>(c.x, 10)), c.hit) << c.what;
        // The hover search agrees: a miss falls through to the screen.
        EXPECT_EQ(app->GetHoveredElement(), c.hit ? static_cast<wf::Element*>(o) : screen.get()) << c.what;
    }
}

TEST_F(GameObjectTest, EachMouseHandlerSendsItsEventAndConsumes)
{
    gf::GameObject* o = make("o");
    // CreateObject has already put the screen's listeners on the object; without them only the
    // probe hears the events.
    o->removeAllEventListeners();
    Calls events;
    auto* probe = new objtest::EventProbe(events);
    for (const char* type : {gf::GameObject::kLeftDown, gf::GameObject::kLeftUp, gf::GameObject::kRightDown,
                             gf::GameObject::kRightUp, gf::GameObject::kMouseIn, gf::GameObject::kMouseOut})
        o->addEventListener(type, probe);
    probe->Release();
    using Handler = bool (wf::Responder::*)(const wf::InputEvent&);
    // Listed in the order of the expected events below. The same input event goes to each handler,
    // so the event sent depends on the handler called and not on the input's type.
    const Handler handlers[] = {&wf::Responder::OnMouseLeftDown, &wf::Responder::OnMouseLeftUp,
                                &wf::Responder::OnMouseRightDown, &wf::Responder::OnMouseRightUp,
                                &wf::Responder::OnMouseIn, &wf::Responder::OnMouseOut};
    wf::Responder* responder = o;
    for (Handler h : handlers)
        EXPECT_TRUE((responder->*h)(wf::InputEvent(0, 1, 1)));
    EXPECT_EQ(events, (Calls{"InputEvent.Mouse.LeftDown", "InputEvent.Mouse.LeftUp", "InputEvent.Mouse.RightDown",
                             "InputEvent.Mouse.RightUp", "InputEvent.Mouse.In", "InputEvent.Mouse.Out"}));
    // Moves, the wheel and keys are declined.
    EXPECT_FALSE(responder->OnMouseMove(wf::InputEvent(wf::InputEvent::kMouseMove, 1, 1)));
    EXPECT_FALSE(responder->OnMouseWheel(wf::InputEvent(wf::InputEvent::kMouseWheel, 1, 1)));
    EXPECT_FALSE(responder->OnKeyDown(wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, 27)));
}

TEST_F(GameObjectTest, EnteringShowsTheObjectsCursorAndLeavingPutsTheOldOneBack)
{
    auto device = loadCursorSound();
    wf::Cursor* arrow = cursor("arrow");
    wf::Cursor* hand = cursor("hand");
    // `before` is the cursor set while the mouse is away, `inside` the one expected over the
    // object, and `saved` whether the object then remembers a cursor to put back.
    struct Case {
        const char* cursorName;
        wf::Cursor* before;
        wf::Cursor* inside;
        int sounds;
        bool saved;
    };
    const Case cases[] = {
        {"hand", arrow, hand, 1, true},
        {"hand", hand, hand, 0, true},  // the same cursor: set again, no sound
        {"", arrow, arrow, 0, false},
        {"ghost", arrow, arrow, 0, false},  // not registered
    };
    gf::GameObject* o = make("o");
    for (const Case& c : cases) {
        // The mouse must be off the object before its cursor name changes, or the change itself
        // would count as entering again.
        app->MoveTo(300, 300);
        app->SetCursor(c.before);
        o->SetCursorName(c.cursorName);
        // The stream lives through all the cases, so each one compares against the count it
        // started with.
        const int plays = device->last->plays;
        calls.clear();
        app->MoveTo(15, 10);
        EXPECT_EQ(app->GetCursor(), c.inside) << c.cursorName;
        EXPECT_EQ(o->GetSavedCursor() != nullptr, c.saved) << c.cursorName;
        EXPECT_EQ(device->last->plays - plays, c.sounds) << c.cursorName;
        app->MoveTo(300, 300);
        EXPECT_EQ(app->GetCursor(), c.before) << c.cursorName;
        EXPECT_EQ(o->GetSavedCursor(), nullptr) << c.cursorName;
        EXPECT_EQ(calls, (Calls{"in o", "out o"})) << c.cursorName;
    }
}

// Changing the name under the mouse sends a second "in o" with no "out o" between. The saved
// cursor must survive that second entry: if "hand" were saved over "arrow", leaving would put back
// the wrong cursor.
TEST_F(GameObjectTest, NewCursorNameWhileOverTheObjectEntersAgainAndLeavingRestoresTheFirstCursor)
{
    loadCursorSound();
    wf::Cursor* arrow = cursor("arrow");
    cursor("hand");
    wf::Cursor* wait = cursor("wait");
    app->SetCursor(arrow);
    gf::GameObject* o = make("o");
    o->SetCursorName("hand");
    app->MoveTo(15, 10);
    o->SetCursorName("wait");
    EXPECT_EQ(app->GetCursor(), wait);
    EXPECT_EQ(o->GetSavedCursor(), arrow);
    app->MoveTo(300, 300);
    EXPECT_EQ(app->GetCursor(), arrow);
    EXPECT_EQ(calls, (Calls{"in o", "in o", "out o"}));

    // Away from the object the name is only stored.
    o->SetCursorName("hand");
    EXPECT_EQ(app->GetCursor(), arrow);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(GameObjectTest, CursorSoundIsFoundOnceItIsLoaded)
{
    wf::Cursor* arrow = cursor("arrow");
    wf::Cursor* hand = cursor("hand");
    app->SetCursor(arrow);
    gf::GameObject* o = make("o");
    o->SetCursorName("hand");
    app->MoveTo(15, 10);  // no sound loaded: only the cursor changes
    EXPECT_EQ(app->GetCursor(), hand);
    app->MoveTo(300, 300);
    // Loaded while the mouse is away, so that the next move is a real entry. The earlier entry
    // without a sound must not stop the object from finding it now.
    auto device = loadCursorSound();
    app->MoveTo(15, 10);
    EXPECT_EQ(device->last->plays, 1);
}

TEST_F(GameObjectTest, AttachJumpToKeepsThePlaceRelativeToTheNewParent)
{
    struct Case {
        float sx, sy, angle;
        float expectedAngle;
    };
    const float own = 0.5f;
    // The relative angle starts as 0.5 - 0.25 = 0.25. A negative x scale flips its sign and a
    // negative y scale adds pi; the last row does both with a parent angle of 0, giving pi - 0.5.
    const Case cases[] = {
        {2, 1, 0.25f, 0.25f},
        {-2, 1, 0.25f, -0.25f},                   // mirrored: the relative angle turns round
        {2, -1, 0.25f, float(M_PI) + 0.25f},      // upside down: plus pi
        {-1, -1, 0.0f, float(M_PI) - 0.5f},
    };
    for (const Case& c : cases) {
        ph::AutoreleasePool inner;
        gf::GameObject* o = make("o", 130, 70);
        o->SetScale(ph::Vector<float>(2, 3));
        o->SetAngle(own);
        ph::Pointer<wf::Element> e(new wf::Element);
        e->Release();
        e->SetPosition(ph::Vector<float>(100, 50));
        e->SetCenter(ph::Vector<float>(10, 5));
        e->SetScale(ph::Vector<float>(c.sx, c.sy));
        e->SetAngle(c.angle);
        o->AttachJumpTo(e.get());
        EXPECT_EQ(o->Parent(), e.get());
        // The new place is the distance from the parent's corner, which is its position less its
        // scaled centre. For scale (2, 1) the corner is (100 - 20, 50 - 5) = (80, 45), so the
        // object lands at (50, 25). The distance is neither divided by the parent's scale nor
        // turned by its angle.
        EXPECT_FLOAT_EQ(o->GetX(), 130 - (100 - 10 * c.sx)) << c.sx << " " << c.sy;
        EXPECT_FLOAT_EQ(o->GetY(), 70 - (50 - 5 * c.sy)) << c.sx << " " << c.sy;
        // The object's scale is divided by the parent's, signs included: 2 / -2 = -1 under the
        // mirrored parent.
        EXPECT_FLOAT_EQ(o->GetScaleX(), 2 / c.sx);
        EXPECT_FLOAT_EQ(o->GetScaleY(), 3 / c.sy);
        EXPECT_FLOAT_EQ(o->GetAngle(), c.expectedAngle) << c.sx << " " << c.sy;
        // A change of parent leaves the screen's name map alone.
        EXPECT_EQ(screen->GetGameObjectByName("o"), o);
        // Frees the name; otherwise the next make("o") would return this object with its changed
        // scale, angle and parent.
        screen->RemoveObject("o");
    }

    // A flat element or the object's own subtree would leave it nowhere sensible.
    test::LogCapture cap(0);
    gf::GameObject* o = make("o", 1, 2);
    ph::Pointer<wf::Element> flat(new wf::Element);
    flat->Release();
    // A zero scale has no inverse, so the object's own scale could not be worked out against it.
    flat->SetScale(ph::Vector<float>(0, 1));
    o->AttachJumpTo(flat.get());
    o->AttachJumpTo(o);
    EXPECT_EQ(o->Parent(), screen.get());
    EXPECT_FLOAT_EQ(o->GetX(), 1);
    // Each refused call logs one line and leaves parent and position unchanged.
    EXPECT_EQ(cap.count("GameObject:"), 2);
}

TEST_F(GameObjectTest, ReplaceByPutsTheElementInTheObjectsPlace)
{
    gf::GameObject* o = make("o", 5, 6);
    o->SetCenter(ph::Vector<float>(3, 4));
    o->SetZ(7);
    // Keeps the object alive for the checks after it has been taken off its parent.
    ph::Pointer<gf::GameObject> keep(o);
    ph::Pointer<wf::Element> e(new wf::Element);
    e->Release();
    // The element takes over the parent, position, centre and z order. The object loses its parent
    // but keeps its entry in the screen's name map.
    o->ReplaceBy(e.get());
    EXPECT_EQ(e->Parent(), screen.get());
    EXPECT_EQ(o->Parent(), nullptr);
    EXPECT_EQ(e->GetPosition(), ph::Vector<float>(5, 6));
    EXPECT_EQ(e->GetCenter(), ph::Vector<float>(3, 4));
    EXPECT_EQ(e->GetZ(), 7);
    EXPECT_EQ(screen->GetGameObjectByName("o"), o);  // still the screen's

    // Without a parent only the values are copied.
    ph::Pointer<wf::Element> f(new wf::Element);
    f->Release();
    // The object has had no parent since the first replacement, so there is no tree to put `f`
    // into.
    o->ReplaceBy(f.get());
    EXPECT_EQ(f->Parent(), nullptr);
    EXPECT_EQ(f->GetZ(), 7);
}

TEST_F(GameObjectTest, ParticleSystemsFireAtOnceAndFollowThePicture)
{
    gf::GameObject* o = make("o", 40, 30);
    o->SetCenter(ph::Vector<float>(5, 6));
    wf::ParticleSystem* elliptic = nullptr;
    wf::ParticleSystem* point = nullptr;
    {
        // Draining this pool drops temporary references, so the count checked below shows only the
        // lasting owners.
        ph::AutoreleasePool inner;
        // A missing effect file still yields a working system, so the test needs no effect data.
        // The last argument chooses between an elliptic emitter over the picture and a single
        // point.
        elliptic = o->AddParticleSystem("no-such-effect.psi", animation.get(), true);
        point = o->AddParticleSystem("no-such-effect.psi", "pic.png", false);
    }
    // Stops the test here, since both pointers are dereferenced from now on.
    ASSERT_TRUE(elliptic && point);
    EXPECT_EQ(elliptic->GetCount(), 2);  // the list and the child list
    EXPECT_EQ(elliptic->Parent(), o);
    EXPECT_EQ(o->GetParticleSystemByIndex(0), elliptic);
    EXPECT_EQ(o->GetParticleSystemByIndex(1), point);
    // An index past the end gives null.
    EXPECT_EQ(o->GetParticleSystemByIndex(2), nullptr);
    EXPECT_TRUE(elliptic->GetFlags() & wf::ParticleSystem::kFired);
    EXPECT_FALSE(elliptic->IsPaused());
    // The emitter is not fitted to the picture until the tree is laid out further down.
    EXPECT_EQ(elliptic->GetEmiterRect(), ph::Rect(0, 0, 4, 4));
    EXPECT_TRUE(elliptic->IsElliptic());
    EXPECT_EQ(point->GetParticleSprite()->GetTexture(), animation->GetTexture());  // through the cache

    app->MoveTo(300, 300);  // lays the tree out
    // The 20 x 20 picture gives a rectangle of that size around the emitter's own position, from
    // -20 / 2 = -10. The position itself is the object's centre, (5, 6), for both systems, while
    // the point emitter's rectangle is empty.
    EXPECT_EQ(elliptic->GetEmiterRect(), ph::Rect(-10, -10, 20, 20));
    EXPECT_EQ(elliptic->GetPosition(), ph::Vector<float>(5, 6));
    EXPECT_EQ(point->GetEmiterRect(), ph::Rect(0, 0, 0, 0));
    EXPECT_EQ(point->GetPosition(), ph::Vector<float>(5, 6));
    EXPECT_EQ(o->GetBounds(), ph::Rect(0, 0, 20, 20));
    // Position less centre gives the corner: (40 - 5, 30 - 6) = (35, 24).
    EXPECT_EQ(o->GetScreenBounds(), ph::Rect(35, 24, 20, 20));  // placed by the hot spot
}

}  // namespace
