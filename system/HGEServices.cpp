// Ini files, resources, directory search and the sound operations of the system
// layer. Packs and ini files are not wired in yet: packs never attach and ini
// reads give their defaults. The sound library is never loaded, so every sound
// operation gives its "no library" answer.
#include "system/HGE_Impl.h"
#include "system/HGEServices.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

bool IsAbsolute(const char* name) { return name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'); }

HGE_Impl::Services& ServicesOf(std::unique_ptr<HGE_Impl::Services>& s)
{
    if (!s)
        s.reset(new HGE_Impl::Services);
    return *s;
}

}  // namespace

const char* HGE_Impl::Resource_MakePath(const char* filename)
{
    Services& s = ServicesOf(services_);
    if (!filename)
        s.madePath = appPath_;
    else if (IsAbsolute(filename))
        s.madePath = filename;
    else
        s.madePath = appPath_ + filename;
    std::replace(s.madePath.begin(), s.madePath.end(), '\\', '/');
    return s.madePath.c_str();
}

void* HGE_Impl::Resource_Load(const char* filename, uint32_t* size)
{
    if (!filename)
        return nullptr;
    std::string path = Resource_MakePath(filename);
    struct stat st;
    FILE* f = nullptr;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 0x7FFFFFFF)
        f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::string text = std::string("Can't load resource: ") + filename;
        PostError(text.c_str());
        return nullptr;
    }
    size_t n = static_cast<size_t>(st.st_size);
    void* data = std::malloc(n ? n : 1);
    if (!data || std::fread(data, 1, n, f) != n) {
        std::free(data);
        std::fclose(f);
        std::string text = std::string("Can't load resource: ") + filename;
        PostError(text.c_str());
        return nullptr;
    }
    std::fclose(f);
    if (size)
        *size = static_cast<uint32_t>(n);
    return data;
}

void HGE_Impl::Resource_Free(void* res) { std::free(res); }

bool HGE_Impl::Resource_AttachPack(const char*, const char*) { return false; }

void HGE_Impl::Resource_RemovePack(const char*) {}

void HGE_Impl::Resource_RemoveAllPacks() {}

namespace {

// Fills `out` with the sorted names in the wildcard's folder that match its last part.
bool Search(const std::string& pattern, bool folders, std::vector<std::string>& out)
{
    out.clear();
    size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        struct stat st;
        if (stat((dir + "/" + name).c_str(), &st) != 0)
            continue;
        bool isDir = S_ISDIR(st.st_mode);
        if (folders != isDir || (folders && (name == "." || name == "..")))
            continue;
        out.push_back(name);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace

const char* HGE_Impl::Resource_EnumFiles(const char* wildcard)
{
    Services& s = ServicesOf(services_);
    if (wildcard) {
        s.searching = Search(Resource_MakePath(wildcard), false, s.found);
        s.next = 0;
    }
    if (!s.searching || s.next >= s.found.size()) {
        s.searching = false;
        return nullptr;
    }
    return s.found[s.next++].c_str();
}

const char* HGE_Impl::Resource_EnumFolders(const char* wildcard)
{
    Services& s = ServicesOf(services_);
    if (wildcard) {
        s.searching = Search(Resource_MakePath(wildcard), true, s.found);
        s.next = 0;
    }
    if (!s.searching || s.next >= s.found.size()) {
        s.searching = false;
        return nullptr;
    }
    return s.found[s.next++].c_str();
}

void HGE_Impl::ServicesShutdown()
{
    if (services_) {
        services_->searching = false;
        services_->found.clear();
    }
}

void HGE_Impl::Ini_SetInt(const char*, const char*, int) {}

int HGE_Impl::Ini_GetInt(const char*, const char*, int def_val) { return def_val; }

void HGE_Impl::Ini_SetFloat(const char*, const char*, float) {}

float HGE_Impl::Ini_GetFloat(const char*, const char*, float def_val) { return def_val; }

void HGE_Impl::Ini_SetString(const char*, const char*, const char*) {}

const char* HGE_Impl::Ini_GetString(const char*, const char*, const char* def_val)
{
    Services& s = ServicesOf(services_);
    s.iniResult = def_val ? def_val : "";
    return s.iniResult.c_str();
}

// ---- Sound: the library is not part of this build.

bool HGE_Impl::SoundInit()
{
    if (!useSound_)
        return false;
    PostError("Can't load BASS.DLL");
    return false;
}

void HGE_Impl::SoundDone() {}

HEFFECT HGE_Impl::Effect_Load(const char*, uint32_t) { return 0; }
void HGE_Impl::Effect_Free(HEFFECT) {}
HCHANNEL HGE_Impl::Effect_Play(HEFFECT) { return 0; }
HCHANNEL HGE_Impl::Effect_PlayEx(HEFFECT, int, int, float, bool) { return 0; }
HMUSIC HGE_Impl::Music_Load(const char*, uint32_t) { return 0; }
void HGE_Impl::Music_Free(HMUSIC) {}
HCHANNEL HGE_Impl::Music_Play(HMUSIC, bool, int, int, int) { return 0; }
void HGE_Impl::Music_SetAmplification(HMUSIC, int) {}
int HGE_Impl::Music_GetAmplification(HMUSIC) { return -1; }
int HGE_Impl::Music_GetLength(HMUSIC) { return -1; }
void HGE_Impl::Music_SetPos(HMUSIC, int, int) {}
bool HGE_Impl::Music_GetPos(HMUSIC, int*, int*) { return false; }
void HGE_Impl::Music_SetInstrVolume(HMUSIC, int, int) {}
int HGE_Impl::Music_GetInstrVolume(HMUSIC, int) { return -1; }
void HGE_Impl::Music_SetChannelVolume(HMUSIC, int, int) {}
int HGE_Impl::Music_GetChannelVolume(HMUSIC, int) { return -1; }
HSTREAM HGE_Impl::Stream_Load(const char*, uint32_t) { return 0; }
void HGE_Impl::Stream_Free(HSTREAM) {}
HCHANNEL HGE_Impl::Stream_Play(HSTREAM, bool, int) { return 0; }
void HGE_Impl::Channel_SetPanning(HCHANNEL, int) {}
void HGE_Impl::Channel_SetVolume(HCHANNEL, int) {}
void HGE_Impl::Channel_SetPitch(HCHANNEL, float) {}
void HGE_Impl::Channel_Pause(HCHANNEL) {}
void HGE_Impl::Channel_Resume(HCHANNEL) {}
void HGE_Impl::Channel_Stop(HCHANNEL) {}
void HGE_Impl::Channel_PauseAll() {}
void HGE_Impl::Channel_ResumeAll() {}
void HGE_Impl::Channel_StopAll() {}
bool HGE_Impl::Channel_IsPlaying(HCHANNEL) { return false; }
float HGE_Impl::Channel_GetLength(HCHANNEL) { return -1.0f; }
float HGE_Impl::Channel_GetPos(HCHANNEL) { return -1.0f; }
void HGE_Impl::Channel_SetPos(HCHANNEL, float) {}
void HGE_Impl::Channel_SlideTo(HCHANNEL, float, int, int, float) {}
bool HGE_Impl::Channel_IsSliding(HCHANNEL) { return false; }
