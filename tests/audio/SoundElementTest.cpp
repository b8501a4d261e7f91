// Sound, voice and ambient elements: each controls one track of its bank for as
// long as it lives in the scene tree, over a recording device.
#include "RecordingDevice.h"
#include "SoundFixtures.h"
#include "audio/elements/AmbientElement.h"
#include "audio/elements/SoundElement.h"
#include "audio/elements/VoiceElement.h"
#include "foundation/AutoreleasePool.h"
#include "scene/CompositeObject.h"
#include "support/LogCapture.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

using namespace audiotest;

namespace {

// Pairs the call that loads a track into a bank with the element that looks it up there. make
// hands over a new element still holding its first reference, which the caller must release.
struct Kind {
    const char* name;
    wf::AudioTrack* (wf::AudioManager::*add)(const ph::string&, const ph::string&);
    std::function<wf::TrackElement*(const ph::string&)> make;
};

// Tests pick rows by index, so the order matters: row 1 must stay the voice, whose test calls
// RemoveVoice, and row 2 the ambient one.
const Kind kKinds[] = {
    {"sound", &wf::AudioManager::addSound, [](const ph::string& n) { return new wf::SoundElement(n); }},
    {"voice", &wf::AudioManager::addVoice, [](const ph::string& n) { return new wf::VoiceElement(n); }},
    {"ambient", &wf::AudioManager::addAmbient, [](const ph::string& n) { return new wf::AmbientElement(n); }},
};

class SoundElementTest : public ::testing::Test {
protected:
    // The manager outlives each test, so it is emptied and given a new device here. That device
    // ignores the source it is handed, so the tone's content has no effect.
    void SetUp() override
    {
        ASSERT_TRUE(writeTone(dir.file("tone.wav"), Format::Wav, 0.1));
        device = recordOnTheManager();
    }
    void TearDown() override { manager->RemoveAll(); }

    wf::AudioTrack* add(const Kind& kind, const ph::string& name)
    {
        return (manager->*kind.add)(name, dir.file("tone.wav"));
    }
    // The element, held here; the test drops it with reset().
    ph::Pointer<wf::TrackElement> make(const Kind& kind, const ph::string& name)
    {
        // The pointer takes its own reference, so releasing the first one leaves it the sole owner
        // and reset() destroys the element at once.
        ph::Pointer<wf::TrackElement> element = kind.make(name);
        element->Release();
        return element;
    }
    // Streams are numbered by opening order on the current device. The result is null once the
    // track is gone, and at() throws for a stream never opened.
    std::shared_ptr<RecordingStream> stream(size_t n) { return device->streams.at(n).lock(); }
    void run(float seconds)
    {
        // Adding 0.5 rounds to the nearest step, so a product just under a whole number loses
        // none: 0.1 s gives 6 updates, 1.5 s gives 90.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
            manager->Update(1.0f / 60.0f);
    }

    test::TempDir dir;
    std::shared_ptr<RecordingDevice> device;
    wf::AudioManager* manager = wf::AudioManager::Instance();
};

TEST_F(SoundElementTest, EachKindControlsTheTrackOfItsOwnBank)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // A new device makes stream(0) this kind's, and empty banks keep an "fx" from an earlier
        // round from answering a lookup in the wrong bank.
        device = recordOnTheManager();
        wf::AudioTrack* track = add(kind, "fx");
        ASSERT_TRUE(track);
        track->SetVolume(0.3f);
        auto element = make(kind, "fx");
        EXPECT_EQ(element->GetTrack(), track);
        EXPECT_EQ(element->GetTrackName(), "fx");
        EXPECT_FLOAT_EQ(element->GetVolume(), 1.0f);  // the element sets the track to full
        EXPECT_EQ(element->GetFlags(), uint32_t(wf::TrackElement::kStopped));

        element->Play(true);
        EXPECT_TRUE(stream(0)->playing);
        EXPECT_TRUE(stream(0)->repeat);
        EXPECT_TRUE(element->IsPlaying());
        EXPECT_EQ(element->GetFlags(), uint32_t(wf::TrackElement::kLooping));

        element->StopTrack();
        EXPECT_FALSE(element->IsPlaying());
        // Stopping adds kStopped but keeps kLooping from the last Play(true); the Play(false)
        // below clears both, hence 0.
        EXPECT_EQ(element->GetFlags(), uint32_t(wf::TrackElement::kLooping | wf::TrackElement::kStopped));
        element->Play(false);
        EXPECT_FALSE(stream(0)->repeat);
        EXPECT_EQ(element->GetFlags(), 0u);
    }
}

TEST_F(SoundElementTest, ATrackOfAnotherBankOrAnUnloadedNameGivesAnInertElement)
{
    // "fx" exists only as a voice: the sound and ambient elements find nothing.
    ASSERT_TRUE(manager->addVoice("fx", dir.file("tone.wav")));
    const struct {
        const char* name;
        std::function<wf::TrackElement*()> make;
    } cases[] = {
        {"sound of a voice", [] { return new wf::SoundElement("fx"); }},
        {"ambient of a voice", [] { return new wf::AmbientElement("fx"); }},
        {"never loaded", [] { return new wf::VoiceElement("nothing"); }},
        {"empty name", [] { return new wf::VoiceElement(""); }},
    };
    // Without a track the calls must change nothing: Play(true) leaves no kLooping behind, and the
    // volume reads 0 instead of a live element's 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ph::Pointer<wf::TrackElement> element = c.make();
        element->Release();
        EXPECT_EQ(element->GetTrack(), nullptr);
        element->Play(true);
        EXPECT_FALSE(element->IsPlaying());
        EXPECT_EQ(element->GetVolume(), 0.0f);
        element->SetVolume(0.5f);
        element->StopTrack();
        EXPECT_EQ(element->GetFlags(), uint32_t(wf::TrackElement::kStopped));
    }
    EXPECT_FALSE(stream(0)->playing);
}

TEST_F(SoundElementTest, VolumesAreClampedByTheTrack)
{
    ASSERT_TRUE(add(kKinds[0], "fx"));
    auto element = make(kKinds[0], "fx");
    const struct {
        float given;
        float kept;
    } cases[] = {{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    // The range is 0 to 1. NaN has its own row because it fails every ordered comparison, so
    // simple bound checks could let it through; it must become 0.
    for (const auto& c : cases) {
        element->SetVolume(c.given);
        EXPECT_EQ(element->GetVolume(), c.kept) << c.given;
    }
    element->SetVolume(0.5f);
    element->Play(false);
    run(0.1f);
    EXPECT_FLOAT_EQ(stream(0)->volume, 0.5f);
}

TEST_F(SoundElementTest, ElementsOfTheSameNameShareOneTrack)
{
    ASSERT_TRUE(add(kKinds[0], "click"));
    // One loaded track serves both elements, and playing is the track's state, so what one element
    // does shows through the other.
    auto first = make(kKinds[0], "click");
    auto second = make(kKinds[0], "click");
    first->Play(false);
    EXPECT_TRUE(second->IsPlaying());
    second->StopTrack();
    EXPECT_FALSE(first->IsPlaying());
    // Dropping one stops the track that the other started.
    second->Play(true);
    first.reset();
    EXPECT_FALSE(second->IsPlaying());
}

TEST_F(SoundElementTest, DyingWithItsScreenStopsTheTrack)
{
    const struct {
        const char* name;
        bool fade;
    } cases[] = {{"at once", false}, {"fading out over a second", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device = recordOnTheManager();
        wf::AudioTrack* track = add(kKinds[2], "wind");
        ASSERT_TRUE(track);
        track->SetFadeInOut(c.fade);
        ph::Pointer<wf::CompositeObject> screen = new wf::CompositeObject;
        screen->Release();
        {
            // Emptied at the closing brace, so references parked in the pool by these calls cannot
            // keep the element alive when the screen is destroyed.
            ph::AutoreleasePool pool;
            wf::AmbientElement* wind = new wf::AmbientElement("wind");
            screen->Add(wind);
            wind->Release();  // the screen's alone
            wind->Play(true);
            // Longer than the one-second fade, so the volume is full when the screen goes.
            run(1.5f);
            ASSERT_TRUE(stream(0)->playing);
            // A non-zero frame, so that the later check for 0 proves the stop rewound the stream.
            stream(0)->position = 500;
            // The tree keeps it: it never leaves by itself.
            EXPECT_TRUE(screen->update(0.1f));
            EXPECT_EQ(screen->GetChildCount(), 1u);
        }
        {
            ph::AutoreleasePool pool;
            // With a pool of its own, the element's end and the stop it causes come before the
            // checks below. The bank still owns the track, so stream(0) stays valid.
            screen->Destroy();
            screen.reset();
        }
        EXPECT_EQ(stream(0)->playing, c.fade);
        // Thirty updates are half of the fade, taking the volume from 1 to about 0.5; the
        // tolerance covers one step of 1/60.
        run(0.5f);
        EXPECT_EQ(stream(0)->playing, c.fade);
        if (c.fade) {
            EXPECT_NEAR(stream(0)->volume, 0.5f, 0.02f);
        }
        // With 1.1 s gone the fade is over, and both cases must end alike: stopped, rewound and
        // not repeating.
        run(0.6f);
        EXPECT_FALSE(stream(0)->playing);
        EXPECT_EQ(stream(0)->position, 0);
        EXPECT_FALSE(stream(0)->repeat);
    }
}

TEST_F(SoundElementTest, PausingTheObjectLeavesTheSoundAlone)
{
    ASSERT_TRUE(add(kKinds[0], "loop"));
    auto element = make(kKinds[0], "loop");
    element->Play(true);
    element->Stop();  // the object's pause, wf::Object's virtual
    // Two separate states: Stop() pauses the object, while StopTrack() is what silences the track.
    EXPECT_TRUE(element->IsPaused());
    EXPECT_TRUE(element->IsPlaying());
    EXPECT_TRUE(element->update(0.1f));
}

TEST_F(SoundElementTest, ASoundElementPausesAndContinuesWhereItWas)
{
    ASSERT_TRUE(add(kKinds[0], "speech"));
    ph::Pointer<wf::SoundElement> element = new wf::SoundElement("speech");
    element->Release();
    element->Play(false);
    stream(0)->position = 1234;
    element->Pause();
    EXPECT_FALSE(element->IsPlaying());
    stream(0)->position = 0;  // whatever happens meanwhile
    element->Play(false);
    EXPECT_TRUE(element->IsPlaying());
    // The stream was moved to 0 in between, so 1234 can only come from the frame kept at Pause().
    EXPECT_EQ(stream(0)->position, 1234);
}

TEST_F(SoundElementTest, AnElementKeepsItsTrackAfterTheBankLetsGo)
{
    ASSERT_TRUE(add(kKinds[1], "line"));
    auto element = make(kKinds[1], "line");
    EXPECT_EQ(manager->RemoveVoice("line"), 1);
    manager->RemoveAll();
    // The device holds streams weakly, so a live one here means the element still owns the track
    // that the manager dropped.
    ASSERT_TRUE(stream(0));
    element->Play(false);
    EXPECT_TRUE(element->IsPlaying());
    element->SetVolume(0.5f);
    EXPECT_EQ(element->GetVolume(), 0.5f);
    // The device going away leaves the track usable and quiet.
    manager->Shutdown();
    element->StopTrack();
    element->Play(true);
    // The element was the last owner, so the stream goes with it.
    element.reset();
    EXPECT_TRUE(device->streams.at(0).expired());
}

}  // namespace
