// The audio script interface: the "AudioManager" handle and its functions, and
// the sound, voice and ambient elements with the ownership each road gives them.
// Runs over a recording device, and once over the real device layer.
#include "framework/lua/LuaHolder.h"

#include "RecordingDevice.h"
#include "SoundFixtures.h"
#include "audio/AudioManagerImpl.h"
#include "audio/elements/SoundElement.h"
#include "audio/lua/AudioBindings.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "scene/Element.h"
#include "scene/lua/SceneBindings.h"
#include "support/LogCapture.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

using namespace audiotest;

namespace {

// A nil from a script arrives as a null pointer and reads as -1, so an assertion on it fails with
// a number instead of crashing.
int refCount(ph::RefCounter* object) { return object ? object->GetCount() : -1; }

// Luabind wants a base class registered before the classes derived from it, so keep a new binding
// below those its classes build on. RefCount is added for these tests alone, to let scripts check
// ownership.
void registerBindings(lua_State* L)
{
    RegisterRefCounterBindings(L);
    RegisterObjectBindings(L);
    RegisterCompositeObjectBindings(L);
    RegisterElementBindings(L);
    RegisterSpriteElementBindings(L);
    RegisterAudioManagerBindings(L);
    RegisterSoundElementBindings(L);
    RegisterVoiceElementBindings(L);
    RegisterAmbientElementBindings(L);
    luabind::module(L)[luabind::def("RefCount", &refCount)];
}

// Each test runs Lua chunks against the manager and then reads the outcome from the manager or
// from the recorded streams. The manager comes from Instance() and outlives a single test, so what
// a test loads has to be removed in TearDown.
class AudioScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        chunkLogLevel = 2;  // warnings still reach a test's own capture
        ASSERT_TRUE(writeTone(dir.file("tone.wav"), Format::Wav, 0.1));
        device = recordOnTheManager();
        root = test::MakeScriptRoot(L);
        luabind::globals(L)["tone"] = dir.file("tone.wav");
        // Nothing writes this file, so loading it has to fail.
        luabind::globals(L)["missing"] = dir.file("missing.wav");
    }
    void TearDown() override
    {
        // The script's reference to the root goes first, and the collection then runs the
        // finalizers of what the chunks left behind. Only after that does the fixture drop its own
        // reference and empty the banks.
        run("root = nil");
        ScriptEngine::DoString("collectgarbage()");
        root.reset();
        manager->RemoveAll();
        ExpectBalancedStack();
    }

    // The stream of the n-th track opened since SetUp.
    std::shared_ptr<RecordingStream> stream(size_t n) { return device->streams.at(n).lock(); }
    // Advances the manager in steps of 1/60 s, as a game would, so fades move gradually: 0.5 gives
    // 30 updates and 1.1 gives 66. Adding 0.5 before the cast rounds to the nearest count, so a
    // product just under a whole number loses no frame.
    void frames(float seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
            manager->Update(1.0f / 60.0f);
    }

    test::TempDir dir;
    std::shared_ptr<RecordingDevice> device;
    wf::AudioManagerImpl* manager = static_cast<wf::AudioManagerImpl*>(wf::AudioManager::Instance());
    ph::Pointer<wf::Element> root;
};

TEST_F(AudioScript, BankVolumesAreClampedThroughEveryRoad)
{
    // For "music" the names built are the field musicVolume and the globals GetMusicVolume and
    // SetMusicVolume. The case 0 / 0 is NaN, which equals nothing, itself included, so the check
    // for 0 fails if it gets through unclamped.
    run(R"(
        local am = GetAudioManager()
        for _, bank in ipairs({"sound", "music", "voice", "ambient"}) do
            local field = bank .. "Volume"
            local Bank = bank:sub(1, 1):upper() .. bank:sub(2)
            local get, set = _G["Get" .. Bank .. "Volume"], _G["Set" .. Bank .. "Volume"]
            for _, case in ipairs({{0.25, 0.25}, {2, 1}, {-1, 0}, {0 / 0, 0}, {math.huge, 1}}) do
                set(case[1])
                assert(get() == case[2] and am[field] == case[2], field .. " set to " .. tostring(case[1]))
                am[field] = case[1]
                assert(get() == case[2], field .. " written as " .. tostring(case[1]))
            end
        end
        SetMusicVolume(0.5)
    )");
    // Scripts never own the manager: collecting their handles leaves it whole.
    run("collectgarbage(); assert(GetAudioManager().musicVolume == 0.5)");
    EXPECT_EQ(manager->GetMusicVolume(), 0.5f);
    // The last case of the loop, infinity, left this bank at 1. Music alone was set again
    // afterwards.
    EXPECT_EQ(manager->GetSoundVolume(), 1.0f);
}

TEST_F(AudioScript, LoadAndAddKeepTheFirstFileOfAName)
{
    test::LogCapture cap(1);
    // The second load of "first" names a file that does not exist and still succeeds, because a
    // name already in the bank is answered without opening the path. Under the new name "lost" the
    // same path fails: Load gives false and add gives nil.
    run(R"(
        local am = GetAudioManager()
        for _, Bank in ipairs({"Sound", "Music", "Voice", "Ambient"}) do
            assert(_G["Load" .. Bank]("first", tone) == true, Bank)
            assert(_G["Load" .. Bank]("first", missing) == true, Bank .. " twice")
            assert(am["add" .. Bank](am, "first", missing) ~= nil, Bank .. " added again")
            assert(_G["Load" .. Bank]("lost", missing) == false, Bank .. " missing")
            assert(am["add" .. Bank](am, "lost", missing) == nil, Bank .. " added missing")
        end
    )");
    EXPECT_EQ(device->streams.size(), 4u);  // one file per bank: the first
    EXPECT_TRUE(manager->GetAmbient("first"));
    EXPECT_FALSE(manager->GetAmbient("lost"));
    EXPECT_TRUE(cap.contains("missing.wav"));

    // Without a device nothing loads and nothing fails.
    manager->Shutdown();
    // With the device gone a new name cannot load, but "first" still gives true: Shutdown leaves
    // the banks filled.
    run(R"(
        assert(LoadSound("later", tone) == false)
        assert(GetAudioManager():addVoice("later", tone) == nil)
        assert(LoadSound("first", tone) == true) -- still in its bank
    )");
}

TEST_F(AudioScript, ByNameFunctionsReachTheirBankUnderBothSpellings)
{
    // These are globals on purpose: the locals of one chunk are gone when the next one runs.
    run(R"(
        am = GetAudioManager()
        banks = {"Sound", "Voice", "Ambient"}
        for _, Bank in ipairs(banks) do _G["Load" .. Bank]("fx", tone) end
    )");
    run(R"(
        local function playing(Bank, name)
            local a, b = am["Is" .. Bank .. "Playing"](am, name), am["is" .. Bank .. "Playing"](am, name)
            assert(a == b, Bank .. ": the two spellings disagree")
            return a
        end
        for _, Bank in ipairs(banks) do
            for _, play in ipairs({"play" .. Bank, "Play" .. Bank}) do
                for _, stop in ipairs({"Stop" .. Bank, "stop" .. Bank}) do
                    am[play](am, "fx", false)
                    assert(playing(Bank, "fx"), play)
                    am[stop](am, "fx")
                    assert(not playing(Bank, "fx"), stop)
                end
            end
            am["play" .. Bank](am, "fx", true)
            am["pause" .. Bank](am, "fx")
            assert(not playing(Bank, "fx"), "pause" .. Bank)
            am["resume" .. Bank](am, "fx")
            assert(playing(Bank, "fx"), "resume" .. Bank)
            -- A name the bank lacks changes nothing and raises nothing.
            for _, f in ipairs({"play", "Play"}) do am[f .. Bank](am, "nothing", true) end
            for _, f in ipairs({"Stop", "stop", "pause", "resume"}) do am[f .. Bank](am, "nothing") end
            assert(not playing(Bank, "nothing"))
        end
        PlaySound(am, "fx", false)
    )");
    // Each bank's own track, left looping by its resume; the global "PlaySound"
    // restarted the sound without repeat.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(stream(i)->playing) << i;
        // Streams are numbered in the order the files were opened, so 0 is Sound, 1 Voice and 2
        // Ambient.
        EXPECT_EQ(stream(i)->repeat, i != 0) << i;
    }
}

TEST_F(AudioScript, AnAmbientLoopStartsByName)
{
    run(R"(
        assert(LoadAmbient("wind", tone))
        GetAudioManager():playAmbient("wind", true)
        assert(GetAudioManager():isAmbientPlaying("wind"))
    )");
    EXPECT_TRUE(stream(0)->repeat);
    EXPECT_TRUE(stream(0)->playing);
}

// Walks the current track through a faded switch, a restart without fade, a faded stop and a
// pause. The volumes are read after whole numbers of frames, so they depend on the fade lasting
// one second.
TEST_F(AudioScript, MusicSwitchesWithFadesAndStopKeepsTheCurrentTrack)
{
    run(R"(
        am = GetAudioManager()
        assert(LoadMusic("a", tone) and LoadMusic("b", tone))
        am:PlayMusic("b", false)
        am:playMusic("a", true)
    )");
    wf::AudioTrack* a = manager->GetMusic("a");
    // "a" was loaded first and so has stream 0, although "b" was played first.
    const auto& sa = stream(0);
    const auto& sb = stream(1);
    EXPECT_TRUE(sb->playing);  // fading out
    // The incoming track starts silent while the old one is still heard; the two then cross.
    EXPECT_EQ(sa->volume, 0.0f);
    frames(0.5f);
    // Thirty frames are half of the one-second fade, so both tracks stand near 0.5. The tolerance
    // is a little more than one frame's step of 1/60, about 0.017.
    EXPECT_NEAR(sa->volume, 0.5f, 0.02f);
    EXPECT_NEAR(sb->volume, 0.5f, 0.02f);
    // This brings the total to 1.1 s, past the end of the fade: the old track must have stopped,
    // not merely gone silent.
    frames(0.6f);
    EXPECT_FALSE(sb->playing);
    EXPECT_EQ(sa->volume, 1.0f);

    // Without fade the current music starts again from its beginning.
    sa->position = 777;
    // Position 777 is only a marker; reading 0 afterwards proves that the playing track was
    // rewound.
    run("am:PlayMusic('a', false)");
    EXPECT_EQ(sa->position, 0);
    EXPECT_TRUE(sa->playing);

    run("am:StopMusic('a', true)");
    // The stopped track stays the current music, during its fade as well as after it.
    EXPECT_EQ(manager->GetCurrentMusic(), a);
    frames(1.1f);
    EXPECT_FALSE(sa->playing);
    run(R"(
        assert(not am:IsMusicPlaying("a") and not am:isMusicPlaying("a"))
        am:stopMusic("a", false)
        am:PlayMusic("b", false)
        assert(am:isMusicPlaying("b"))
        am:pauseMusic("b")
        assert(not am:IsMusicPlaying("b"))
        am:resumeMusic("b")
        assert(am:IsMusicPlaying("b"))
        am:PlayMusic("nothing", true)
        am:StopMusic("nothing", true)
    )");
    // Playing or stopping a name the bank lacks must not displace "b" as the current music.
    EXPECT_EQ(manager->GetCurrentMusic(), manager->GetMusic("b"));
}

TEST_F(AudioScript, EachElementClassHasItsOwnStopAndOnlySoundsPause)
{
    // The third entry of a case tells whether the class has Pause. Each class may expose just its
    // own stop function, so the inner loop checks that the other two read as nil. A volume of 2
    // must come back as 1, the same clamping as for a bank.
    run(R"(
        for _, Bank in ipairs({"Sound", "Voice", "Ambient"}) do _G["Load" .. Bank]("fx", tone) end
        local cases = {
            {SoundElement, "StopSound", true},
            {VoiceElement, "StopVoice", false},
            {AmbientElement, "StopAmbient", false},
        }
        for _, case in ipairs(cases) do
            local e = case[1]("fx")
            assert(e.volume == 1)
            e.volume = 2
            assert(e:GetVolume() == 1)
            e:SetVolume(0.5)
            assert(e.volume == 0.5)
            e:Play(true)
            assert(e:IsPlaying())
            -- The object's own pause leaves the sound alone.
            e:Stop()
            assert(e.paused and e:IsPlaying())
            e[case[2]](e)
            assert(not e:IsPlaying(), case[2])
            for _, other in ipairs({"StopSound", "StopVoice", "StopAmbient"}) do
                assert((e[other] ~= nil) == (other == case[2]), other)
            end
            assert((e.Pause ~= nil) == case[3])
            e:Release()
        end
        local s = SoundElement("fx")
        s:Play(false)
        s:Pause()
        assert(not s:IsPlaying())
        s:Play(false)
        assert(s:IsPlaying())
        s:Release()
    )");
}

TEST_F(AudioScript, ElementsOfUnloadedNamesDoNothing)
{
    // Both ways of making an element are tried, since each must accept a name without a track.
    // Volume then reads 0, and writing it must not raise an error.
    run(R"(
        for _, make in ipairs({SoundElement, VoiceElement, AmbientElement, CreateSound, CreateVoice, CreateAmbient}) do
            local e = make("never-loaded")
            e:Play(true)
            assert(not e:IsPlaying() and e:GetVolume() == 0 and e.volume == 0)
            e.volume = 1
            e:Release()
        end
        local s = CreateSound("never-loaded")
        s:StopSound()
        s:Pause()
        s:Release()
    )");
}

TEST_F(AudioScript, ConstructedElementsAreHeldAndCreatedOnesAreNot)
{
    run(R"(
        LoadSound("fx", tone)
        made = SoundElement("fx")
        created = CreateSound("fx")
        assert(RefCount(made) == 2, "creation and the script's holder")
        assert(RefCount(created) == 1, "the creation reference alone")
    )");
    // The pool that ran the chunk is gone; neither was autoreleased.
    run("assert(RefCount(made) == 2 and RefCount(created) == 1)");
    // The extra reference taken from C++ keeps the element alive, so its count can still be read
    // once the script lets go: 3 after AddRef, 2 after the script's Release, 1 after the
    // collection.
    wf::SoundElement* kept = luabind::object_cast<wf::SoundElement*>(luabind::globals(L)["made"]);
    kept->AddRef();
    run("made:Release(); made = nil; collectgarbage()");
    EXPECT_EQ(kept->GetCount(), 1);  // ours: the holder's and the creation's are gone
    kept->Release();

    // A script "Release" frees a created element, and its track stops.
    run("created:Play(true)");
    ASSERT_TRUE(stream(0)->playing);
    // The count falls from 1 to 0 here, so the element dies at once, without waiting for the
    // collector.
    run("created:Release(); created = nil; collectgarbage()");
    EXPECT_FALSE(stream(0)->playing);
}

TEST_F(AudioScript, AnAmbientGivenToAScreenStopsWithTheScreen)
{
    manager->addAmbient("wind", dir.file("tone.wav"));
    manager->GetAmbient("wind")->SetFadeInOut(true);
    // CreateAmbient starts the count at 1, the screen's Add makes it 2 and Release brings it back
    // to 1. From then on the element lives exactly as long as the screen keeps it.
    run(R"(
        screen = CreateSprite()
        root:Add(screen)
        local wind = CreateAmbient("wind")
        screen:Add(wind)
        wind:Release() -- the screen's alone now
        wind:Play(true)
        assert(RefCount(wind) == 1)
    )");
    frames(1.1f);
    ASSERT_TRUE(stream(0)->playing);
    EXPECT_FLOAT_EQ(stream(0)->volume, 1.0f);
    // Destroying the screen ends the element, but the track belongs to the manager's bank. That is
    // why the manager's updates can still carry the fade to its end: 0.5 after half a second,
    // stopped after 1.1 s.
    run("screen:Destroy(); screen = nil");
    // Fading out over a second, then stopped and rewound.
    frames(0.5f);
    EXPECT_TRUE(stream(0)->playing);
    EXPECT_NEAR(stream(0)->volume, 0.5f, 0.02f);
    frames(0.6f);
    EXPECT_FALSE(stream(0)->playing);
    EXPECT_FALSE(stream(0)->repeat);
}

TEST_F(AudioScript, TheRealDeviceLayerPlaysAScriptsAmbientLoop)
{
    // Shutting down first lets go of the recording device, so that Init opens a real one.
    manager->Shutdown();
    ASSERT_TRUE(manager->Init());  // ctest's null driver: a device that plays silently
    test::LogCapture cap(1);
    // The manager starts the track and the element made afterwards reports it as playing: both
    // work on the one track the bank holds under "wind".
    run(R"(
        assert(LoadAmbient("wind", tone))
        assert(not LoadAmbient("rain", missing))
        local am = GetAudioManager()
        am:playAmbient("wind", true)
        wind = CreateAmbient("wind")
        assert(wind:IsPlaying() and am:isAmbientPlaying("wind"))
    )");
    EXPECT_EQ(cap.count("missing.wav"), 1);
    manager->Update(0.2f);
    EXPECT_TRUE(manager->GetAmbient("wind")->IsPlaying());  // looping past its 0.1 s
    // The element holds a single reference, so Release destroys it and that stops the track, even
    // though the manager had started it. No fade was set, so no update is needed in between.
    run("wind:Release(); wind = nil");
    EXPECT_FALSE(manager->GetAmbient("wind")->IsPlaying());
}

}  // namespace
