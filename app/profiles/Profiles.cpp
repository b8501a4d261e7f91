/*
 * Maps the profile names that scripts choose to files in one folder and opens, closes or deletes
 * them. Opening and deleting test the name with IsValidProfileName before a path is built, since
 * ProfilePath itself joins folder and name unchecked. A writer from CreateProfileSerializer is
 * completed by CloseProfileSerializer.
 */
#include "app/profiles/Profiles.h"

#include "foundation/FileStreams.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/ProfileReader.h"
#include "framework/application/Application.h"

namespace app {

namespace {

// The local static is created on first use and returned by reference, so the getter and
// SetProfileFolder share one string.
ph::string& folderOverride()
{
    static ph::string folder;
    return folder;
}

// Stands in for a writer when the name was refused: no file is ever touched.
class RefusedWriter : public ph::IOutputStream {
public:
    uint32_t write(const void*, uint32_t) override { return 0; }
    bool seek(int32_t) override { return false; }
};

}  // namespace

ph::string GetProfileFolder()
{
    if (!folderOverride().empty())
        return folderOverride();
    wf::Application* application = wf::Application::GetApplication();
    return application ? application->GetSaveFolder() : ph::string();
}

void SetProfileFolder(const ph::string& folder) { folderOverride() = folder; }

bool IsValidProfileName(const ph::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    size_t start = 0;
    // Tests one component at a time, so "a/../b" is refused while "a..b" passes. A trailing
    // separator leaves start equal to the size, where compare still accepts the position and sees
    // an empty component.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == ph::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

ph::string ProfilePath(const ph::string& name) { return GetProfileFolder() + name; }

ph::IOutputStream* CreateProfileSerializer(const ph::string& name)
{
    if (!IsValidProfileName(name)) {
        PH_LOG(0) << "profile name refused: \"" << name << "\"";
        return new RefusedWriter;
    }
    ph::IOutputStream* stream = ph::FileSystem::instance()->openForWriting(ProfilePath(name), true);
    if (auto* writer = dynamic_cast<ph::FileWriter*>(stream))
        writer->setTrailer(true);
    return stream;
}

ph::IInputStream* CreateProfileDeserializer(const ph::string& name)
{
    if (!IsValidProfileName(name)) {
        PH_LOG(0) << "profile name refused: \"" << name << "\"";
        return nullptr;
    }
    return ph::ProfileReader::open(ProfilePath(name));
}

void DeleteProfileFile(const ph::string& name)
{
    if (!IsValidProfileName(name)) {
        PH_LOG(0) << "profile name refused: \"" << name << "\"";
        return;
    }
    ph::FileSystem::instance()->remove(ProfilePath(name), true);
}

bool CloseProfileSerializer(ph::IOutputStream* stream)
{
    // A RefusedWriter is no FileWriter, so the cast gives null and the answer is false, as it is
    // for a null stream.
    auto* writer = dynamic_cast<ph::FileWriter*>(stream);
    return writer && writer->close();
}

}  // namespace app
