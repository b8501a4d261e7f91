#pragma once
// The one implementation of the system layer. It owns the display (window, GL
// context, events), the drawing backend, the input queue, the frame timer, the
// render targets and the list of textures it loaded; textures themselves live in
// the TextureService.
#include "platform/display/Display.h"
#include "platform/display/GfxBackend.h"
#include "system/HGE.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GfxTexture;

// Delays frames so the frame work settles on a whole frame rate.
class FrameTimeSmoother {
public:
    // workMs: time the last frame's work took; fixedMs: the fixed step. Returns the
    // extra delay in milliseconds.
    uint32_t Update(float workMs, uint32_t fixedMs);
    float Average() const { return average_; }
    // Frame period in milliseconds of the whole frame rate floor(1000 / n) for a
    // smoothed work time of n whole milliseconds; 0 for 0.
    static uint32_t Period(uint32_t n);

private:
    float average_ = 0.0f;
};

// Row-vector 4x4 matrices (p' = p * M) for the projection and the view.
struct hgeMatrix {
    float m[16];
    static hgeMatrix Identity();
    static hgeMatrix Translation(float x, float y, float z);
    static hgeMatrix Scaling(float x, float y, float z);
    static hgeMatrix RotationZ(float angle);
    // Maps the pixel rectangle (x, y, w, h), y downwards, onto the viewport.
    static hgeMatrix PixelOrtho(float x, float y, float w, float h);
    hgeMatrix operator*(const hgeMatrix& o) const;
    void Apply(float x, float y, float* ox, float* oy) const;
};

// "Unknown" for the three classic blend settings tracked as in force.
constexpr int kStateUnknown = -1;

class HGE_Impl final : public HGE {
public:
    // The live object without adding a reference (null when none exists).
    static HGE_Impl* Instance();

    void Release() override;

    bool System_Initiate() override;
    void System_Shutdown() override;
    bool System_Start() override;
    const char* System_GetErrorMessage() override { return errorText_.c_str(); }
    void System_Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool System_Launch(const char* url) override;
    void System_Snapshot(const char* filename = nullptr) override;

    void System_SetStateBool(hgeBoolState state, bool value) override;
    void System_SetStateFunc(hgeFuncState state, hgeCallback value) override;
    void System_SetStateHwnd(hgeHwndState state, HWND value) override;
    void System_SetStateInt(hgeIntState state, int value) override;
    void System_SetStateString(hgeStringState state, const char* value) override;
    bool System_GetStateBool(hgeBoolState state) override;
    hgeCallback System_GetStateFunc(hgeFuncState state) override;
    HWND System_GetStateHwnd(hgeHwndState state) override;
    int System_GetStateInt(hgeIntState state) override;
    const char* System_GetStateString(hgeStringState state) override;

    void* Resource_Load(const char* filename, uint32_t* size = nullptr) override;
    void Resource_Free(void* res) override;
    bool Resource_AttachPack(const char* filename, const char* password = nullptr) override;
    void Resource_RemovePack(const char* filename) override;
    void Resource_RemoveAllPacks() override;
    const char* Resource_MakePath(const char* filename = nullptr) override;
    const char* Resource_EnumFiles(const char* wildcard = nullptr) override;
    const char* Resource_EnumFolders(const char* wildcard = nullptr) override;

    void Ini_SetInt(const char* section, const char* name, int value) override;
    int Ini_GetInt(const char* section, const char* name, int def_val) override;
    void Ini_SetFloat(const char* section, const char* name, float value) override;
    float Ini_GetFloat(const char* section, const char* name, float def_val) override;
    void Ini_SetString(const char* section, const char* name, const char* value) override;
    const char* Ini_GetString(const char* section, const char* name, const char* def_val) override;

    void Random_Seed(int seed = 0) override;
    int Random_Int(int min, int max) override;
    float Random_Float(float min, float max) override;

    float Timer_GetTime() override { return fTime_; }
    float Timer_GetDelta() override { return fDeltaTime_; }
    int Timer_GetFPS() override { return nFPS_; }

    HEFFECT Effect_Load(const char* filename, uint32_t size = 0) override;
    void Effect_Free(HEFFECT eff) override;
    HCHANNEL Effect_Play(HEFFECT eff) override;
    HCHANNEL Effect_PlayEx(HEFFECT eff, int volume = 100, int pan = 0, float pitch = 1.0f, bool loop = false) override;
    HMUSIC Music_Load(const char* filename, uint32_t size = 0) override;
    void Music_Free(HMUSIC mus) override;
    HCHANNEL Music_Play(HMUSIC mus, bool loop, int volume = 100, int order = -1, int row = -1) override;
    void Music_SetAmplification(HMUSIC music, int ampl) override;
    int Music_GetAmplification(HMUSIC music) override;
    int Music_GetLength(HMUSIC music) override;
    void Music_SetPos(HMUSIC music, int order, int row) override;
    bool Music_GetPos(HMUSIC music, int* order, int* row) override;
    void Music_SetInstrVolume(HMUSIC music, int instr, int volume) override;
    int Music_GetInstrVolume(HMUSIC music, int instr) override;
    void Music_SetChannelVolume(HMUSIC music, int channel, int volume) override;
    int Music_GetChannelVolume(HMUSIC music, int channel) override;
    HSTREAM Stream_Load(const char* filename, uint32_t size = 0) override;
    void Stream_Free(HSTREAM stream) override;
    HCHANNEL Stream_Play(HSTREAM stream, bool loop, int volume = 100) override;
    void Channel_SetPanning(HCHANNEL chn, int pan) override;
    void Channel_SetVolume(HCHANNEL chn, int volume) override;
    void Channel_SetPitch(HCHANNEL chn, float pitch) override;
    void Channel_Pause(HCHANNEL chn) override;
    void Channel_Resume(HCHANNEL chn) override;
    void Channel_Stop(HCHANNEL chn) override;
    void Channel_PauseAll() override;
    void Channel_ResumeAll() override;
    void Channel_StopAll() override;
    bool Channel_IsPlaying(HCHANNEL chn) override;
    float Channel_GetLength(HCHANNEL chn) override;
    float Channel_GetPos(HCHANNEL chn) override;
    void Channel_SetPos(HCHANNEL chn, float seconds) override;
    void Channel_SlideTo(HCHANNEL channel, float time, int volume, int pan = -101, float pitch = -1) override;
    bool Channel_IsSliding(HCHANNEL channel) override;

    void Input_GetMousePos(float* x, float* y) override;
    void Input_SetMousePos(float x, float y) override;
    int Input_GetMouseWheel() override { return zPos_; }
    bool Input_IsMouseOver() override { return mouseOver_; }
    bool Input_KeyDown(int key) override;
    bool Input_KeyUp(int key) override;
    bool Input_GetKeyState(int key) override;
    const char* Input_GetKeyName(int key) override;
    int Input_GetKey() override { return vKey_; }
    int Input_GetChar() override { return char_; }
    bool Input_GetEvent(hgeInputEvent* event) override;
    void Input_SetCursor(HCURSOR cursor) override;

    bool Gfx_BeginScene(HTARGET target = 0) override;
    void Gfx_EndScene() override;
    void Gfx_Reserved1(uintptr_t) override {}
    void Gfx_Reserved2(uintptr_t) override {}
    void Gfx_Reserved3() override {}
    void Gfx_Reserved4() override {}
    void Gfx_Clear(uint32_t color) override;
    void Gfx_Reserved5() override {}
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF, float z = 0.5f) override;
    void Gfx_RenderTriple(const hgeTriple* triple) override;
    void Gfx_RenderVideoQuad(const hgeQuad* quad, void* videoTexture) override;
    void Gfx_RenderQuad(const hgeQuad* quad) override;
    void Gfx_RenderQuadAt(const hgeQuad* quad, const float* xy, uint32_t colour) override;
    void Gfx_Reserved6(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                       uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void Gfx_Reserved7(uintptr_t, uintptr_t, uintptr_t) override {}
    int Gfx_Reserved8(uintptr_t, uintptr_t) override { return -1; }
    void Gfx_Reserved9() override {}
    void Gfx_Reserved10(uintptr_t, uintptr_t, uintptr_t) override {}
    hgeVertex* Gfx_StartBatch(int prim_type, HTEXTURE tex, HTEXTURE tex2, int blend, int* max_prim) override;
    void Gfx_Reserved11() override {}
    void Gfx_Reserved12() override {}
    void Gfx_FinishBatch(int nprim) override;
    void Gfx_SetClipping(int x = 0, int y = 0, int w = 0, int h = 0) override;
    void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0,
                          float rot = 0, float hscale = 0, float vscale = 0) override;

    HTARGET Target_Create(int width, int height, bool zbuffer) override;
    void Target_Free(HTARGET target) override;
    HTEXTURE Target_GetTexture(HTARGET target) override;

    HTEXTURE Texture_Create(int width, int height) override;
    HTEXTURE Texture_Load(const char* filename, uint32_t size = 0, bool bMipmap = false) override;
    void Texture_Free(HTEXTURE tex) override;
    int Texture_GetWidth(HTEXTURE tex, bool bOriginal = false) override;
    int Texture_GetHeight(HTEXTURE tex, bool bOriginal = false) override;
    uint32_t* Texture_Lock(HTEXTURE tex, bool bReadOnly = true, int left = 0, int top = 0,
                           int width = 0, int height = 0) override;
    void Texture_Unlock(HTEXTURE tex) override;

    // ---- Beyond the interface: the window start-up steps the application glue runs,
    // ---- the window procedure, and seams for tests.

    // Replaces the display, drawing backend and clock; only before a window exists.
    void UsePlatform(std::unique_ptr<IDisplay> display, std::unique_ptr<gfx::IGfxBackend> backend,
                     IClock* clock);
    IDisplay* Display() { return display_.get(); }
    gfx::IGfxBackend* Backend() { return backend_.get(); }

    // Creates the window (hidden) with the given caption in the current mode.
    bool Window_Create(const char* caption);
    void Window_Show();
    void Power_Update();
    void Input_Init();
    // Creates the drawing device for the window; false with the error text set.
    bool Gfx_Init();
    void Timer_Reset();
    // The windowed/full-screen toggle: asks the change query, flips HGE_WINDOWED,
    // reports to the changed callback. False when vetoed.
    bool Window_Toggle();
    // Asked before the window closes; false keeps it open.
    void SetCloseQuery(std::function<bool()> canClose) { closeQuery_ = std::move(canClose); }
    // Full screen switched to a temporary window (the Win+Tab path): the window
    // returns to full screen one second after it is activated again.
    void Window_BeginTemporaryWindowed() { tempWindowed_ = true; }

    // The window procedure: one event in, records queued; returns the message result.
    int WindowProc(const PlatformEvent& ev);

    // Pixels of the screen as 0xAARRGGBB, row 0 at the top: the frame being drawn,
    // or between frames the last one (see DebugKeepFrames).
    bool DebugReadScreen(int x, int y, int w, int h, std::vector<uint32_t>& argb);
    // After a swap the window's back buffer is undefined. When on, each frame drawn
    // straight into the window is read back before its swap, so reads and snapshots
    // between frames see it; for tests (it costs a read of the screen per frame).
    void DebugKeepFrames(bool on);
    // Draw calls issued, and nanoseconds spent handing them to the device, since the
    // device was made.
    uint64_t DebugDrawCalls() const { return drawCalls_; }
    uint64_t DebugDeviceNs() const { return deviceNs_; }

    struct Services;  // ini, resources and sound state (HGEServices.cpp)

private:
    friend HGE* hgeCreate();
    HGE_Impl();
    ~HGE_Impl() override;

    struct RenderTarget {
        int width = 0, height = 0;
        GfxTexture* tex = nullptr;
        gfx::TargetId fbo = 0;
        bool depth = false;
    };

    void PostError(const char* text);
    void ServicesShutdown();
    bool SoundInit();
    void SoundDone();

    // Device.
    bool HasDevice() const;
    void SetupDeviceState();
    bool GfxRestore();
    void GfxDone();
    void SetProjection(int w, int h);
    // Tells the device the window's drawable size (it chooses how frames reach it).
    void TellWindowSize();
    void KeepFrame();
    // Screen pixels, row 0 at the top: the frame in progress, else the last one.
    bool ReadFrame(int x, int y, int w, int h, uint32_t* argb);
    void RenderBatch(bool endScene);
    void joinQuadRun(const hgeQuad& quad);
    void SetBlendMode(int blend);
    void BindCurrentTextures();
    RenderTarget* FindTarget(HTARGET target);

    // Input.
    void BuildEvent(int type, int key, int scan, int flags, int x, int y, int mods);
    void ClearQueue();
    void UpdateMouse();
    void UpdateCursor();
    void FocusChange(bool active);

    std::unique_ptr<IDisplay> display_;
    std::unique_ptr<gfx::IGfxBackend> backend_;
    IClock* clock_;

    // Window.
    HWND hwnd_ = nullptr;
    bool active_ = false;
    bool quitPosted_ = false;
    std::function<bool()> closeQuery_;

    // Texts.
    std::string errorText_;
    std::string appPath_;

    // Callbacks.
    hgeCallback procFrameFunc_ = nullptr;
    hgeCallback procRenderFunc_ = nullptr;
    hgeCallback procFocusLostFunc_ = nullptr;
    hgeCallback procFocusGainFunc_ = nullptr;
    hgeCallback procGfxRestoreFunc_ = nullptr;
    hgeCallback procExitFunc_ = nullptr;
    hgeCallback procWindowChangedFunc_ = nullptr;
    hgeCallback procWindowChangeQueryFunc_ = nullptr;

    // Configuration.
    const char* icon_ = nullptr;  // a name or a small resource number: never read as text
    std::string title_ = "HGE";
    int screenWidth_ = 800, screenHeight_ = 600, screenBPP_ = 32;
    bool windowed_ = false, zBuffer_ = false, textureFilter_ = true;
    std::string iniFile_, logFile_;
    bool useSound_ = true;
    int sampleRate_ = 44100, fxVolume_ = 100, musVolume_ = 100, streamVolume_ = 100;
    int hgeFPS_ = 0;
    bool hideMouse_ = true, dontSuspend_ = false;
    HWND hwndParent_ = nullptr;
    HCURSOR cursor_;
    bool textureClamp_ = false;

    // Power.
    int powerStatus_ = -2;

    // Device.
    bool deviceCreated_ = false;
    int windowedFormat_ = 0, fullscreenFormat_ = 0;
    hgeMatrix view_, proj_;
    std::vector<RenderTarget*> targets_;
    RenderTarget* curTarget_ = nullptr;
    std::vector<GfxTexture*> textures_;  // made by Texture_Load, with their image sizes
    std::unique_ptr<hgeVertex[]> vertices_;
    hgeVertex* vertArray_ = nullptr;
    int nPrim_ = 0;
    uint32_t runColours_ = 0xFFFFFFFF;  // AND of every vertex colour of the pending run
    int curPrimType_ = HGEPRIM_QUADS;
    int curBlendMode_ = -1;
    HTEXTURE curTexture_ = 0, curTexture2_ = 0;
    uint32_t boundTex0_ = 0, boundTex1_ = 0;
    bool boundValid_ = false;
    int forceSrc_ = kStateUnknown, forceDst_ = kStateUnknown, forceZWrite_ = kStateUnknown,
        forceColourAdd_ = kStateUnknown;
    uint64_t drawCalls_ = 0;
    uint64_t deviceNs_ = 0;
    bool keepFrames_ = false;
    bool keptFrameValid_ = false;
    std::vector<uint32_t> keptFrame_;  // the last finished frame, when kept

    // Input.
    int vKey_ = 0, char_ = 0, zPos_ = 0;
    float xPos_ = 0, yPos_ = 0;
    bool mouseOver_ = false, captured_ = false;
    // Whether the last pointer position the window procedure saw lies in the
    // client area; the mouse-over test reads it, so replayed input counts as the
    // real pointer does.
    bool pointerInClient_ = false;
    unsigned char keyz_[256] = {0};
    // Keys and buttons held as the window procedure recorded them (down sets, up
    // clears): what Input_GetKeyState answers.
    bool held_[256] = {false};
    std::vector<hgeInputEvent> queue_;
    size_t queueHead_ = 0;
    long lastKeyDownRecord_ = -1;  // index of the key-down a following text event may correct
    int lastMoveX_ = 0, lastMoveY_ = 0;
    bool cursorShown_ = true;

    // Services.
    std::unique_ptr<Services> services_;

    // Timer.
    float fTime_ = 0, fDeltaTime_ = 0;
    uint32_t nFixedDelta_ = 0;
    int nFPS_ = 0;
    uint32_t t0_ = 0, t0fps_ = 0, dt_ = 0;
    int cfps_ = 0;

    // Loop extensions.
    bool frameSmoothing_ = false;
    uint32_t extraDelay_ = 0;
    int loopDepth_ = 0;
    bool tempWindowed_ = false;
    float returnToFullscreenTime_ = -1.0f;
    std::unique_ptr<FrameTimeSmoother> smoother_;
};

// Character a key gives on a US layout with the given HGEINP_* flags; 0 for none.
int hgeUsLayoutChar(int vk, int flags);
