// Ini files, resources, packs and file enumeration of the system layer, over
// the standalone services; and the sound operations. The sound library is not
// part of this build and is never looked for, so every sound operation gives
// its "no library" answer and does nothing.
#include "system/HGE_Impl.h"
#include "system/HGEServices.h"

#include "system/services/ini/IniFile.h"
#include "system/services/res/ResourcePath.h"

#include <string>

namespace {

HGE_Impl::Services& ServicesOf(std::unique_ptr<HGE_Impl::Services>& s)
{
    if (!s)
        s.reset(new HGE_Impl::Services);
    return *s;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// ---- Resources and packs.

const char* HGE_Impl::Resource_MakePath(const char* filename)
{
    // Callers inside the layer use the returned text at once; a second call
    // replaces it, as the interface allows.
    Services& s = ServicesOf(services_);
    s.madePath = svc::makeResourcePath(appPath_, filename);
    return s.madePath.c_str();
}

void* HGE_Impl::Resource_Load(const char* filename, uint32_t* size)
{
    Services& s = ServicesOf(services_);
    // HGE_APPPATH may have changed since the last call.
    s.packs.setAppFolder(appPath_);
    void* data = s.packs.load(filename, size);
    if (!data)
        PostError(s.packs.lastError().c_str());
    return data;
}

void HGE_Impl::Resource_Free(void* res) { svc::ResourcePacks::free(res); }

bool HGE_Impl::Resource_AttachPack(const char* filename, const char* password)
{
    Services& s = ServicesOf(services_);
    s.packs.setAppFolder(appPath_);
    return s.packs.attach(filename, password);
}

void HGE_Impl::Resource_RemovePack(const char* filename)
{
    Services& s = ServicesOf(services_);
    s.packs.setAppFolder(appPath_);
    s.packs.remove(filename);
}

void HGE_Impl::Resource_RemoveAllPacks()
{
    if (services_)
        services_->packs.removeAll();
}

// ---- Enumeration: one open search shared by files and folders.

const char* HGE_Impl::Resource_EnumFiles(const char* wildcard)
{
    Services& s = ServicesOf(services_);
    if (wildcard)
        return s.search.start(svc::makeResourcePath(appPath_, wildcard), false);
    return s.search.next(false);
}

const char* HGE_Impl::Resource_EnumFolders(const char* wildcard)
{
    Services& s = ServicesOf(services_);
    if (wildcard)
        return s.search.start(svc::makeResourcePath(appPath_, wildcard), true);
    return s.search.next(true);
}

void HGE_Impl::ServicesShutdown()
{
    if (services_)
        services_->search.close();
}

// ---- Ini: the file named by HGE_INIFILE, read again on every call; with no
// ---- file named, writes do nothing and reads give their defaults.

void HGE_Impl::Ini_SetInt(const char* section, const char* name, int value)
{
    if (!iniFile_.empty())
        svc::IniFile(iniFile_).setInt(OrEmpty(section), OrEmpty(name), value);
}

int HGE_Impl::Ini_GetInt(const char* section, const char* name, int def_val)
{
    if (iniFile_.empty())
        return def_val;
    return svc::IniFile(iniFile_).getInt(OrEmpty(section), OrEmpty(name), def_val);
}

void HGE_Impl::Ini_SetFloat(const char* section, const char* name, float value)
{
    if (!iniFile_.empty())
        svc::IniFile(iniFile_).setFloat(OrEmpty(section), OrEmpty(name), value);
}

float HGE_Impl::Ini_GetFloat(const char* section, const char* name, float def_val)
{
    if (iniFile_.empty())
        return def_val;
    return svc::IniFile(iniFile_).getFloat(OrEmpty(section), OrEmpty(name), def_val);
}

void HGE_Impl::Ini_SetString(const char* section, const char* name, const char* value)
{
    if (!iniFile_.empty())
        svc::IniFile(iniFile_).setString(OrEmpty(section), OrEmpty(name), OrEmpty(value));
}

const char* HGE_Impl::Ini_GetString(const char* section, const char* name, const char* def_val)
{
    Services& s = ServicesOf(services_);
    if (iniFile_.empty())
        s.iniResult = OrEmpty(def_val);
    else
        s.iniResult = svc::IniFile(iniFile_).getString(OrEmpty(section), OrEmpty(name), OrEmpty(def_val));
    return s.iniResult.c_str();
}

// ---- Sound: the library is not part of this build. Start-up fails as a
// ---- missing library would, without looking for one, and the operations below
// ---- stay inert, in the interface's order.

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
