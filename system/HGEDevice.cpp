// The drawing device: creation, fixed state, reset, the scene bracket and render targets.
#include "system/HGE_Impl.h"

#include "system/DisplayModes.h"
#include "system/TextureService.h"

#include "foundation/Log.h"

#include <algorithm>

// Stricter than deviceCreated_ alone: the backend must also report a nonzero generation.
// Gfx_Init() and GfxDone() test only the flag, so teardown still runs when the generation is zero.
bool HGE_Impl::HasDevice() const { return deviceCreated_ && backend_ && backend_->Generation() != 0; }

// Checks the window and desktop, settles size and format, starts the backend and then sets the
// initial state. A second call on a created device returns true and changes nothing.
bool HGE_Impl::Gfx_Init()
{
    if (deviceCreated_)
        return true;
    if (!hwnd_) {
        PostError("Can't create D3D device");
        return false;
    }

    // The desktop format is 32-bit colour; a desktop that cannot be read is fatal
    // only in windowed mode.
    int desktopW = 0, desktopH = 0;
    windowedFormat_ = HGEFMT_X8R8G8B8;
    if (!display_->DesktopSize(&desktopW, &desktopH)) {
        PostError("Can't determine desktop video mode");
        if (windowed_)
            return false;
        windowedFormat_ = HGEFMT_UNKNOWN;
    }

    // Full screen is a desktop-size window showing the scaled frame, so every size is
    // available; the choice still runs and refuses what it always refused.
    std::vector<DisplayModeEntry> modes{{screenWidth_, screenHeight_, HGEFMT_X8R8G8B8}};
    // The list holds just the wished size in a 32-bit format, so the size always matches and stays
    // as it was. A wish for 16 bits per pixel refuses that format and yields HGEFMT_UNKNOWN, which
    // stops creation only in full screen.
    ModeChoice choice = ChooseFullScreenMode(modes, screenWidth_, screenHeight_, screenBPP_);
    screenWidth_ = choice.width;
    screenHeight_ = choice.height;
    fullscreenFormat_ = choice.format;
    if (choice.format == HGEFMT_UNKNOWN) {
        PostError("Can't find appropriate full screen video mode");
        if (!windowed_)
            return false;
    }
    // The depth now follows the format in use, not the wish: a windowed request for 16 becomes 32
    // when the desktop could be read.
    screenBPP_ = FormatBpp(windowed_ ? windowedFormat_ : fullscreenFormat_);

    display_->SetBackBufferSize(screenWidth_, screenHeight_);
    std::string error;
    if (!backend_->Init(screenWidth_, screenHeight_, zBuffer_, &error)) {
        PostError("Can't create D3D device");
        if (!error.empty()) {
            PH_LOG(3) << "Device creation failed: " << error;
        }
        return false;
    }
    display_->SetSwapInterval(hgeFPS_ == HGEFPS_VSYNC ? 1 : 0);
    display_->SetFullscreen(!windowed_);
    System_Log("Mode: %d x %d x %s\n", screenWidth_, screenHeight_, FormatName(fullscreenFormat_));

    deviceCreated_ = true;
    TextureService::Instance().Attach(backend_.get());
    vertArray_ = nullptr;
    curTarget_ = nullptr;
    SetupDeviceState();
    backend_->Clear(0, zBuffer_);
    return true;
}

void HGE_Impl::SetProjection(int w, int h)
{
    proj_ = hgeMatrix::PixelOrtho(0, 0, static_cast<float>(w), static_cast<float>(h));
    backend_->SetProjection(proj_.m);
}

void HGE_Impl::TellWindowSize()
{
    int dw = 0, dh = 0;
    display_->DrawableSize(&dw, &dh);
    backend_->SetWindowSize(dw, dh);
}

// Brings the device and the cached state to a known start; both creation and restore end up here.
// Queued primitives are dropped, not drawn.
void HGE_Impl::SetupDeviceState()
{
    keptFrameValid_ = false;
    TellWindowSize();
    // Render targets come back empty, as after a lost device.
    backend_->BindTarget(0);
    curTarget_ = nullptr;
    backend_->SetViewport(0, 0, screenWidth_, screenHeight_);
    backend_->SetDepthTest(zBuffer_);
    backend_->SetSampler0(textureFilter_, textureClamp_);
    view_ = hgeMatrix::Identity();
    backend_->SetView(view_.m);
    SetProjection(screenWidth_, screenHeight_);

    nPrim_ = 0;
    curPrimType_ = HGEPRIM_QUADS;
    // No ordinary blend word equals -1, so the cached mode cannot be mistaken for one already in
    // force.
    curBlendMode_ = -1;
    curTexture_ = 0;
    curTexture2_ = 0;
    boundValid_ = false;
    forceSrc_ = forceDst_ = forceZWrite_ = forceColourAdd_ = kStateUnknown;
}

// The callback runs last, when the screen and fixed state are ready for it, and its result becomes
// the result of the restore. It is not called if resizing fails.
bool HGE_Impl::GfxRestore()
{
    if (!HasDevice())
        return false;
    if (!backend_->ResizeScreen(screenWidth_, screenHeight_, zBuffer_))
        return false;
    SetupDeviceState();
    if (procGfxRestoreFunc_)
        return procGfxRestoreFunc_();
    return true;
}

// Releases textures and targets while the backend is still running, then shuts it down and
// detaches the texture service.
void HGE_Impl::GfxDone()
{
    if (!deviceCreated_)
        return;
    vertArray_ = nullptr;
    nPrim_ = 0;
    // The loop relies on Texture_Free() removing the handle from textures_; otherwise it would not
    // end.
    while (!textures_.empty())
        Texture_Free(reinterpret_cast<HTEXTURE>(textures_.back()));
    for (RenderTarget* t : targets_) {
        backend_->DeleteTarget(t->fbo);
        TextureService::Instance().Free(t->tex);
        delete t;
    }
    targets_.clear();
    curTarget_ = nullptr;
    backend_->Shutdown();
    TextureService::Instance().Attach(nullptr);
    deviceCreated_ = false;
}

// A handle is the address of its record. It is compared with the live targets before any use, so
// an unknown one gives null instead of being dereferenced.
HGE_Impl::RenderTarget* HGE_Impl::FindTarget(HTARGET target)
{
    for (RenderTarget* t : targets_)
        if (reinterpret_cast<HTARGET>(t) == target)
            return t;
    return nullptr;
}

// Opens a scene on a target, or on the screen for handle 0. A non-null vertArray_ marks an open
// scene, so scenes cannot nest.
bool HGE_Impl::Gfx_BeginScene(HTARGET targ)
{
    if (!HasDevice())
        return false;
    if (vertArray_) {
        PostError("Gfx_BeginScene: Scene is already being rendered");
        return false;
    }
    RenderTarget* target = targ ? FindTarget(targ) : nullptr;
    if (targ && !target) {
        PostError("Gfx_BeginScene: Can't set render target");
        return false;
    }
    // The window may have changed size since the last frame: the device chooses
    // between drawing into it and drawing a frame to scale.
    if (!target)
        TellWindowSize();
    // Depth test, viewport and projection depend on the target and are set only when it changes.
    // The view returns to identity here too, so successive scenes on one target keep the view in
    // force.
    if (target != curTarget_) {
        if (target) {
            backend_->BindTarget(target->fbo);
            backend_->SetDepthTest(target->depth);
            backend_->SetViewport(0, 0, target->width, target->height);
            SetProjection(target->width, target->height);
        } else {
            backend_->BindTarget(0);
            backend_->SetDepthTest(zBuffer_);
            backend_->SetViewport(0, 0, screenWidth_, screenHeight_);
            SetProjection(screenWidth_, screenHeight_);
        }
        view_ = hgeMatrix::Identity();
        backend_->SetView(view_.m);
        curTarget_ = target;
    }
    vertArray_ = vertices_.get();
    nPrim_ = 0;
    return true;
}

void HGE_Impl::Gfx_EndScene()
{
    if (!vertArray_)
        return;
    // True marks the closing flush; flushes in the middle of a scene pass false.
    RenderBatch(true);
    if (!curTarget_) {
        // Must come before the swap, after which the window's back buffer no longer has defined
        // contents.
        KeepFrame();
        int dw = 0, dh = 0;
        display_->DrawableSize(&dw, &dh);
        backend_->Present(dw, dh);
        display_->SwapBuffers();
    }
}

void HGE_Impl::KeepFrame()
{
    // A screen framebuffer keeps its frame by itself.
    keptFrameValid_ = false;
    // A copy is needed only when frames are drawn straight into the window and keeping was
    // switched on.
    if (!keepFrames_ || !backend_->DrawsToWindow())
        return;
    keptFrame_.resize(static_cast<size_t>(screenWidth_) * screenHeight_);
    keptFrameValid_ = backend_->ReadScreen(0, 0, screenWidth_, screenHeight_, keptFrame_.data());
}

// Flushes first so that queued primitives show up in the result. Within a screen scene the pixels
// come from the device; otherwise a valid kept copy is preferred, even while a render target is
// being drawn.
bool HGE_Impl::ReadFrame(int x, int y, int w, int h, uint32_t* argb)
{
    RenderBatch(false);
    bool inScreenFrame = vertArray_ && !curTarget_;
    if (inScreenFrame || !keptFrameValid_)
        return backend_->ReadScreen(x, y, w, h, argb);
    // The rectangle must lie wholly inside the frame; it is not clipped. In an 800-wide frame, x =
    // 10 and y = 2 start the copy at index 2 * 800 + 10 = 1610.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > screenWidth_ || y + h > screenHeight_)
        return false;
    for (int row = 0; row < h; ++row)
        std::copy_n(keptFrame_.data() + static_cast<size_t>(y + row) * screenWidth_ + x, w,
                    argb + static_cast<size_t>(row) * w);
    return true;
}

void HGE_Impl::DebugKeepFrames(bool on)
{
    keepFrames_ = on;
    if (!on) {
        keptFrameValid_ = false;
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity.
        std::vector<uint32_t>().swap(keptFrame_);
    }
}

HTARGET HGE_Impl::Target_Create(int width, int height, bool zbuffer)
{
    if (!HasDevice() || width <= 0 || height <= 0)
        return 0;
    gfx::TexId colour = 0;
    gfx::TargetId fbo = backend_->CreateTarget(width, height, zbuffer, &colour);
    if (!fbo) {
        // A nonzero colour texture without a target is taken to mean that the depth buffer was the
        // part that failed.
        PostError(colour ? "Can't create render target depth buffer" : "Can't create render target texture");
        return 0;
    }
    RenderTarget* t = new RenderTarget;
    t->width = width;
    t->height = height;
    t->fbo = fbo;
    t->depth = zbuffer;
    t->tex = TextureService::Instance().WrapDeviceTexture(colour, width, height);
    targets_.insert(targets_.begin(), t);
    return reinterpret_cast<HTARGET>(t);
}

void HGE_Impl::Target_Free(HTARGET target)
{
    RenderTarget* t = FindTarget(target);
    if (!t)
        return;
    // Queued primitives that sample this texture have to be drawn before it is deleted.
    if (vertArray_ && (curTexture_ == reinterpret_cast<HTEXTURE>(t->tex) ||
                       curTexture2_ == reinterpret_cast<HTEXTURE>(t->tex)))
        RenderBatch(false);
    if (curTexture_ == reinterpret_cast<HTEXTURE>(t->tex))
        curTexture_ = 0;
    if (curTexture2_ == reinterpret_cast<HTEXTURE>(t->tex))
        curTexture2_ = 0;
    // Makes the remembered bindings invalid, as one of them may name the texture about to go.
    boundValid_ = false;
    // The screen is bound again before the framebuffer in use is deleted.
    if (curTarget_ == t) {
        curTarget_ = nullptr;
        backend_->BindTarget(0);
        backend_->SetDepthTest(zBuffer_);
        backend_->SetViewport(0, 0, screenWidth_, screenHeight_);
        SetProjection(screenWidth_, screenHeight_);
    }
    backend_->DeleteTarget(t->fbo);
    TextureService::Instance().Free(t->tex);
    targets_.erase(std::find(targets_.begin(), targets_.end(), t));
    delete t;
}

HTEXTURE HGE_Impl::Target_GetTexture(HTARGET target)
{
    // The texture belongs to the target and is freed with it, so the handle must not be used after
    // Target_Free(). An unknown target gives 0.
    RenderTarget* t = FindTarget(target);
    return t ? reinterpret_cast<HTEXTURE>(t->tex) : 0;
}
