// Lifetime, states and the small system operations.
#include "system/HGE_Impl.h"

#include "system/DisplayModes.h"
#include "system/HGEServices.h"
#include "system/TextureService.h"

#include "foundation/Executable.h"
#include "foundation/Log.h"

#include <stb_image_write.h>

#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The one shared object: hgeCreate makes it on the first call, and Release deletes it when
// gHgeRefs falls back to zero.
HGE_Impl* gHge = nullptr;
int gHgeRefs = 0;

// Any non-null value stands for the standard arrow.
char gArrowCursor;

// A directory counts as existing too, since stat succeeds for either; System_Snapshot uses this to
// pass over names already taken.
bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

void hgeQuadInit(hgeQuad& q)
{
    for (hgeVertex& v : q.v)
        v = hgeVertex{0, 0, 0, 0, 0, 0, 0, 0};
    q.tex = 0;
    q.tex2 = 0;
    q.offsetU = q.offsetV = 0.0f;
    q.scaleU = q.scaleV = 1.0f;
}

// A clean rectangle holds no point yet, so the first point becomes both corners and later ones
// only widen it. Adding (5, 7) and then (2, 9) gives x1 = 2, y1 = 7, x2 = 5, y2 = 9.
void hgeRect::Encapsulate(float x, float y)
{
    if (clean) {
        x1 = x2 = x;
        y1 = y2 = y;
        clean = false;
        return;
    }
    if (x < x1) x1 = x;
    if (x > x2) x2 = x;
    if (y < y1) y1 = y;
    if (y > y2) y2 = y;
}

// ---- Matrices (row vectors: p' = p * M).

hgeMatrix hgeMatrix::Identity()
{
    hgeMatrix r{};
    // Elements are stored row by row, four to a row, so the diagonal is 0, 5, 10 and 15.
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

hgeMatrix hgeMatrix::Translation(float x, float y, float z)
{
    hgeMatrix r = Identity();
    // With row vectors the offset belongs in the last row, which Apply adds after the x and y
    // terms.
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

hgeMatrix hgeMatrix::Scaling(float x, float y, float z)
{
    hgeMatrix r = Identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// The angle is in radians and turns +x towards +y: at a quarter turn (1, 0) becomes (0, 1), which
// looks clockwise where y grows downwards.
hgeMatrix hgeMatrix::RotationZ(float angle)
{
    hgeMatrix r = Identity();
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// Both axes are mapped onto -1..1. For x = 100, w = 800, m[0] is 0.0025 and m[12] is -1.25, so
// pixel 100 gives -1 and pixel 900 gives 1.
hgeMatrix hgeMatrix::PixelOrtho(float x, float y, float w, float h)
{
    // The screen framebuffer keeps row 0 at the top, so pixel y grows with GL's y.
    if (w <= 0) w = 1;
    // A zero or negative size counts as 1, which keeps the divisions below finite.
    if (h <= 0) h = 1;
    hgeMatrix r = Identity();
    r.m[0] = 2.0f / w;
    r.m[5] = 2.0f / h;
    r.m[12] = -2.0f * x / w - 1.0f;
    r.m[13] = -2.0f * y / h - 1.0f;
    return r;
}

// With row vectors, p * (A * B) equals (p * A) * B, so the left operand takes effect first;
// swapping operands changes the result.
hgeMatrix hgeMatrix::operator*(const hgeMatrix& o) const
{
    // The product is built apart from both operands, so a matrix may be multiplied by itself.
    hgeMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i * 4 + k] * o.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// Treats the point as z = 0, w = 1 and does no divide by w, so it suits affine matrices such as
// those built above.
void hgeMatrix::Apply(float x, float y, float* ox, float* oy) const
{
    *ox = x * m[0] + y * m[4] + m[12];
    *oy = x * m[1] + y * m[5] + m[13];
}

// ---- Lifetime.

HGE* hgeCreate()
{
    if (!gHge)
        gHge = new HGE_Impl();
    // Every call adds a reference, also when the object already exists, and needs its own Release.
    ++gHgeRefs;
    return gHge;
}

// Null before the first hgeCreate and again once the last reference is released.
HGE_Impl* HGE_Impl::Instance() { return gHge; }

// Opens no window and makes no device here; that waits for System_Initiate, which leaves time to
// set states or call UsePlatform. Relative names resolve against the executable's folder until
// HGE_APPPATH is set.
HGE_Impl::HGE_Impl()
    : display_(CreateSdlDisplay()),
      backend_(gfx::CreateGlBackend()),
      clock_(&SystemClock()),
      appPath_(ph::executableFolder()),
      cursor_(&gArrowCursor),
      view_(hgeMatrix::Identity()),
      proj_(hgeMatrix::Identity()),
      vertices_(new hgeVertex[gfx::kMaxVertices])
{
    queue_.reserve(64);
}

HGE_Impl::~HGE_Impl()
{
    // Textures loaded while no device existed are still listed; only their copies remain.
    for (GfxTexture* tex : textures_)
        TextureService::Instance().Free(tex);
}

void HGE_Impl::Release()
{
    if (gHgeRefs <= 0)
        return;  // an extra Release must not destroy anything twice
    if (--gHgeRefs > 0)
        return;
    // Shutdown runs while gHge is still set, so code that asks Instance() during it still finds
    // the object.
    if (hwnd_)
        System_Shutdown();
    // System_Shutdown leaves packs attached, so they are dropped here, with the last reference.
    Resource_RemoveAllPacks();
    gHge = nullptr;
    delete this;
}

// A null argument keeps the current part. The display and backend become owned by this object,
// while the clock is only borrowed and must outlive its use here.
void HGE_Impl::UsePlatform(std::unique_ptr<IDisplay> display, std::unique_ptr<gfx::IGfxBackend> backend,
                           IClock* clock)
{
    if (hwnd_)
        return;
    if (display)
        display_ = std::move(display);
    if (backend)
        backend_ = std::move(backend);
    if (clock)
        clock_ = clock;
}

void HGE_Impl::PostError(const char* text)
{
    // The text passes through "%s" so that a percent sign in it is not read as a format. Only the
    // latest error is kept for System_GetErrorMessage.
    System_Log("%s", text);
    errorText_ = text;
}

// Does nothing until HGE_LOGFILE names a usable file. A newline is added to each message, so a
// format that ends in one leaves a blank line.
void HGE_Impl::System_Log(const char* format, ...)
{
    if (logFile_.empty())
        return;
    // The file is opened and closed for each message, so lines already logged survive a later
    // crash.
    FILE* f = std::fopen(logFile_.c_str(), "a");
    if (!f)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
    std::fputc('\n', f);
    std::fclose(f);
}

bool HGE_Impl::System_Launch(const char* url)
{
    if (!url || !*url)
        return false;
    return display_->OpenUrl(url);
}

// A given name is used as it stands, without Resource_MakePath, and may replace an existing file;
// only the automatic names avoid that.
void HGE_Impl::System_Snapshot(const char* filename)
{
    std::string path;
    if (!filename) {
        // The first free number: a count of existing shots would overwrite one when
        // the numbers have gaps.
        for (int n = 0; n < 1000 && path.empty(); ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "shot%03d.bmp", n);
            // Copied at once, because the next Resource_MakePath call replaces the text it
            // returned.
            std::string candidate = Resource_MakePath(name);
            if (!FileExists(candidate))
                path = candidate;
        }
        // All of shot000.bmp to shot999.bmp exist, so no picture is taken and no error is posted.
        if (path.empty())
            return;
    } else {
        path = filename;
    }
    if (!HasDevice())
        return;
    int w = screenWidth_, h = screenHeight_;
    // The cast makes the product size_t arithmetic rather than int.
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    if (!ReadFrame(0, 0, w, h, argb.data()))
        return;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Alpha is dropped and the bytes go out as red, green, blue: 0xFF102030 becomes 0x10,
        // 0x20, 0x30.
        rgb[i * 3 + 0] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
    }
    if (!stbi_write_bmp(path.c_str(), w, h, 3, rgb.data()))
        PostError("Can't write snapshot");
}

bool HGE_Impl::System_Initiate()
{
    System_Log("HGE Started..\n");
    // %X prints 0x80 as 80, so the line reads 1.80.
    System_Log("HGE version: %X.%X", 1, 0x80);
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions.
    System_Log("Date: %02d.%02d.%d, %02d:%02d:%02d\n", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour,
               tm.tm_min, tm.tm_sec);
    System_Log("Application: %s", title_.c_str());
    struct utsname os {};
    if (uname(&os) == 0)
        System_Log("OS: %s %s %s", os.sysname, os.release, os.machine);
    struct sysinfo mem {};
    if (sysinfo(&mem) == 0)
        System_Log("Memory: %ldK total, %ldK free\n", static_cast<long>(mem.totalram / 1024 * mem.mem_unit),
                   static_cast<long>(mem.freeram / 1024 * mem.mem_unit));

    // The window must exist before the device, which is created for it. A failure here has no
    // window to undo, unlike a Gfx_Init failure, which goes through System_Shutdown.
    if (!Window_Create(title_.c_str()))
        return false;
    Window_Show();
    Random_Seed(0);
    Power_Update();
    Input_Init();
    if (!Gfx_Init()) {
        System_Shutdown();
        return false;
    }
    // The sound library is not part of this build; its failure leaves the game silent.
    SoundInit();
    System_Log("Init done.\n");
    Timer_Reset();
    return true;
}

bool HGE_Impl::Window_Create(const char* caption)
{
    // An existing window is kept, and the new caption is ignored.
    if (hwnd_)
        return true;
    if (hwndParent_)
        windowed_ = true;  // child mode forces windowed mode
    std::string error;
    if (!display_->CreateWindow(caption ? caption : "", screenWidth_, screenHeight_, !windowed_, zBuffer_,
                                &error)) {
        // The caller sees this general text; the display's own reason goes only to the internal
        // log.
        PostError("Can't create window");
        if (!error.empty()) {
            PH_LOG(3) << "Window creation failed: " << error;
        }
        return false;
    }
    hwnd_ = display_->WindowHandle();
    return true;
}

void HGE_Impl::Window_Show()
{
    if (!hwnd_)
        return;
    display_->ShowWindow();
}

// Takes a snapshot of the power state: HGE_POWERSTATUS answers with this stored value until the
// next call.
void HGE_Impl::Power_Update() { powerStatus_ = display_->PowerStatus(); }

// Also serves as the clean-up for a half-finished System_Initiate. The device is released before
// the window it draws into. The object, its settings and its attached packs remain until Release.
void HGE_Impl::System_Shutdown()
{
    System_Log("\nFinishing..");
    ServicesShutdown();
    ClearQueue();
    SoundDone();
    GfxDone();
    if (hwnd_) {
        display_->DestroyWindow();
        hwnd_ = nullptr;
    }
    active_ = false;
    System_Log("The End.");
}

// ---- States.

void HGE_Impl::System_SetStateBool(hgeBoolState state, bool value)
{
    switch (state) {
    case HGE_WINDOWED:
        if (vertArray_ || hwndParent_)
            break;
        // Before the device exists the value is only recorded, for Window_Create to read; an
        // unchanged value needs no switch.
        if (!deviceCreated_ || windowed_ == value) {
            windowed_ = value;
            break;
        }
        // Both formats must be known before a live switch; otherwise the mode stays as it was.
        if (windowedFormat_ == 0 || fullscreenFormat_ == 0)
            break;
        // Stored first, because the depth lookup and the full-screen call below both read it.
        windowed_ = value;
        screenBPP_ = FormatBpp(windowed_ ? windowedFormat_ : fullscreenFormat_);
        display_->SetFullscreen(!windowed_);
        GfxRestore();
        break;
    case HGE_ZBUFFER:
        // Window_Create passes this choice to the display, so it is fixed once the device exists.
        if (!deviceCreated_)
            zBuffer_ = value;
        break;
    case HGE_TEXTUREFILTER:
        textureFilter_ = value;
        if (deviceCreated_) {
            // Primitives already queued are drawn before the sampler changes, or they would be
            // drawn with the new filter.
            RenderBatch(false);
            backend_->SetSampler0(textureFilter_, textureClamp_);
        }
        break;
    case HGE_USESOUND:
        // Acts only on a real change. The flag is stored before SoundInit, which returns early
        // while it is false.
        if (useSound_ != value) {
            useSound_ = value;
            if (useSound_ && hwnd_)
                SoundInit();
            if (!useSound_ && hwnd_)
                SoundDone();
        }
        break;
    case HGE_DONTSUSPEND:
        dontSuspend_ = value;
        break;
    case HGE_HIDEMOUSE:
        hideMouse_ = value;
        break;
    case HGE_TEXTURECLAMP:
        if (textureClamp_ != value) {
            textureClamp_ = value;
            if (deviceCreated_) {
                RenderBatch(false);
                backend_->SetSampler0(textureFilter_, textureClamp_);
            }
        }
        break;
    case HGE_FRAMESMOOTHING:
        frameSmoothing_ = value;
        // Drops any delay already worked out, so it does not linger after smoothing is switched
        // off.
        if (!value)
            extraDelay_ = 0;
        break;
    default:
        break;
    }
}

void HGE_Impl::System_SetStateFunc(hgeFuncState state, hgeCallback value)
{
    switch (state) {
    case HGE_FRAMEFUNC: procFrameFunc_ = value; break;
    case HGE_RENDERFUNC: procRenderFunc_ = value; break;
    case HGE_FOCUSLOSTFUNC: procFocusLostFunc_ = value; break;
    case HGE_FOCUSGAINFUNC: procFocusGainFunc_ = value; break;
    case HGE_GFXRESTOREFUNC: procGfxRestoreFunc_ = value; break;
    case HGE_EXITFUNC: procExitFunc_ = value; break;
    case HGE_WINDOWCHANGEDFUNC: procWindowChangedFunc_ = value; break;
    case HGE_WINDOWCHANGEQUERYFUNC: procWindowChangeQueryFunc_ = value; break;
    default: break;
    }
}

void HGE_Impl::System_SetStateHwnd(hgeHwndState state, HWND value)
{
    // Accepted only before the window exists, since Window_Create reads the parent to force
    // windowed mode. HGE_HWND cannot be set.
    if (state == HGE_HWNDPARENT && !hwnd_)
        hwndParent_ = value;
}

void HGE_Impl::System_SetStateInt(hgeIntState state, int value)
{
    switch (state) {
    case HGE_SCREENWIDTH:
        // The size is fixed once the device exists; later values are ignored without an error.
        if (!deviceCreated_)
            screenWidth_ = value;
        break;
    case HGE_SCREENHEIGHT:
        if (!deviceCreated_)
            screenHeight_ = value;
        break;
    case HGE_SCREENBPP:
        if (!deviceCreated_)
            screenBPP_ = value;
        break;
    case HGE_SAMPLERATE:
        sampleRate_ = value;  // the sound library is never loaded
        break;
    case HGE_FXVOLUME:
        fxVolume_ = value;
        break;
    case HGE_MUSVOLUME:
        musVolume_ = value;
        break;
    case HGE_STREAMVOLUME:
        streamVolume_ = value;
        break;
    case HGE_FPS:
        if (vertArray_)
            break;
        // A negative rate and a non-negative one use different swap settings, so the device is
        // restored only when the sign changes: from 60 to 30 it is left alone, from 60 to a
        // negative value it is not.
        if (deviceCreated_ && ((hgeFPS_ < 0) != (value < 0))) {
            // Stored before GfxRestore so that the restore already sees the new rate.
            hgeFPS_ = value;
            display_->SetSwapInterval(value == HGEFPS_VSYNC ? 1 : 0);
            GfxRestore();
        }
        hgeFPS_ = value;
        // Whole milliseconds, rounded down: 60 gives 16 and 30 gives 33. Zero and negative rates
        // give 0, meaning no fixed step, and so do rates above 1000.
        nFixedDelta_ = value > 0 ? static_cast<uint32_t>(1000 / value) : 0;
        break;
    default:
        break;
    }
}

void HGE_Impl::System_SetStateString(hgeStringState state, const char* value)
{
    switch (state) {
    case HGE_ICON:
        // Only the pointer is kept, so a caller's text must stay alive as long as the state is in
        // use.
        icon_ = value;
        break;
    case HGE_TITLE:
        // Cut to 255 bytes; null gives an empty title.
        title_ = value ? std::string(value).substr(0, 255) : std::string();
        if (hwnd_)
            display_->SetTitle(title_);
        break;
    case HGE_INIFILE:
        // The path is resolved now, so a later change of HGE_APPPATH does not move the ini file.
        // The same holds for the log file below.
        iniFile_ = value ? Resource_MakePath(value) : "";
        break;
    case HGE_LOGFILE:
        logFile_ = value ? Resource_MakePath(value) : "";
        if (!logFile_.empty()) {
            // Opening for writing empties an old log and tests that the file can be written. On
            // failure the name is cleared, which turns logging off and makes the getter return
            // null.
            FILE* f = std::fopen(logFile_.c_str(), "w");
            if (f)
                std::fclose(f);
            else
                logFile_.clear();
        }
        break;
    case HGE_APPPATH:
        if (value)
            appPath_ = value;
        break;
    default:
        break;
    }
}

bool HGE_Impl::System_GetStateBool(hgeBoolState state)
{
    switch (state) {
    case HGE_WINDOWED: return windowed_;
    case HGE_ZBUFFER: return zBuffer_;
    case HGE_TEXTUREFILTER: return textureFilter_;
    case HGE_USESOUND: return useSound_;
    case HGE_DONTSUSPEND: return dontSuspend_;
    case HGE_HIDEMOUSE: return hideMouse_;
    case HGE_TEXTURECLAMP: return textureClamp_;
    default: return false;  // HGE_SHOWSPLASH, HGE_FRAMESMOOTHING and other kinds
    }
}

hgeCallback HGE_Impl::System_GetStateFunc(hgeFuncState state)
{
    switch (state) {
    case HGE_FRAMEFUNC: return procFrameFunc_;
    case HGE_RENDERFUNC: return procRenderFunc_;
    case HGE_FOCUSLOSTFUNC: return procFocusLostFunc_;
    case HGE_FOCUSGAINFUNC: return procFocusGainFunc_;
    case HGE_EXITFUNC: return procExitFunc_;
    // The gfx-restore, window-changed and change-query callbacks can be set but are not reported:
    // asking for them gives null.
    default: return nullptr;
    }
}

HWND HGE_Impl::System_GetStateHwnd(hgeHwndState state)
{
    switch (state) {
    case HGE_HWND: return hwnd_;
    case HGE_HWNDPARENT: return hwndParent_;
    default: return nullptr;
    }
}

int HGE_Impl::System_GetStateInt(hgeIntState state)
{
    switch (state) {
    case HGE_SCREENWIDTH: return screenWidth_;
    case HGE_SCREENHEIGHT: return screenHeight_;
    case HGE_SCREENBPP: return screenBPP_;
    case HGE_SAMPLERATE: return sampleRate_;
    case HGE_FXVOLUME: return fxVolume_;
    case HGE_MUSVOLUME: return musVolume_;
    case HGE_STREAMVOLUME: return streamVolume_;
    case HGE_FPS: return hgeFPS_;
    case HGE_POWERSTATUS: return powerStatus_;
    // An unknown state gives 0, which is also a valid answer for states such as HGE_FPS.
    default: return 0;
    }
}

// The texts belong to this object, so a caller should copy one before changing that state. Unset
// paths give null, while an empty title gives an empty string.
const char* HGE_Impl::System_GetStateString(hgeStringState state)
{
    switch (state) {
    case HGE_ICON: return icon_;
    case HGE_TITLE: return title_.c_str();
    case HGE_INIFILE: return iniFile_.empty() ? nullptr : iniFile_.c_str();
    case HGE_LOGFILE: return logFile_.empty() ? nullptr : logFile_.c_str();
    case HGE_APPPATH: return appPath_.empty() ? nullptr : appPath_.c_str();
    default: return nullptr;
    }
}

bool HGE_Impl::DebugReadScreen(int x, int y, int w, int h, std::vector<uint32_t>& argb)
{
    // Rejected before argb is touched, so the caller's vector keeps its contents in this case.
    if (!HasDevice() || w <= 0 || h <= 0)
        return false;
    // Sized to w * h and zeroed before the read, whatever it held; if ReadFrame then fails, the
    // old contents are already gone.
    argb.assign(static_cast<size_t>(w) * h, 0);
    return ReadFrame(x, y, w, h, argb.data());
}
