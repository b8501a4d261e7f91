#pragma once
#include "foundation/Streams.h"
#include "foundation/String.h"

namespace app {

// Save profiles: files of the scripts' own design, named by the scripts and kept
// in the application's save folder. The records inside are foundation/Profile.h.

// The folder profiles live in: the one set by SetProfileFolder, else the
// application's save folder (empty while there is no application or folder).
ph::string GetProfileFolder();
// Replaces the application's save folder for profiles (tests); empty goes back.
void SetProfileFolder(const ph::string& folder);

// False for names that could leave the save folder: empty, absolute, or with a
// ".." component ('\' counts as a separator).
bool IsValidProfileName(const ph::string& name);
// The save folder followed directly by the name.
ph::string ProfilePath(const ph::string& name);

// A writer with the trailer flag set, with its creation reference. Never null: a
// profile that cannot be created (or a refused name) gives a writer whose writes
// do nothing. Nothing replaces the old profile until the writer is closed.
ph::IOutputStream* CreateProfileSerializer(const ph::string& name);
// A reader (a ph::ProfileReader) with its creation reference, or null after
// the error line: "file not found " + path, a path that names no regular file,
// or a save beyond the limit on saves.
ph::IInputStream* CreateProfileDeserializer(const ph::string& name);
// Deletes the profile when it exists; a missing one is no error.
void DeleteProfileFile(const ph::string& name);

// Ends a profile writer: appends the trailer and puts the file in place. True when
// the profile is complete on disk. Later calls repeat the answer; writes after it
// do nothing.
bool CloseProfileSerializer(ph::IOutputStream* stream);

}  // namespace app
