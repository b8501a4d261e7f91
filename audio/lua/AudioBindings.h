#pragma once

struct lua_State;

// Script interfaces of the audio manager and the sound elements. Each registers
// its Lua names and returns true. Order: after "Object" (the scene's
// RegisterObjectBindings), then these in the order below.

// Class "AudioManager" (no base, never owned by scripts), its by-name methods,
// and the functions "GetAudioManager", "PlaySound", "Load*", "Get*Volume" and
// "Set*Volume" for the sound, music, voice and ambient banks.
bool RegisterAudioManagerBindings(lua_State* L);
// Class "SoundElement" (base "Object") and "CreateSound".
bool RegisterSoundElementBindings(lua_State* L);
// Class "VoiceElement" (base "Object") and "CreateVoice".
bool RegisterVoiceElementBindings(lua_State* L);
// Class "AmbientElement" (base "Object") and "CreateAmbient".
bool RegisterAmbientElementBindings(lua_State* L);
