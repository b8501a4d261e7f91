#pragma once
// A stand-in for the system layer that records what the rendering layer hands it:
// quads, clipping, scene calls, log lines. Random_Float runs the system layer's
// own generator so particle tests can predict every draw. Installed with
// pr::SetSystemFactory for the lifetime of a RecordingSystemScope.
#include "system/HGE.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test {

struct ClipCall {
    int x, y, w, h;
    bool operator==(const ClipCall& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

class RecordingSystem : public HGE {
public:
    std::vector<hgeQuad> quads;
    std::vector<ClipCall> clips;
    std::vector<std::string> logs;
    std::vector<uint32_t> clears;
    std::string appPath;
    std::string resourceRoot;  // Resource_Load reads resourceRoot + name
    bool beginSceneResult = true;
    int beginScenes = 0, endScenes = 0;
    int refs = 0;  // references handed out and not yet given back
    uint32_t randomState = 0;
    int screenWidth = 0, screenHeight = 0;  // the HGE_SCREENWIDTH and HGE_SCREENHEIGHT states

    void Release() override { --refs; }

    void System_Log(const char* format, ...) override
    {
        char buf[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        logs.push_back(buf);
    }
    void System_SetStateString(hgeStringState state, const char* value) override
    {
        if (state == HGE_APPPATH)
            appPath = value ? value : "";
    }
    const char* System_GetStateString(hgeStringState state) override
    {
        return state == HGE_APPPATH ? appPath.c_str() : nullptr;
    }

    void* Resource_Load(const char* filename, uint32_t* size) override
    {
        std::ifstream in(resourceRoot + filename, std::ios::binary);
        if (!in)
            return nullptr;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        void* p = std::malloc(bytes.size() + 1);
        std::memcpy(p, bytes.data(), bytes.size());
        if (size)
            *size = static_cast<uint32_t>(bytes.size());
        return p;
    }
    void Resource_Free(void* res) override { std::free(res); }

    // The system layer's generator: state * 214013 + 2531011, u = (state >> 16) / 65535.
    void Random_Seed(int seed) override { randomState = static_cast<uint32_t>(seed); }
    int Random_Int(int min, int max) override
    {
        randomState = randomState * 214013u + 2531011u;
        return min + static_cast<int>((randomState ^ (randomState >> 15)) % static_cast<uint32_t>(max - min + 1));
    }
    float Random_Float(float min, float max) override
    {
        randomState = randomState * 214013u + 2531011u;
        double u = static_cast<double>(randomState >> 16) / 65535.0;
        return static_cast<float>(min + u * (max - min));
    }

    bool Gfx_BeginScene(HTARGET /*target*/) override { ++beginScenes; return beginSceneResult; }
    void Gfx_EndScene() override { ++endScenes; }
    void Gfx_Clear(uint32_t color) override { clears.push_back(color); }
    void Gfx_RenderQuad(const hgeQuad* quad) override { quads.push_back(*quad); }
    void Gfx_SetClipping(int x, int y, int w, int h) override { clips.push_back(ClipCall{x, y, w, h}); }
    int Texture_GetWidth(HTEXTURE /*tex*/, bool /*bOriginal*/) override { return 0; }
    int Texture_GetHeight(HTEXTURE /*tex*/, bool /*bOriginal*/) override { return 0; }

    // Everything below is not used by the rendering layer.
    bool System_Initiate() override { return false; }
    void System_Shutdown() override {}
    bool System_Start() override { return false; }
    const char* System_GetErrorMessage() override { return nullptr; }
    bool System_Launch(const char* /*url*/) override { return false; }
    void System_Snapshot(const char* /*filename*/) override {}
    void System_SetStateBool(hgeBoolState /*state*/, bool /*value*/) override {}
    void System_SetStateFunc(hgeFuncState /*state*/, hgeCallback /*value*/) override {}
    void System_SetStateHwnd(hgeHwndState /*state*/, HWND /*value*/) override {}
    void System_SetStateInt(hgeIntState /*state*/, int /*value*/) override {}
    bool System_GetStateBool(hgeBoolState /*state*/) override { return false; }
    hgeCallback System_GetStateFunc(hgeFuncState /*state*/) override { return nullptr; }
    HWND System_GetStateHwnd(hgeHwndState /*state*/) override { return 0; }
    int System_GetStateInt(hgeIntState state) override
    {
        return state == HGE_SCREENWIDTH ? screenWidth : state == HGE_SCREENHEIGHT ? screenHeight : 0;
    }
    bool Resource_AttachPack(const char* /*filename*/, const char* /*password*/) override { return false; }
    void Resource_RemovePack(const char* /*filename*/) override {}
    void Resource_RemoveAllPacks() override {}
    const char* Resource_MakePath(const char* /*filename*/) override { return nullptr; }
    const char* Resource_EnumFiles(const char* /*wildcard*/) override { return nullptr; }
    const char* Resource_EnumFolders(const char* /*wildcard*/) override { return nullptr; }
    void Ini_SetInt(const char* /*section*/, const char* /*name*/, int /*value*/) override {}
    int Ini_GetInt(const char* /*section*/, const char* /*name*/, int /*def_val*/) override { return 0; }
    void Ini_SetFloat(const char* /*section*/, const char* /*name*/, float /*value*/) override {}
    float Ini_GetFloat(const char* /*section*/, const char* /*name*/, float /*def_val*/) override { return 0.0f; }
    void Ini_SetString(const char* /*section*/, const char* /*name*/, const char* /*value*/) override {}
    const char* Ini_GetString(const char* /*section*/, const char* /*name*/, const char* /*def_val*/) override { return nullptr; }
    float Timer_GetTime() override { return 0.0f; }
    float Timer_GetDelta() override { return 0.0f; }
    int Timer_GetFPS() override { return 0; }
    HEFFECT Effect_Load(const char* /*filename*/, uint32_t /*size*/) override { return 0; }
    void Effect_Free(HEFFECT /*eff*/) override {}
    HCHANNEL Effect_Play(HEFFECT /*eff*/) override { return 0; }
    HCHANNEL Effect_PlayEx(HEFFECT /*eff*/, int /*volume*/, int /*pan*/, float /*pitch*/, bool /*loop*/) override { return 0; }
    HMUSIC Music_Load(const char* /*filename*/, uint32_t /*size*/) override { return 0; }
    void Music_Free(HMUSIC /*mus*/) override {}
    HCHANNEL Music_Play(HMUSIC /*mus*/, bool /*loop*/, int /*volume*/, int /*order*/, int /*row*/) override { return 0; }
    void Music_SetAmplification(HMUSIC /*music*/, int /*ampl*/) override {}
    int Music_GetAmplification(HMUSIC /*music*/) override { return 0; }
    int Music_GetLength(HMUSIC /*music*/) override { return 0; }
    void Music_SetPos(HMUSIC /*music*/, int /*order*/, int /*row*/) override {}
    bool Music_GetPos(HMUSIC /*music*/, int* /*order*/, int* /*row*/) override { return false; }
    void Music_SetInstrVolume(HMUSIC /*music*/, int /*instr*/, int /*volume*/) override {}
    int Music_GetInstrVolume(HMUSIC /*music*/, int /*instr*/) override { return 0; }
    void Music_SetChannelVolume(HMUSIC /*music*/, int /*channel*/, int /*volume*/) override {}
    int Music_GetChannelVolume(HMUSIC /*music*/, int /*channel*/) override { return 0; }
    HSTREAM Stream_Load(const char* /*filename*/, uint32_t /*size*/) override { return 0; }
    void Stream_Free(HSTREAM /*stream*/) override {}
    HCHANNEL Stream_Play(HSTREAM /*stream*/, bool /*loop*/, int /*volume*/) override { return 0; }
    void Channel_SetPanning(HCHANNEL /*chn*/, int /*pan*/) override {}
    void Channel_SetVolume(HCHANNEL /*chn*/, int /*volume*/) override {}
    void Channel_SetPitch(HCHANNEL /*chn*/, float /*pitch*/) override {}
    void Channel_Pause(HCHANNEL /*chn*/) override {}
    void Channel_Resume(HCHANNEL /*chn*/) override {}
    void Channel_Stop(HCHANNEL /*chn*/) override {}
    void Channel_PauseAll() override {}
    void Channel_ResumeAll() override {}
    void Channel_StopAll() override {}
    bool Channel_IsPlaying(HCHANNEL /*chn*/) override { return false; }
    float Channel_GetLength(HCHANNEL /*chn*/) override { return 0.0f; }
    float Channel_GetPos(HCHANNEL /*chn*/) override { return 0.0f; }
    void Channel_SetPos(HCHANNEL /*chn*/, float /*seconds*/) override {}
    void Channel_SlideTo(HCHANNEL /*channel*/, float /*time*/, int /*volume*/, int /*pan*/, float /*pitch*/) override {}
    bool Channel_IsSliding(HCHANNEL /*channel*/) override { return false; }
    void Input_GetMousePos(float* /*x*/, float* /*y*/) override {}
    void Input_SetMousePos(float /*x*/, float /*y*/) override {}
    int Input_GetMouseWheel() override { return 0; }
    bool Input_IsMouseOver() override { return false; }
    bool Input_KeyDown(int /*key*/) override { return false; }
    bool Input_KeyUp(int /*key*/) override { return false; }
    bool Input_GetKeyState(int /*key*/) override { return false; }
    const char* Input_GetKeyName(int /*key*/) override { return nullptr; }
    int Input_GetKey() override { return 0; }
    int Input_GetChar() override { return 0; }
    bool Input_GetEvent(hgeInputEvent* /*event*/) override { return false; }
    void Input_SetCursor(HCURSOR /*cursor*/) override {}
    void Gfx_Reserved1(uintptr_t) override {}
    void Gfx_Reserved2(uintptr_t) override {}
    void Gfx_Reserved3() override {}
    void Gfx_Reserved4() override {}
    void Gfx_Reserved5() override {}
    void Gfx_RenderLine(float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, uint32_t /*color*/, float /*z*/) override {}
    void Gfx_RenderTriple(const hgeTriple* /*triple*/) override {}
    void Gfx_RenderVideoQuad(const hgeQuad* /*quad*/, void* /*videoTexture*/) override {}
    void Gfx_Reserved6(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void Gfx_Reserved7(uintptr_t, uintptr_t, uintptr_t) override {}
    int Gfx_Reserved8(uintptr_t, uintptr_t) override { return 0; }
    void Gfx_Reserved9() override {}
    void Gfx_Reserved10(uintptr_t, uintptr_t, uintptr_t) override {}
    hgeVertex* Gfx_StartBatch(int /*prim_type*/, HTEXTURE /*tex*/, HTEXTURE /*tex2*/, int /*blend*/, int* /*max_prim*/) override { return nullptr; }
    void Gfx_Reserved11() override {}
    void Gfx_Reserved12() override {}
    void Gfx_FinishBatch(int /*nprim*/) override {}
    void Gfx_SetTransform(float /*x*/, float /*y*/, float /*dx*/, float /*dy*/, float /*rot*/, float /*hscale*/, float /*vscale*/) override {}
    HTARGET Target_Create(int /*width*/, int /*height*/, bool /*zbuffer*/) override { return 0; }
    void Target_Free(HTARGET /*target*/) override {}
    HTEXTURE Target_GetTexture(HTARGET /*target*/) override { return 0; }
    HTEXTURE Texture_Create(int /*width*/, int /*height*/) override { return 0; }
    HTEXTURE Texture_Load(const char* /*filename*/, uint32_t /*size*/, bool /*bMipmap*/) override { return 0; }
    void Texture_Free(HTEXTURE /*tex*/) override {}
    uint32_t* Texture_Lock(HTEXTURE /*tex*/, bool /*bReadOnly*/, int /*left*/, int /*top*/, int /*width*/, int /*height*/) override { return nullptr; }
    void Texture_Unlock(HTEXTURE /*tex*/) override {}
};

// Installs a fresh RecordingSystem as the rendering layer's system layer.
class RecordingSystemScope {
public:
    RecordingSystemScope();
    ~RecordingSystemScope();
    RecordingSystem& operator*() { return *system_; }
    RecordingSystem* operator->() { return system_; }
    RecordingSystem* get() { return system_; }

private:
    RecordingSystem* system_;
};

}  // namespace test
