#include "framework/lua/LuaHolder.h"

#include "audio/lua/AudioBindings.h"

#include "audio/AudioManager.h"
#include "foundation/RefCounter.h"

namespace {

using wf::AudioManager;
using wf::AudioTrack;

using Lookup = AudioTrack* (AudioManager::*)(const ph::string&);
using Add = AudioTrack* (AudioManager::*)(const ph::string&, const ph::string&);
using Getter = float (AudioManager::*)() const;
using Setter = void (AudioManager::*)(float);

AudioManager* manager() { return AudioManager::Instance(); }

// The by-name methods: the manager they are called on is always the one
// instance; an unknown name does nothing and is not playing.
template <Lookup Find>
void playTrack(AudioManager&, const ph::string& name, bool repeat)
{
    if (AudioTrack* track = (manager()->*Find)(name)) {
        track->SetRepeat(repeat);
        track->Play();
    }
}

template <Lookup Find>
void stopTrack(AudioManager&, const ph::string& name)
{
    if (AudioTrack* track = (manager()->*Find)(name))
        track->Stop();
}

template <Lookup Find>
void pauseTrack(AudioManager&, const ph::string& name)
{
    if (AudioTrack* track = (manager()->*Find)(name))
        track->Pause();
}

// Play continues a paused track where it was paused.
template <Lookup Find>
void resumeTrack(AudioManager&, const ph::string& name)
{
    if (AudioTrack* track = (manager()->*Find)(name))
        track->Play();
}

template <Lookup Find>
bool isTrackPlaying(AudioManager&, const ph::string& name)
{
    AudioTrack* track = (manager()->*Find)(name);
    return track && track->IsPlaying();
}

void playMusic(AudioManager&, const ph::string& name, bool fade) { manager()->PlayMusic(name, fade); }

// The current music stays current: a later switch stops it again, harmlessly.
void stopMusic(AudioManager&, const ph::string& name, bool fade)
{
    if (AudioTrack* track = manager()->GetMusic(name)) {
        track->SetFadeInOut(fade);
        track->Stop();
    }
}

// Scripts see a track only as a "RefCounter" (nil when none was added): the
// bank owns it and the value holds no reference.
template <Add AddTrack>
ph::RefCounter* addTrack(AudioManager&, const ph::string& name, const ph::string& path)
{
    return (manager()->*AddTrack)(name, path);
}

// True when the bank has a track of that name afterwards, new or not.
template <Add AddTrack, Lookup Find>
bool loadTrack(const ph::string& name, const ph::string& path)
{
    (manager()->*AddTrack)(name, path);
    return (manager()->*Find)(name) != nullptr;
}

template <Getter Get>
float bankVolume()
{
    return (manager()->*Get)();
}

template <Setter Set>
void setBankVolume(float volume)
{
    (manager()->*Set)(volume);
}

// Registers the methods and functions of one bank whose tracks play with a
// repeat flag (sound, voice, ambient). The names come in the spellings scripts use.
struct BankNames {
    const char* play[2];
    const char* stop[2];
    const char* pause;
    const char* resume;
    const char* isPlaying[2];
};

template <Lookup Find, class Class>
void defineBankMethods(Class& cls, const BankNames& names)
{
    for (const char* name : names.play)
        cls.def(name, &playTrack<Find>);
    for (const char* name : names.stop)
        cls.def(name, &stopTrack<Find>);
    cls.def(names.pause, &pauseTrack<Find>);
    cls.def(names.resume, &resumeTrack<Find>);
    for (const char* name : names.isPlaying)
        cls.def(name, &isTrackPlaying<Find>);
}

}  // namespace

bool RegisterAudioManagerBindings(lua_State* L)
{
    using namespace luabind;

    class_<AudioManager> cls("AudioManager");
    cls.property("soundVolume", &AudioManager::GetSoundVolume, &AudioManager::SetSoundVolume)
        .property("musicVolume", &AudioManager::GetMusicVolume, &AudioManager::SetMusicVolume)
        .property("voiceVolume", &AudioManager::GetVoiceVolume, &AudioManager::SetVoiceVolume)
        .property("ambientVolume", &AudioManager::GetAmbientVolume, &AudioManager::SetAmbientVolume)
        .def("addSound", &addTrack<&AudioManager::addSound>)
        .def("addMusic", &addTrack<&AudioManager::addMusic>)
        .def("addVoice", &addTrack<&AudioManager::addVoice>)
        .def("addAmbient", &addTrack<&AudioManager::addAmbient>);

    defineBankMethods<&AudioManager::GetSound>(
        cls, {{"playSound", "PlaySound"}, {"StopSound", "stopSound"}, "pauseSound", "resumeSound",
              {"IsSoundPlaying", "isSoundPlaying"}});
    defineBankMethods<&AudioManager::GetVoice>(
        cls, {{"playVoice", "PlayVoice"}, {"StopVoice", "stopVoice"}, "pauseVoice", "resumeVoice",
              {"IsVoicePlaying", "isVoicePlaying"}});
    defineBankMethods<&AudioManager::GetAmbient>(
        cls, {{"playAmbient", "PlayAmbient"}, {"StopAmbient", "stopAmbient"}, "pauseAmbient",
              "resumeAmbient", {"IsAmbientPlaying", "isAmbientPlaying"}});

    // Music switches through the current-music road and takes its fade as told.
    cls.def("PlayMusic", &playMusic)
        .def("playMusic", &playMusic)
        .def("StopMusic", &stopMusic)
        .def("stopMusic", &stopMusic)
        .def("pauseMusic", &pauseTrack<&AudioManager::GetMusic>)
        .def("resumeMusic", &resumeTrack<&AudioManager::GetMusic>)
        .def("IsMusicPlaying", &isTrackPlaying<&AudioManager::GetMusic>)
        .def("isMusicPlaying", &isTrackPlaying<&AudioManager::GetMusic>);

    module(L)[
        cls,
        def("GetAudioManager", &manager),
        def("PlaySound", &playTrack<&AudioManager::GetSound>),
        def("LoadSound", &loadTrack<&AudioManager::addSound, &AudioManager::GetSound>),
        def("LoadMusic", &loadTrack<&AudioManager::addMusic, &AudioManager::GetMusic>),
        def("LoadVoice", &loadTrack<&AudioManager::addVoice, &AudioManager::GetVoice>),
        def("LoadAmbient", &loadTrack<&AudioManager::addAmbient, &AudioManager::GetAmbient>),
        def("GetSoundVolume", &bankVolume<&AudioManager::GetSoundVolume>),
        def("GetMusicVolume", &bankVolume<&AudioManager::GetMusicVolume>),
        def("GetVoiceVolume", &bankVolume<&AudioManager::GetVoiceVolume>),
        def("GetAmbientVolume", &bankVolume<&AudioManager::GetAmbientVolume>),
        def("SetSoundVolume", &setBankVolume<&AudioManager::SetSoundVolume>),
        def("SetMusicVolume", &setBankVolume<&AudioManager::SetMusicVolume>),
        def("SetVoiceVolume", &setBankVolume<&AudioManager::SetVoiceVolume>),
        def("SetAmbientVolume", &setBankVolume<&AudioManager::SetAmbientVolume>)
    ];
    return true;
}
