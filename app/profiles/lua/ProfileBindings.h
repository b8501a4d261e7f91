#pragma once

struct lua_State;

// Script interface of the save profiles and the game's small helpers: classes
// "vector_string", "OutputStream" and "IInputStream" (no base in the script
// binding), functions "CreateProfileSerializer", "CreateProfileDeserializer",
// "DeleteProfileFile" and "CaseInsensitiveCompare". Needs nothing registered
// before it. Returns true.
//
// The script value of a profile stream holds the stream's only reference, so a
// collected stream is closed (a writer then writes its trailer). "Close" on an
// "OutputStream" ends the profile at once: the trailer is appended and the file
// renamed into place, so a profile read back in the same callback is complete.
bool RegisterProfileBindings(lua_State* L);
