#pragma once
// The system layer's interface: window, frame loop, input, drawing device, textures,
// timer, random numbers, ini files, resources and (inert) sound. One process-wide
// object implements it; callers take their copy with hgeCreate() and give it back
// with Release().
#include <cstdint>

// Handles are pointer-sized: a texture handle is the address of its record.
typedef uintptr_t HTEXTURE;
typedef uintptr_t HTARGET;
typedef uintptr_t HEFFECT;
typedef uintptr_t HMUSIC;
typedef uintptr_t HSTREAM;
typedef uintptr_t HCHANNEL;
typedef void* HWND;
typedef void* HCURSOR;

// Frame, render, focus and window callbacks take no arguments.
typedef bool (*hgeCallback)();

enum hgeBoolState {
    HGE_WINDOWED = 1,
    HGE_ZBUFFER = 2,
    HGE_TEXTUREFILTER = 3,
    HGE_USESOUND = 4,
    HGE_DONTSUSPEND = 5,
    HGE_HIDEMOUSE = 6,
    HGE_SHOWSPLASH = 7,
    HGE_TEXTURECLAMP = 51,
    HGE_FRAMESMOOTHING = 52,
    HGEBOOLSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum hgeFuncState {
    HGE_FRAMEFUNC = 8,
    HGE_RENDERFUNC = 9,
    HGE_FOCUSLOSTFUNC = 10,
    HGE_FOCUSGAINFUNC = 11,
    HGE_GFXRESTOREFUNC = 12,
    HGE_EXITFUNC = 13,
    HGE_WINDOWCHANGEDFUNC = 14,
    HGE_WINDOWCHANGEQUERYFUNC = 53,
    HGEFUNCSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum hgeHwndState {
    HGE_HWND = 15,
    HGE_HWNDPARENT = 16,
    HGEHWNDSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum hgeIntState {
    HGE_SCREENWIDTH = 17,
    HGE_SCREENHEIGHT = 18,
    HGE_SCREENBPP = 19,
    HGE_SAMPLERATE = 20,
    HGE_FXVOLUME = 21,
    HGE_MUSVOLUME = 22,
    HGE_STREAMVOLUME = 23,
    HGE_FPS = 24,
    HGE_POWERSTATUS = 25,
    HGEINTSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum hgeStringState {
    HGE_ICON = 26,
    HGE_TITLE = 27,
    HGE_INIFILE = 28,
    HGE_LOGFILE = 29,
    HGE_APPPATH = 30,
    HGESTRINGSTATE_FORCE_DWORD = 0x7FFFFFFF
};

// HGE_FPS values below 1.
enum { HGEFPS_UNLIMITED = 0, HGEFPS_VSYNC = -1 };

// HGE_POWERSTATUS values besides a battery percentage.
enum { HGEPWR_AC = -1, HGEPWR_UNSUPPORTED = -2 };

// Blend word. Classic bits: colour add (else multiply), alpha blend (else additive),
// z write. With BLEND_EXPLICIT the source and destination factors come from the
// factor bits and the three classic bits are not applied.
enum {
    BLEND_COLORADD = 1,
    BLEND_COLORMUL = 0,
    BLEND_ALPHABLEND = 2,
    BLEND_ALPHAADD = 0,
    BLEND_ZWRITE = 4,
    BLEND_NOZWRITE = 0,
    BLEND_EXPLICIT = 8,
    BLEND_DEFAULT = BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_NOZWRITE,
    BLEND_DEFAULT_Z = BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_ZWRITE,
};

// Factor numbers as the blend word encodes them (1 zero .. 11 inverse destination colour).
enum hgeBlendFactor {
    HGEBLEND_ZERO = 1,
    HGEBLEND_ONE = 2,
    HGEBLEND_SRCCOLOR = 3,
    HGEBLEND_INVSRCCOLOR = 4,
    HGEBLEND_SRCALPHA = 5,
    HGEBLEND_INVSRCALPHA = 6,
    HGEBLEND_DESTALPHA = 7,
    HGEBLEND_INVDESTALPHA = 8,
    HGEBLEND_DESTCOLOR = 9,
    HGEBLEND_INVDESTCOLOR = 10,
};

// Source factor bit of factor n is 0x10 << (n - 1); destination 0x4000 << (n - 1).
constexpr int BLEND_SRC(int factor) { return 0x10 << (factor - 1); }
constexpr int BLEND_DST(int factor) { return 0x4000 << (factor - 1); }

// Primitive types for Gfx_StartBatch.
enum { HGEPRIM_LINES = 2, HGEPRIM_TRIPLES = 3, HGEPRIM_QUADS = 4 };

// Input record types and flags.
enum {
    INPUT_KEYDOWN = 1,
    INPUT_KEYUP = 2,
    INPUT_MBUTTONDOWN = 3,
    INPUT_MBUTTONUP = 4,
    INPUT_MOUSEMOVE = 5,
    INPUT_MOUSEWHEEL = 6,
};
enum {
    HGEINP_SHIFT = 1,
    HGEINP_CTRL = 2,
    HGEINP_ALT = 4,
    HGEINP_CAPSLOCK = 8,
    HGEINP_SCROLLLOCK = 16,
    HGEINP_NUMLOCK = 32,
    HGEINP_REPEAT = 64,
};

// Windows virtual-key codes, as scripts see them.
enum {
    HGEK_LBUTTON = 0x01, HGEK_RBUTTON = 0x02, HGEK_MBUTTON = 0x04,
    HGEK_BACKSPACE = 0x08, HGEK_TAB = 0x09, HGEK_ENTER = 0x0D,
    HGEK_SHIFT = 0x10, HGEK_CTRL = 0x11, HGEK_ALT = 0x12, HGEK_PAUSE = 0x13,
    HGEK_CAPSLOCK = 0x14, HGEK_ESCAPE = 0x1B, HGEK_SPACE = 0x20,
    HGEK_PGUP = 0x21, HGEK_PGDN = 0x22, HGEK_END = 0x23, HGEK_HOME = 0x24,
    HGEK_LEFT = 0x25, HGEK_UP = 0x26, HGEK_RIGHT = 0x27, HGEK_DOWN = 0x28,
    HGEK_INSERT = 0x2D, HGEK_DELETE = 0x2E,
    HGEK_0 = 0x30, HGEK_9 = 0x39, HGEK_A = 0x41, HGEK_Z = 0x5A,
    HGEK_LWIN = 0x5B, HGEK_RWIN = 0x5C, HGEK_APPS = 0x5D,
    HGEK_NUMPAD0 = 0x60, HGEK_NUMPAD9 = 0x69,
    HGEK_MULTIPLY = 0x6A, HGEK_ADD = 0x6B, HGEK_SUBTRACT = 0x6D, HGEK_DECIMAL = 0x6E,
    HGEK_DIVIDE = 0x6F,
    HGEK_F1 = 0x70, HGEK_F4 = 0x73, HGEK_F10 = 0x79, HGEK_F12 = 0x7B,
    HGEK_NUMLOCK = 0x90, HGEK_SCROLLLOCK = 0x91,
    HGEK_SEMICOLON = 0xBA, HGEK_EQUALS = 0xBB, HGEK_COMMA = 0xBC, HGEK_MINUS = 0xBD,
    HGEK_PERIOD = 0xBE, HGEK_SLASH = 0xBF, HGEK_GRAVE = 0xC0,
    HGEK_LBRACKET = 0xDB, HGEK_BACKSLASH = 0xDC, HGEK_RBRACKET = 0xDD, HGEK_APOSTROPHE = 0xDE,
};

// One vertex: position, colour 0xAARRGGBB, coordinates in the first and second texture.
struct hgeVertex {
    float x, y;
    float z;
    uint32_t col;
    float tx, ty;
    float tx2, ty2;
};
static_assert(sizeof(hgeVertex) == 32, "the vertex layout is fixed");

struct hgeTriple {
    hgeVertex v[3];
    HTEXTURE tex;
    int blend;
};

// Four vertices in the order top left, top right, bottom right, bottom left.
struct hgeQuad {
    hgeVertex v[4];
    HTEXTURE tex;
    int blend;
    HTEXTURE tex2;
    int reserved;
    float offsetU, offsetV;  // translation of the second texture's coordinates
    float scaleU, scaleV;    // divisors of the second texture's scale
};

// Zeroes a quad for filling; blend and reserved are the owner's.
void hgeQuadInit(hgeQuad& q);

// Moves the quad's corners to `xy` (x, y of the four vertices in order) and
// gives every vertex `colour`.
inline void hgeQuadPlace(hgeQuad& q, const float* xy, uint32_t colour)
{
    for (int i = 0; i < 4; ++i) {
        q.v[i].x = xy[2 * i];
        q.v[i].y = xy[2 * i + 1];
        q.v[i].col = colour;
    }
}

struct hgeInputEvent {
    int type;
    int key;
    int flags;
    int chr;
    int wheel;
    float x;
    float y;
};

// Bounding box; a clean box takes the first point as it is.
struct hgeRect {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool clean = true;
    void Clear() { clean = true; }
    bool IsClean() const { return clean; }
    void Set(float ax1, float ay1, float ax2, float ay2)
    {
        x1 = ax1; y1 = ay1; x2 = ax2; y2 = ay2; clean = false;
    }
    void Encapsulate(float x, float y);
    bool TestPoint(float x, float y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

class HGE {
public:
    virtual void Release() = 0;

    virtual bool System_Initiate() = 0;
    virtual void System_Shutdown() = 0;
    virtual bool System_Start() = 0;
    virtual const char* System_GetErrorMessage() = 0;
    virtual void System_Log(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual bool System_Launch(const char* url) = 0;
    virtual void System_Snapshot(const char* filename = nullptr) = 0;

    virtual void System_SetStateBool(hgeBoolState state, bool value) = 0;
    virtual void System_SetStateFunc(hgeFuncState state, hgeCallback value) = 0;
    virtual void System_SetStateHwnd(hgeHwndState state, HWND value) = 0;
    virtual void System_SetStateInt(hgeIntState state, int value) = 0;
    virtual void System_SetStateString(hgeStringState state, const char* value) = 0;
    virtual bool System_GetStateBool(hgeBoolState state) = 0;
    virtual hgeCallback System_GetStateFunc(hgeFuncState state) = 0;
    virtual HWND System_GetStateHwnd(hgeHwndState state) = 0;
    virtual int System_GetStateInt(hgeIntState state) = 0;
    virtual const char* System_GetStateString(hgeStringState state) = 0;

    virtual void* Resource_Load(const char* filename, uint32_t* size = nullptr) = 0;
    virtual void Resource_Free(void* res) = 0;
    virtual bool Resource_AttachPack(const char* filename, const char* password = nullptr) = 0;
    virtual void Resource_RemovePack(const char* filename) = 0;
    virtual void Resource_RemoveAllPacks() = 0;
    virtual const char* Resource_MakePath(const char* filename = nullptr) = 0;
    virtual const char* Resource_EnumFiles(const char* wildcard = nullptr) = 0;
    virtual const char* Resource_EnumFolders(const char* wildcard = nullptr) = 0;

    virtual void Ini_SetInt(const char* section, const char* name, int value) = 0;
    virtual int Ini_GetInt(const char* section, const char* name, int def_val) = 0;
    virtual void Ini_SetFloat(const char* section, const char* name, float value) = 0;
    virtual float Ini_GetFloat(const char* section, const char* name, float def_val) = 0;
    virtual void Ini_SetString(const char* section, const char* name, const char* value) = 0;
    virtual const char* Ini_GetString(const char* section, const char* name, const char* def_val) = 0;

    virtual void Random_Seed(int seed = 0) = 0;
    virtual int Random_Int(int min, int max) = 0;
    virtual float Random_Float(float min, float max) = 0;

    virtual float Timer_GetTime() = 0;
    virtual float Timer_GetDelta() = 0;
    virtual int Timer_GetFPS() = 0;

    virtual HEFFECT Effect_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Effect_Free(HEFFECT eff) = 0;
    virtual HCHANNEL Effect_Play(HEFFECT eff) = 0;
    virtual HCHANNEL Effect_PlayEx(HEFFECT eff, int volume = 100, int pan = 0, float pitch = 1.0f, bool loop = false) = 0;
    virtual HMUSIC Music_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Music_Free(HMUSIC mus) = 0;
    virtual HCHANNEL Music_Play(HMUSIC mus, bool loop, int volume = 100, int order = -1, int row = -1) = 0;
    virtual void Music_SetAmplification(HMUSIC music, int ampl) = 0;
    virtual int Music_GetAmplification(HMUSIC music) = 0;
    virtual int Music_GetLength(HMUSIC music) = 0;
    virtual void Music_SetPos(HMUSIC music, int order, int row) = 0;
    virtual bool Music_GetPos(HMUSIC music, int* order, int* row) = 0;
    virtual void Music_SetInstrVolume(HMUSIC music, int instr, int volume) = 0;
    virtual int Music_GetInstrVolume(HMUSIC music, int instr) = 0;
    virtual void Music_SetChannelVolume(HMUSIC music, int channel, int volume) = 0;
    virtual int Music_GetChannelVolume(HMUSIC music, int channel) = 0;
    virtual HSTREAM Stream_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Stream_Free(HSTREAM stream) = 0;
    virtual HCHANNEL Stream_Play(HSTREAM stream, bool loop, int volume = 100) = 0;
    virtual void Channel_SetPanning(HCHANNEL chn, int pan) = 0;
    virtual void Channel_SetVolume(HCHANNEL chn, int volume) = 0;
    virtual void Channel_SetPitch(HCHANNEL chn, float pitch) = 0;
    virtual void Channel_Pause(HCHANNEL chn) = 0;
    virtual void Channel_Resume(HCHANNEL chn) = 0;
    virtual void Channel_Stop(HCHANNEL chn) = 0;
    virtual void Channel_PauseAll() = 0;
    virtual void Channel_ResumeAll() = 0;
    virtual void Channel_StopAll() = 0;
    virtual bool Channel_IsPlaying(HCHANNEL chn) = 0;
    virtual float Channel_GetLength(HCHANNEL chn) = 0;
    virtual float Channel_GetPos(HCHANNEL chn) = 0;
    virtual void Channel_SetPos(HCHANNEL chn, float seconds) = 0;
    virtual void Channel_SlideTo(HCHANNEL channel, float time, int volume, int pan = -101, float pitch = -1) = 0;
    virtual bool Channel_IsSliding(HCHANNEL channel) = 0;

    virtual void Input_GetMousePos(float* x, float* y) = 0;
    virtual void Input_SetMousePos(float x, float y) = 0;
    virtual int Input_GetMouseWheel() = 0;
    virtual bool Input_IsMouseOver() = 0;
    virtual bool Input_KeyDown(int key) = 0;
    virtual bool Input_KeyUp(int key) = 0;
    virtual bool Input_GetKeyState(int key) = 0;
    virtual const char* Input_GetKeyName(int key) = 0;
    virtual int Input_GetKey() = 0;
    virtual int Input_GetChar() = 0;
    virtual bool Input_GetEvent(hgeInputEvent* event) = 0;
    virtual void Input_SetCursor(HCURSOR cursor) = 0;

    virtual bool Gfx_BeginScene(HTARGET target = 0) = 0;
    virtual void Gfx_EndScene() = 0;
    virtual void Gfx_Reserved1(uintptr_t) = 0;
    virtual void Gfx_Reserved2(uintptr_t) = 0;
    virtual void Gfx_Reserved3() = 0;
    virtual void Gfx_Reserved4() = 0;
    virtual void Gfx_Clear(uint32_t color) = 0;
    virtual void Gfx_Reserved5() = 0;
    virtual void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF, float z = 0.5f) = 0;
    virtual void Gfx_RenderTriple(const hgeTriple* triple) = 0;
    virtual void Gfx_RenderVideoQuad(const hgeQuad* quad, void* videoTexture) = 0;
    virtual void Gfx_RenderQuad(const hgeQuad* quad) = 0;
    virtual void Gfx_Reserved6(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                               uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) = 0;
    virtual void Gfx_Reserved7(uintptr_t, uintptr_t, uintptr_t) = 0;
    virtual int Gfx_Reserved8(uintptr_t, uintptr_t) = 0;
    virtual void Gfx_Reserved9() = 0;
    virtual void Gfx_Reserved10(uintptr_t, uintptr_t, uintptr_t) = 0;
    virtual hgeVertex* Gfx_StartBatch(int prim_type, HTEXTURE tex, HTEXTURE tex2, int blend, int* max_prim) = 0;
    virtual void Gfx_Reserved11() = 0;
    virtual void Gfx_Reserved12() = 0;
    virtual void Gfx_FinishBatch(int nprim) = 0;
    virtual void Gfx_SetClipping(int x = 0, int y = 0, int w = 0, int h = 0) = 0;
    virtual void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0,
                                  float rot = 0, float hscale = 0, float vscale = 0) = 0;

    virtual HTARGET Target_Create(int width, int height, bool zbuffer) = 0;
    virtual void Target_Free(HTARGET target) = 0;
    virtual HTEXTURE Target_GetTexture(HTARGET target) = 0;

    virtual HTEXTURE Texture_Create(int width, int height) = 0;
    virtual HTEXTURE Texture_Load(const char* filename, uint32_t size = 0, bool bMipmap = false) = 0;
    virtual void Texture_Free(HTEXTURE tex) = 0;
    virtual int Texture_GetWidth(HTEXTURE tex, bool bOriginal = false) = 0;
    virtual int Texture_GetHeight(HTEXTURE tex, bool bOriginal = false) = 0;
    virtual uint32_t* Texture_Lock(HTEXTURE tex, bool bReadOnly = true, int left = 0, int top = 0,
                                   int width = 0, int height = 0) = 0;
    virtual void Texture_Unlock(HTEXTURE tex) = 0;

    // `quad` drawn with its corners moved to `xy` (x, y of the four vertices in
    // order) and every vertex in `colour`, without a copy of the quad first: the
    // vertices go straight into the batch.
    virtual void Gfx_RenderQuadAt(const hgeQuad* quad, const float* xy, uint32_t colour)
    {
        hgeQuad placed = *quad;
        hgeQuadPlace(placed, xy, colour);
        Gfx_RenderQuad(&placed);
    }

protected:
    virtual ~HGE() = default;
};

// Creates the process-wide object on first use; every call adds one reference.
HGE* hgeCreate();
