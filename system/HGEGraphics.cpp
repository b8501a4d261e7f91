// Quad batching, blend words, clipping, the view transform and the texture operations.
#include "system/HGE_Impl.h"

#include "foundation/Log.h"
#include "system/TextureService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// A texture handle is the GfxTexture address itself, so this cast does no lookup and cannot detect
// a handle whose texture has been freed.
GfxTexture* Tex(HTEXTURE h) { return reinterpret_cast<GfxTexture*>(h); }

// Lowest set factor bit of a 10-bit field, as a factor number; `none` when no bit is set.
int DecodeFactor(int bits, int none)
{
    bits &= 0x3FF;
    if (!bits)
        return none;
    // The loop ends because at least one bit is set. For example, 0x20 is shifted five times and
    // gives 6, while 0x1 gives 1 at once.
    int n = 1;
    while (!(bits & 1)) {
        bits >>= 1;
        ++n;
    }
    return n;
}

// The primitive type value doubles as its vertex count (2 for lines, 3 for triples, 4 for quads),
// so this gives how many whole primitives fit the array.
int MaxPrims(int type) { return gfx::kMaxVertices / type; }

// A ratio that came out of a zero or unreadable size scales nothing.
float SafeRatio(float num, float den)
{
    float r = num / den;
    return (std::isfinite(r) && r != 0.0f) ? r : 1.0f;
}

}  // namespace

// Turns the current handles into backend texture numbers and rebinds only the stages that changed.
// While boundValid_ is false the remembered numbers count for nothing and both stages are bound.
void HGE_Impl::BindCurrentTextures()
{
    TextureService& service = TextureService::Instance();
    uint32_t t0 = curTexture_ ? service.Prepare(Tex(curTexture_)) : 0;
    // The second stage only counts over a first one.
    uint32_t t1 = (t0 && curTexture2_) ? service.Prepare(Tex(curTexture2_)) : 0;
    if (!boundValid_ || t0 != boundTex0_) {
        backend_->BindTexture(0, t0);
        boundTex0_ = t0;
    }
    if (!boundValid_ || t1 != boundTex1_) {
        backend_->BindTexture(1, t1);
        boundTex1_ = t1;
    }
    boundValid_ = true;
}

// Draws whatever is queued and empties the batch. Texture and primitive type are read only here,
// so callers must flush before changing them. A null vertArray_ means no scene is open, and then
// nothing happens.
void HGE_Impl::RenderBatch(bool endScene)
{
    if (!vertArray_)
        return;
    if (nPrim_) {
        BindCurrentTextures();
        gfx::Prim prim = curPrimType_ == HGEPRIM_LINES ? gfx::Prim::Lines
                         : curPrimType_ == HGEPRIM_TRIPLES ? gfx::Prim::Triangles
                                                           : gfx::Prim::Quads;
        // runColours_ is the AND of the queued vertex colours, so it stays 0xFFFFFFFF only if each
        // of them is opaque white. A single 0x80FFFFFF vertex is enough to clear the flag.
        backend_->SetWhiteVertices(runColours_ == 0xFFFFFFFF);
        auto start = std::chrono::steady_clock::now();
        backend_->Draw(prim, vertArray_, nPrim_);
        deviceNs_ += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count());
        ++drawCalls_;
        nPrim_ = 0;
    }
    // All ones is the neutral start for the AND. It is restored even when nothing was drawn,
    // because Gfx_StartBatch leaves 0 here.
    runColours_ = 0xFFFFFFFF;
    if (endScene)
        vertArray_ = nullptr;
}

// Sends the backend only the states that differ from those in force. It does not flush, so callers
// draw the queued primitives first or they would get the new blend. An explicit word sets just the
// two factors and leaves depth writing and colour adding as they were.
void HGE_Impl::SetBlendMode(int blend)
{
    if (blend & BLEND_EXPLICIT) {
        // The source field is bits 4 to 13 and the destination field is bits 14 to 23. With bits 4
        // and 19 set, the source factor is 1 and the destination factor is 6.
        int src = DecodeFactor(blend >> 4, HGEBLEND_SRCALPHA);
        int dst = DecodeFactor(blend >> 14, HGEBLEND_INVSRCALPHA);
        if (src != forceSrc_ || dst != forceDst_)
            backend_->SetBlendFactors(src, dst);
        forceSrc_ = src;
        forceDst_ = dst;
    } else {
        // Compared with what is in force, not with the previous word: an explicit word
        // before this one may have left other factors behind.
        int dst = (blend & BLEND_ALPHABLEND) ? HGEBLEND_INVSRCALPHA : HGEBLEND_ONE;
        if (forceSrc_ != HGEBLEND_SRCALPHA || forceDst_ != dst)
            backend_->SetBlendFactors(HGEBLEND_SRCALPHA, dst);
        forceSrc_ = HGEBLEND_SRCALPHA;
        forceDst_ = dst;
        int z = (blend & BLEND_ZWRITE) ? 1 : 0;
        if (forceZWrite_ != z)
            backend_->SetDepthWrite(z != 0);
        forceZWrite_ = z;
        int add = (blend & BLEND_COLORADD) ? 1 : 0;
        if (forceColourAdd_ != add)
            backend_->SetColourAdd(add != 0);
        forceColourAdd_ = add;
    }
    curBlendMode_ = blend;
}

void HGE_Impl::Gfx_Clear(uint32_t color)
{
    if (!HasDevice())
        return;
    // Primitives queued before the clear must reach the target first, or they would appear on top
    // of the cleared picture.
    RenderBatch(false);
    bool depth = curTarget_ ? curTarget_->depth : zBuffer_;
    backend_->Clear(color, depth);
}

void HGE_Impl::Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color, float z)
{
    if (!vertArray_)
        return;
    if (curPrimType_ != HGEPRIM_LINES || nPrim_ >= MaxPrims(HGEPRIM_LINES) || curTexture_ || curTexture2_ ||
        curBlendMode_ != BLEND_DEFAULT) {
        // The flush comes before the assignments because it draws with the old type and textures.
        // Afterwards nPrim_ is 0, so the new line starts at the front of the array.
        RenderBatch(false);
        curPrimType_ = HGEPRIM_LINES;
        if (curBlendMode_ != BLEND_DEFAULT)
            SetBlendMode(BLEND_DEFAULT);
        curTexture_ = 0;
        curTexture2_ = 0;
    }
    hgeVertex* v = vertArray_ + nPrim_ * 2;
    v[0] = hgeVertex{x1, y1, z, color, 0, 0, 0, 0};
    v[1] = hgeVertex{x2, y2, z, color, 0, 0, 0, 0};
    runColours_ &= color;
    ++nPrim_;
}

void HGE_Impl::Gfx_RenderTriple(const hgeTriple* triple)
{
    if (!vertArray_ || !triple)
        return;
    if (curPrimType_ != HGEPRIM_TRIPLES || nPrim_ >= MaxPrims(HGEPRIM_TRIPLES) || curTexture_ != triple->tex ||
        curBlendMode_ != triple->blend) {
        RenderBatch(false);
        curPrimType_ = HGEPRIM_TRIPLES;
        if (curBlendMode_ != triple->blend)
            SetBlendMode(triple->blend);
        curTexture_ = triple->tex;
        curTexture2_ = 0;
    }
    std::memcpy(vertArray_ + nPrim_ * 3, triple->v, sizeof(hgeVertex) * 3);
    // Each vertex colour is folded in, since one that is not white rules out the white-vertex
    // setting for the whole batch.
    runColours_ &= triple->v[0].col & triple->v[1].col & triple->v[2].col;
    ++nPrim_;
}

void HGE_Impl::Gfx_RenderVideoQuad(const hgeQuad* quad, void*) { Gfx_RenderQuad(quad); }

// A quad that cannot join the run of quads being gathered (another kind of
// primitive, texture or blend, or a full batch) draws the run first.
inline void HGE_Impl::joinQuadRun(const hgeQuad& quad)
{
    // On return there is room for one more quad and the batch state matches it. The caller still
    // has to write the four vertices at nPrim_ * 4 and increment nPrim_.
    if (curPrimType_ != HGEPRIM_QUADS || nPrim_ >= gfx::kMaxQuads || curTexture_ != quad.tex ||
        curTexture2_ != quad.tex2 || curBlendMode_ != quad.blend) {
        RenderBatch(false);
        curPrimType_ = HGEPRIM_QUADS;
        if (curBlendMode_ != quad.blend)
            SetBlendMode(quad.blend);
        curTexture_ = quad.tex;
        curTexture2_ = quad.tex2;
    }
}

void HGE_Impl::Gfx_RenderQuad(const hgeQuad* quad)
{
    if (!vertArray_ || !quad)
        return;
    joinQuadRun(*quad);
    hgeVertex* v = vertArray_ + nPrim_ * 4;
    std::memcpy(v, quad->v, sizeof(hgeVertex) * 4);
    runColours_ &= quad->v[0].col & quad->v[1].col & quad->v[2].col & quad->v[3].col;
    if (quad->tex2) {
        // The second texture's matrix belongs to this quad alone, so it is applied to
        // its coordinates here instead of once for the whole run.
        const hgeVertex* q = quad->v;
        float w1 = static_cast<float>(Texture_GetWidth(quad->tex)), h1 = static_cast<float>(Texture_GetHeight(quad->tex));
        float w2 = static_cast<float>(Texture_GetWidth(quad->tex2)), h2 = static_cast<float>(Texture_GetHeight(quad->tex2));
        // The inner ratio compares the pixels covered in each texture. If the first spans 0 to 0.5
        // of 256 pixels (128) and the second 0 to 1 of 64 (64), it is 2, and a scaleU of 1 keeps
        // it at 2. A scaleU of 0 makes the whole factor 1.
        float sx = SafeRatio(SafeRatio(w1 * (q[1].tx - q[0].tx), w2 * (q[1].tx2 - q[0].tx2)), quad->scaleU);
        // The vertical span is taken from corner 1 to corner 2, the horizontal one from corner 0
        // to corner 1, so the quad's corners must run in that order around it.
        float sy = SafeRatio(SafeRatio(h1 * (q[2].ty - q[1].ty), h2 * (q[2].ty2 - q[1].ty2)), quad->scaleV);
        for (int i = 0; i < 4; ++i) {
            // Reads from the caller's quad and writes only to the batch, so drawing the same quad
            // again does not scale its coordinates twice.
            v[i].tx2 = q[i].tx2 * sx - quad->offsetU;
            v[i].ty2 = q[i].ty2 * sy - quad->offsetV;
        }
    }
    ++nPrim_;
}

// Takes depth and texture coordinates from the quad, but positions from xy, which must hold eight
// floats as x, y pairs in corner order. The one colour replaces the quad's four.
void HGE_Impl::Gfx_RenderQuadAt(const hgeQuad* quad, const float* xy, uint32_t colour)
{
    if (!vertArray_ || !quad)
        return;
    if (quad->tex2) {
        HGE::Gfx_RenderQuadAt(quad, xy, colour);  // its second texture's coordinates are worked out per quad
        return;
    }
    joinQuadRun(*quad);
    hgeVertex* v = vertArray_ + nPrim_ * 4;
    const hgeVertex* s = quad->v;
    // Written out: a loop of four is not unrolled at this optimisation level.
    v[0] = {xy[0], xy[1], s[0].z, colour, s[0].tx, s[0].ty, s[0].tx2, s[0].ty2};
    v[1] = {xy[2], xy[3], s[1].z, colour, s[1].tx, s[1].ty, s[1].tx2, s[1].ty2};
    v[2] = {xy[4], xy[5], s[2].z, colour, s[2].tx, s[2].ty, s[2].tx2, s[2].ty2};
    v[3] = {xy[6], xy[7], s[3].z, colour, s[3].tx, s[3].ty, s[3].tx2, s[3].ty2};
    runColours_ &= colour;
    ++nPrim_;
}

// Lends the vertex array to the caller, who fills it and then reports the count through
// Gfx_FinishBatch. Until then nPrim_ is 0, so another render call in between would write over the
// same vertices. On failure it returns null and *max_prim is 0.
hgeVertex* HGE_Impl::Gfx_StartBatch(int prim_type, HTEXTURE tex, HTEXTURE tex2, int blend, int* max_prim)
{
    if (max_prim)
        *max_prim = 0;
    if (!vertArray_)
        return nullptr;
    if (prim_type != HGEPRIM_LINES && prim_type != HGEPRIM_TRIPLES && prim_type != HGEPRIM_QUADS)
        return nullptr;
    RenderBatch(false);
    curPrimType_ = prim_type;
    if (curBlendMode_ != blend)
        SetBlendMode(blend);
    curTexture_ = tex;
    curTexture2_ = tex2;
    runColours_ = 0;  // the caller writes the colours: nothing is known of them
    if (max_prim)
        *max_prim = MaxPrims(prim_type);
    return vertArray_;
}

// Only records the count; the primitives are drawn by the next flush. A negative count becomes 0.
void HGE_Impl::Gfx_FinishBatch(int nprim)
{
    if (!vertArray_)
        return;
    // A count beyond the array would draw memory nobody wrote.
    nPrim_ = std::max(0, std::min(nprim, MaxPrims(curPrimType_)));
}

void HGE_Impl::Gfx_SetClipping(int x, int y, int w, int h)
{
    if (!HasDevice())
        return;
    int scrW = curTarget_ ? curTarget_->width : screenWidth_;
    int scrH = curTarget_ ? curTarget_->height : screenHeight_;
    // A zero width asks for the whole current target, and the other three arguments are then
    // ignored.
    if (!w) {
        x = y = 0;
        w = scrW;
        h = scrH;
    } else {
        if (x < 0) {
            // The part cut off at the left comes out of the width: x = -10 with w = 50 becomes x =
            // 0 with w = 40.
            w += x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (x + w > scrW)
            w = scrW - x;
        if (y + h > scrH)
            h = scrH - y;
        // A rectangle wholly outside ends up negative: on an 800-wide target, x = 900 with w = 50
        // gives -100, which becomes an empty width.
        if (w < 0) w = 0;
        if (h < 0) h = 0;
    }
    // Queued primitives belong to the old clipping, so they are drawn before the viewport and the
    // projection change. Both are then built from the same rectangle to stay in step.
    RenderBatch(false);
    backend_->SetViewport(x, y, w, h);
    proj_ = hgeMatrix::PixelOrtho(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                  static_cast<float>(h));
    backend_->SetProjection(proj_.m);
}

void HGE_Impl::Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale)
{
    if (!HasDevice())
        return;
    // A zero vscale is the request to reset the view, whatever the other arguments hold. Otherwise
    // the factors apply from left to right: move the pivot (x, y) to the origin, scale, rotate,
    // then move back with the shift added, so the pivot itself lands on (x + dx, y + dy).
    if (vscale == 0.0f)
        view_ = hgeMatrix::Identity();
    else
        view_ = hgeMatrix::Translation(-x, -y, 0) * hgeMatrix::Scaling(hscale, vscale, 1) *
                hgeMatrix::RotationZ(-rot) * hgeMatrix::Translation(x + dx, y + dy, 0);
    // view_ is already new, but the backend still holds the old matrix, so the queued primitives
    // are drawn with the view they were queued under.
    RenderBatch(false);
    backend_->SetView(view_.m);
}

// ---- Textures.

HTEXTURE HGE_Impl::Texture_Create(int width, int height)
{
    // A texture made here is not entered in textures_, so asking for its original size gives 0.
    GfxTexture* tex = TextureService::Instance().Create(width, height);
    if (!tex) {
        PostError("Can't create texture");
        return 0;
    }
    return reinterpret_cast<HTEXTURE>(tex);
}

HTEXTURE HGE_Impl::Texture_Load(const char* filename, uint32_t size, bool bMipmap)
{
    if (!filename)
        return 0;
    const void* data = filename;
    void* loaded = nullptr;
    // A size of 0 means filename names a resource to read; any other size means the pointer is the
    // picture's bytes in memory.
    if (size == 0) {
        loaded = Resource_Load(filename, &size);
        if (!loaded)
            return 0;
        data = loaded;
    }
    std::string reason;
    GfxTexture* tex = TextureService::Instance().Load(data, size, bMipmap, &reason);
    // The resource buffer is owned here and released whether or not decoding succeeded. Bytes
    // passed in by the caller are left alone.
    if (loaded)
        Resource_Free(loaded);
    if (!tex) {
        PH_LOG(0) << "Picture " << (loaded ? filename : "in memory") << " not loaded: " << reason;
        PostError("Can't create texture");
        return 0;
    }
    textures_.insert(textures_.begin(), tex);
    return reinterpret_cast<HTEXTURE>(tex);
}

void HGE_Impl::Texture_Free(HTEXTURE tex)
{
    if (!tex)
        return;
    // A freed texture's address may come back for the next one: the batch must not
    // believe that one is already bound.
    if (curTexture_ == tex || curTexture2_ == tex) {
        // Queued primitives may still use this texture, so they are drawn before it is freed.
        RenderBatch(false);
        if (curTexture_ == tex)
            curTexture_ = 0;
        if (curTexture2_ == tex)
            curTexture2_ = 0;
    }
    boundValid_ = false;
    auto it = std::find(textures_.begin(), textures_.end(), Tex(tex));
    // Textures from Texture_Create are not in the list, so finding nothing is normal.
    if (it != textures_.end())
        textures_.erase(it);
    TextureService::Instance().Free(Tex(tex));
}

int HGE_Impl::Texture_GetWidth(HTEXTURE tex, bool bOriginal)
{
    if (!tex)
        return 0;
    if (bOriginal) {
        // The search compares addresses without reading the texture, so an unlisted handle gives 0
        // here. The plain width below is read straight through the handle, which must therefore be
        // live.
        bool listed = std::find(textures_.begin(), textures_.end(), Tex(tex)) != textures_.end();
        return listed ? Tex(tex)->imageWidth : 0;
    }
    return Tex(tex)->width;
}

int HGE_Impl::Texture_GetHeight(HTEXTURE tex, bool bOriginal)
{
    if (!tex)
        return 0;
    if (bOriginal) {
        // Follows the same rule as the width: only textures loaded from a picture have an original
        // height.
        bool listed = std::find(textures_.begin(), textures_.end(), Tex(tex)) != textures_.end();
        return listed ? Tex(tex)->imageHeight : 0;
    }
    return Tex(tex)->height;
}

uint32_t* HGE_Impl::Texture_Lock(HTEXTURE tex, bool bReadOnly, int left, int top, int width, int height)
{
    if (!tex || Tex(tex)->isTarget)
        return nullptr;  // only plain 32-bit textures lock, without an error text
    uint32_t* p = TextureService::Instance().Lock(Tex(tex), bReadOnly, left, top, width, height);
    if (!p)
        PostError("Can't lock texture");
    return p;
}

void HGE_Impl::Texture_Unlock(HTEXTURE tex)
{
    if (tex)
        TextureService::Instance().Unlock(Tex(tex));
}
