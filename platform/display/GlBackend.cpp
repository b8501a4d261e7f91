// OpenGL 3.3 core implementation of the drawing device.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/display/Display.h"
#include "platform/display/GfxBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>
#include <unordered_set>

namespace gfx {
namespace {

// One source, ten programs: no texture, one texture or two, each with and without
// the alpha test, and the textured ones also for runs whose vertices are all
// opaque white. Leaving out what a run does not use keeps the per-pixel work (and
// the interpolated values) to what that run needs.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aCol;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec2 aUv2;
uniform mat4 uView;
uniform mat4 uProj;
#if !WHITE
out vec4 vCol;
#endif
#if STAGES > 0
out vec2 vUv;
#endif
#if STAGES > 1
out vec2 vUv2;
#endif
void main()
{
    gl_Position = uProj * (uView * vec4(aPos, 1.0));
#if !WHITE
    vCol = aCol;
#endif
#if STAGES > 0
    vUv = aUv;
#endif
#if STAGES > 1
    vUv2 = aUv2;
#endif
}
)";

// A stage without a texture passes the vertex colour on and ends the cascade, as
// the fixed-function pipeline this replaces does.
const char* kFragmentShader = R"(
#if !WHITE
in vec4 vCol;
#endif
#if STAGES > 0
in vec2 vUv;
uniform sampler2D uTex0;
uniform int uColourAdd;
#endif
#if STAGES > 1
in vec2 vUv2;
uniform sampler2D uTex1;
#endif
out vec4 fragColour;
void main()
{
#if WHITE
    // Every vertex of the run is opaque white: texture times colour is the texture.
    vec4 c = texture(uTex0, vUv);
#else
    vec4 c = vCol;
#if STAGES > 0
    vec4 t = texture(uTex0, vUv);
    c.rgb = (uColourAdd != 0) ? min(t.rgb + vCol.rgb, vec3(1.0)) : t.rgb * vCol.rgb;
    c.a = t.a * vCol.a;
#endif
#endif
#if STAGES > 1
    c *= texture(uTex1, vUv2);
#endif
#if ALPHA_TEST
    if (c.a * 255.0 < 0.5)
        discard;
#endif
    fragColour = c;
}
)";

GLenum ToGl(BlendFactor f)
{
    switch (f) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

uint32_t gGenerationCounter = 0;

// Vertices in the streaming ring: as many as 16-bit indices reach from a draw's base.
constexpr int kRingVertices = 65536;

// Owns the shader, buffers, samplers, the screen framebuffer and the render targets.
class GlBackend : public IGfxBackend {
public:
    ~GlBackend() override { Shutdown(); }

    bool Init(int w, int h, bool zbuffer, std::string* error) override;
    void Shutdown() override;
    bool ResizeScreen(int w, int h, bool zbuffer) override;
    uint32_t Generation() const override { return generation_; }

    void SetWindowSize(int w, int h) override;
    bool DrawsToWindow() const override { return direct_; }
    void BindTarget(TargetId target) override
    {
        FlushPending();
        boundTarget_ = target;
        glBindFramebuffer(GL_FRAMEBUFFER, target ? target : ScreenFramebuffer());
        bool flip = !target && direct_;
        if (flip != flipY_) {
            flipY_ = flip;
            ++matrixVersion_;
        }
        ApplyViewport();
    }
    void SetViewport(int x, int y, int w, int h) override
    {
        FlushPending();
        viewport_[0] = x;
        viewport_[1] = y;
        viewport_[2] = w;
        viewport_[3] = h;
        ApplyViewport();
    }
    void SetProjection(const float m[16]) override
    {
        FlushPending();
        std::memcpy(proj_, m, sizeof proj_);
        ++matrixVersion_;
    }
    void SetView(const float m[16]) override
    {
        FlushPending();
        std::memcpy(view_, m, sizeof view_);
        ++matrixVersion_;
    }
    void SetBlendFactors(BlendFactor src, BlendFactor dst) override
    {
        FlushPending();
        src_ = src;
        dst_ = dst;
        glBlendFunc(ToGl(src), ToGl(dst));
    }
    void SetDepthWrite(bool on) override
    {
        FlushPending();
        depthWrite_ = on;
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
    void SetDepthTest(bool on) override
    {
        FlushPending();
        if (on)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    void SetColourAdd(bool on) override
    {
        if ((on ? 1 : 0) != colourAdd_)
            FlushPending();
        colourAdd_ = on ? 1 : 0;
    }
    void BindTexture(int stage, TexId tex) override
    {
        FlushPending();
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, tex);
        if (stage == 0) {
            // Textures without mip levels get a sampler without a mip filter: a mip
            // filter over one level still costs a level of detail per pixel.
            bool mip = tex && mipTextures_.count(tex);
            if (mip != boundMipSampler_) {
                glBindSampler(0, mip ? sampler0Mip_ : sampler0_);
                boundMipSampler_ = mip;
            }
        }
        (stage == 0 ? tex0_ : tex1_) = tex != 0;
    }
    void SetSampler0(bool linear, bool clamp) override;
    void Draw(Prim prim, const void* vertices, int count) override;
    void SetWhiteVertices(bool white) override
    {
        if (white != white_)
            FlushPending();
        white_ = white;
    }
    void Clear(uint32_t argb, bool depth) override;
    void Present(int dw, int dh) override;
    bool ReadScreen(int x, int y, int w, int h, uint32_t* out) override;
    bool ReadWindow(int x, int y, int w, int h, uint32_t* out) override;
    int MaxTextureSize() const override { return maxTextureSize_; }
    TexId CreateTexture(int w, int h, bool mipmaps) override;
    void UploadTexture(TexId tex, int x, int y, int w, int h, const void* bgra, int pitchPixels,
                       bool mipmaps) override;
    void DeleteTexture(TexId tex) override
    {
        FlushPending();
        if (generation_ && tex) {
            glDeleteTextures(1, &tex);
            mipTextures_.erase(tex);
        }
    }
    TargetId CreateTarget(int w, int h, bool zbuffer, TexId* colour) override;
    void DeleteTarget(TargetId target) override;

private:
    bool MakeScreenFramebuffer();
    void FreeScreen();
    GLuint ScreenFramebuffer() const { return direct_ ? 0 : screenFbo_; }
    // The window's back buffer has row 0 at the bottom: a viewport given with row 0
    // at the top lands upside down there.
    void ApplyViewport()
    {
        const int* v = viewport_;
        glViewport(v[0], flipY_ ? windowH_ - v[1] - v[3] : v[1], v[2], v[3]);
    }
    // Reads the bound read framebuffer's rows [wy, wy + h) of a buffer whose row 0
    // is at the bottom, top row first.
    bool ReadFlipped(int x, int wy, int w, int h, uint32_t* out);
    // Makes the program for the bound stages current, with this draw's uniforms.
    void UseProgram()
    {
        int stages = !tex0_ ? 0 : tex1_ ? 2 : 1;
        // A pixel of alpha 0 leaves the screen as it was under source-alpha blending
        // into one or inverse source alpha, unless it writes depth: the test is
        // needed only for other factors or with depth writes.
        bool plain = src_ == 5 && (dst_ == 6 || dst_ == 2) && !depthWrite_;
        int index = stages + (plain ? 0 : 3);
        if (white_ && stages > 0 && !colourAdd_)
            index = 6 + (stages - 1) + (plain ? 0 : 2);
        Program& p = programs_[index];
        if (current_ != index) {
            glUseProgram(p.id);
            current_ = index;
        }
        if (p.matrices != matrixVersion_) {
            // Row-vector matrices read column-major are their own transpose, which
            // is what a column-vector shader wants.
            glUniformMatrix4fv(p.uView, 1, GL_FALSE, view_);
            float proj[16];
            std::memcpy(proj, proj_, sizeof proj);
            if (flipY_) {
                // Row 0 of the window is its bottom: the projection turns y over.
                for (int i = 1; i < 16; i += 4)
                    proj[i] = -proj[i];
            }
            glUniformMatrix4fv(p.uProj, 1, GL_FALSE, proj);
            p.matrices = matrixVersion_;
        }
        if (stages > 0 && p.colourAdd != colourAdd_) {
            glUniform1i(p.uColourAdd, colourAdd_);
            p.colourAdd = colourAdd_;
        }
    }

    struct Program {
        GLuint id = 0;
        GLint uView = -1, uProj = -1, uColourAdd = -1;
        uint32_t matrices = 0;
        int colourAdd = -1;
    };

    uint32_t generation_ = 0;
    int maxTextureSize_ = 0;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLuint sampler0_ = 0, sampler0Mip_ = 0, sampler1_ = 0;
    bool boundMipSampler_ = false;
    std::unordered_set<GLuint> mipTextures_;
    GLuint screenFbo_ = 0, screenColour_ = 0, screenDepth_ = 0;
    int screenW_ = 0, screenH_ = 0;
    bool zbuffer_ = false;
    // Screen frames go straight into the window's back buffer.
    bool direct_ = false;
    int windowW_ = 0, windowH_ = 0;
    // What the window's back buffer offers: a depth buffer, and an alpha channel
    // that must stay at one (the screen has none, so destination alpha reads one).
    bool windowDepth_ = false, windowAlpha_ = false;
    // The draw buffer of the window (GL_BACK, or GL_FRONT for a single buffer).
    GLint windowBuffer_ = GL_BACK;
    // The bound framebuffer is the window's: viewport and projection turn over.
    bool flipY_ = false;
    int viewport_[4] = {0, 0, 0, 0};
    TargetId boundTarget_ = 0;
    static constexpr int kPrograms = 10;
    bool white_ = false;
    Program programs_[kPrograms];
    BlendFactor src_ = 5, dst_ = 6;
    int current_ = -1;
    uint32_t matrixVersion_ = 1;
    int colourAdd_ = 0;
    bool tex0_ = false, tex1_ = false;
    float view_[16] = {}, proj_[16] = {};
    bool depthWrite_ = false;
    GLsync lastFrame_ = nullptr;
    // Vertices go one after another into a ring in the vertex buffer; a draw of
    // the same kind that follows with no state change in between joins the one
    // waiting, so a run of quads sharing texture and blend is one draw however
    // often the layer above flushes its array. The buffer is orphaned only when
    // the ring wraps.
    struct PendingDraw {
        Prim prim = Prim::Quads;
        int firstVertex = 0;
        int count = 0;  // primitives
    };
    PendingDraw pending_;
    int ringUsed_ = 0;  // vertices written since the buffer was last orphaned
    void FlushPending();
    std::unordered_map<GLuint, GLuint> targetDepth_;
};

GLuint Compile(GLenum type, int stages, bool alphaTest, bool white, const char* source, std::string* error)
{
    char header[128];
    std::snprintf(header, sizeof header, "#version 330 core\n#define STAGES %d\n#define ALPHA_TEST %d\n#define WHITE %d\n",
                  stages, alphaTest ? 1 : 0, white ? 1 : 0);
    const char* parts[2] = {header, source};
    GLuint s = glCreateShader(type);
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        if (error)
            *error = std::string("Can't compile shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(int stages, bool alphaTest, bool white, std::string* error)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, stages, alphaTest, white, kVertexShader, error);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, stages, alphaTest, white, kFragmentShader, error) : 0;
    if (!fs) {
        if (vs)
            glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error)
            *error = "Can't link shader";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool GlBackend::Init(int w, int h, bool zbuffer, std::string* error)
{
    Shutdown();
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        if (error)
            *error = "Can't create D3D device";
        return false;
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    maxTextureSize_ = maxSide;
    for (int i = 0; i < kPrograms; ++i) {
        Program& p = programs_[i];
        p = Program();
        // 0-2: stages without the alpha test, 3-5 with it; 6-9: white runs of one
        // or two stages, without and with the test.
        int stages = i < 6 ? i % 3 : 1 + (i - 6) % 2;
        bool test = i < 6 ? i >= 3 : i >= 8;
        p.id = Link(stages, test, i >= 6, error);
        if (!p.id) {
            for (Program& q : programs_) {
                if (q.id)
                    glDeleteProgram(q.id);
                q = Program();
            }
            return false;
        }
        glUseProgram(p.id);
        p.uView = glGetUniformLocation(p.id, "uView");
        p.uProj = glGetUniformLocation(p.id, "uProj");
        p.uColourAdd = glGetUniformLocation(p.id, "uColourAdd");
        glUniform1i(glGetUniformLocation(p.id, "uTex0"), 0);
        glUniform1i(glGetUniformLocation(p.id, "uTex1"), 1);
    }
    program_ = programs_[0].id;
    current_ = -1;
    colourAdd_ = 0;
    tex0_ = tex1_ = false;

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kRingVertices) * 32, nullptr, GL_STREAM_DRAW);
    ringUsed_ = 0;
    pending_ = PendingDraw();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // The colour word's bytes lie B,G,R,A in memory.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));

    // One index pattern for the whole ring: a draw starting anywhere in it adds
    // its first vertex as the base.
    std::vector<uint16_t> indices(static_cast<size_t>(kRingVertices / 4) * 6);
    for (int k = 0; k < kRingVertices / 4; ++k) {
        uint16_t* p = &indices[static_cast<size_t>(k) * 6];
        uint16_t b = static_cast<uint16_t>(4 * k);
        p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b + 2; p[4] = b + 3; p[5] = b;
    }
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);

    glGenSamplers(1, &sampler0_);
    glGenSamplers(1, &sampler0Mip_);
    glGenSamplers(1, &sampler1_);
    glSamplerParameteri(sampler1_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler1_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler1_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler1_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindSampler(0, sampler0_);
    boundMipSampler_ = false;
    glBindSampler(1, sampler1_);
    SetSampler0(true, false);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    src_ = 5;
    dst_ = 6;
    depthWrite_ = false;
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);

    // What the window's own buffers hold; a query the driver refuses counts as none.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_DRAW_BUFFER, &windowBuffer_);
    GLenum colour = windowBuffer_ == GL_FRONT ? GL_FRONT_LEFT : GL_BACK_LEFT;
    GLint alphaBits = 0, depthBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, colour, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    windowAlpha_ = alphaBits > 0;
    windowDepth_ = depthBits > 0;
    // Nothing draws alpha into the window; clearing writes one.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, windowAlpha_ ? GL_FALSE : GL_TRUE);

    screenW_ = w;
    screenH_ = h;
    zbuffer_ = zbuffer;
    // Until told the window's size, frames go to the screen framebuffer.
    direct_ = false;
    windowW_ = windowH_ = 0;
    if (!MakeScreenFramebuffer()) {
        if (error)
            *error = "Can't create screen framebuffer";
        Shutdown();
        return false;
    }
    viewport_[0] = viewport_[1] = 0;
    viewport_[2] = w;
    viewport_[3] = h;
    flipY_ = false;
    BindTarget(0);
    generation_ = ++gGenerationCounter;
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetView(identity);
    SetProjection(identity);
    return true;
}

bool GlBackend::MakeScreenFramebuffer()
{
    FreeScreen();
    glGenFramebuffers(1, &screenFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glGenRenderbuffers(1, &screenColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, screenColour_);
    // No alpha channel, as a 32-bit back buffer without alpha: destination alpha reads as one.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, screenW_, screenH_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenColour_);
    if (zbuffer_) {
        glGenRenderbuffers(1, &screenDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, screenDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, screenW_, screenH_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, screenDepth_);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : ScreenFramebuffer());
    return ok;
}

void GlBackend::FreeScreen()
{
    if (screenFbo_)
        glDeleteFramebuffers(1, &screenFbo_);
    if (screenColour_)
        glDeleteRenderbuffers(1, &screenColour_);
    if (screenDepth_)
        glDeleteRenderbuffers(1, &screenDepth_);
    screenFbo_ = screenColour_ = screenDepth_ = 0;
}

bool GlBackend::ResizeScreen(int w, int h, bool zbuffer)
{
    FlushPending();
    if (!program_)
        return false;
    screenW_ = w;
    screenH_ = h;
    zbuffer_ = zbuffer;
    direct_ = false;
    windowW_ = windowH_ = 0;
    if (!MakeScreenFramebuffer())
        return false;
    if (!boundTarget_)
        BindTarget(0);
    return true;
}

void GlBackend::SetWindowSize(int w, int h)
{
    FlushPending();
    if (!program_ || (w == windowW_ && h == windowH_))
        return;
    windowW_ = w;
    windowH_ = h;
    bool direct = w == screenW_ && h == screenH_ && (windowDepth_ || !zbuffer_);
    if (direct == direct_)
        return;
    direct_ = direct;
    // The screen framebuffer is kept either way: it is small beside a frame's
    // work, and a window that goes full screen and back needs it again.
    if (!boundTarget_)
        BindTarget(0);
}

void GlBackend::Shutdown()
{
    FlushPending();
    if (!program_)
        return;
    if (lastFrame_) {
        glDeleteSync(lastFrame_);
        lastFrame_ = nullptr;
    }
    for (auto& t : targetDepth_) {
        glDeleteFramebuffers(1, &t.first);
        if (t.second)
            glDeleteRenderbuffers(1, &t.second);
    }
    targetDepth_.clear();
    FreeScreen();
    glDeleteSamplers(1, &sampler0_);
    glDeleteSamplers(1, &sampler0Mip_);
    glDeleteSamplers(1, &sampler1_);
    mipTextures_.clear();
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    for (Program& p : programs_) {
        glDeleteProgram(p.id);
        p = Program();
    }
    current_ = -1;
    program_ = vao_ = vbo_ = ibo_ = sampler0_ = sampler0Mip_ = sampler1_ = 0;
    generation_ = 0;
}

void GlBackend::SetSampler0(bool linear, bool clamp)
{
    FlushPending();
    GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    for (GLuint sampler : {sampler0_, sampler0Mip_}) {
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    }
    glSamplerParameteri(sampler0_, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler0Mip_, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
}

void GlBackend::Draw(Prim prim, const void* vertices, int count)
{
    if (!program_ || count <= 0)
        return;
    const int perPrim = prim == Prim::Lines ? 2 : prim == Prim::Triangles ? 3 : 4;
    const int n = count * perPrim;
    if (n > kRingVertices)
        return;  // more than the layer above ever sends
    const bool joins = pending_.count > 0 && pending_.prim == prim && ringUsed_ + n <= kRingVertices;
    if (!joins) {
        FlushPending();
        if (ringUsed_ + n > kRingVertices) {
            // Orphaned: draws still reading the old storage keep it.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kRingVertices) * 32, nullptr, GL_STREAM_DRAW);
            ringUsed_ = 0;
        }
        pending_.prim = prim;
        pending_.firstVertex = ringUsed_;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(ringUsed_) * 32, static_cast<GLsizeiptr>(n) * 32, vertices);
    ringUsed_ += n;
    pending_.count += count;
}

void GlBackend::FlushPending()
{
    if (pending_.count <= 0)
        return;
    const int count = pending_.count;
    pending_.count = 0;
    UseProgram();
    switch (pending_.prim) {
    case Prim::Quads:
        glDrawElementsBaseVertex(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr, pending_.firstVertex);
        break;
    case Prim::Triangles:
        glDrawArrays(GL_TRIANGLES, pending_.firstVertex, count * 3);
        break;
    case Prim::Lines:
        glDrawArrays(GL_LINES, pending_.firstVertex, count * 2);
        break;
    }
}

void GlBackend::Clear(uint32_t argb, bool depth)
{
    FlushPending();
    if (!program_)
        return;
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, 1.0f);
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    if (depth) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // Alpha writes are off while the window has an alpha channel: a clear sets it to one.
    if (windowAlpha_)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(bits);
    if (windowAlpha_)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
}

void GlBackend::Present(int dw, int dh)
{
    FlushPending();
    if (!program_)
        return;
    if (!direct_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        Letterbox lb = Letterbox::Fit(dw, dh, screenW_, screenH_);
        if (lb.x > 0 || lb.y > 0 || lb.w < dw || lb.h < dh) {
            // Black bars around the picture; a picture that fills the window needs none.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, windowAlpha_ ? GL_FALSE : GL_TRUE);
        }
        // Row 0 of the screen is its top; the window's row 0 is its bottom.
        bool scaled = lb.w != screenW_ || lb.h != screenH_;
        glBlitFramebuffer(0, 0, screenW_, screenH_, lb.x, dh - lb.y, lb.x + lb.w, dh - lb.y - lb.h,
                          GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : ScreenFramebuffer());
        ApplyViewport();
    }
    // This frame's fence first, then the wait for the one before: the wait flushes
    // this frame to the rasterizer, which works on it while the next one is built.
    GLsync frame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (lastFrame_) {
        glClientWaitSync(lastFrame_, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        glDeleteSync(lastFrame_);
    }
    lastFrame_ = frame;
}

bool GlBackend::ReadFlipped(int x, int wy, int w, int h, uint32_t* out)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(x, wy, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    bool ok = glGetError() == GL_NO_ERROR;
    // The last row read is the top one: turn the rows over.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(out + static_cast<size_t>(top) * w, out + static_cast<size_t>(top + 1) * w,
                         out + static_cast<size_t>(bottom) * w);
    return ok;
}

bool GlBackend::ReadScreen(int x, int y, int w, int h, uint32_t* out)
{
    FlushPending();
    if (!program_ || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > screenW_ || y + h > screenH_)
        return false;
    if (direct_)
        return ReadWindow(x, y, w, h, out);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : ScreenFramebuffer());
    return glGetError() == GL_NO_ERROR;
}

bool GlBackend::ReadWindow(int x, int y, int w, int h, uint32_t* out)
{
    FlushPending();
    if (!program_ || x < 0 || y < 0 || w <= 0 || h <= 0 || windowW_ <= 0 || x + w > windowW_ ||
        y + h > windowH_)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(windowBuffer_);
    bool ok = ReadFlipped(x, windowH_ - y - h, w, h, out);
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : ScreenFramebuffer());
    return ok;
}

TexId GlBackend::CreateTexture(int w, int h, bool mipmaps)
{
    FlushPending();
    if (!program_ || w <= 0 || h <= 0)
        return 0;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // Unit 2 is scratch, so the bindings the batcher tracks stay as they are.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmaps ? 1000 : 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &tex);
        return 0;
    }
    if (mipmaps)
        mipTextures_.insert(tex);
    return tex;
}

void GlBackend::UploadTexture(TexId tex, int x, int y, int w, int h, const void* bgra, int pitchPixels,
                              bool mipmaps)
{
    FlushPending();
    if (!program_ || !tex || w <= 0 || h <= 0)
        return;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchPixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (mipmaps)
        glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TargetId GlBackend::CreateTarget(int w, int h, bool zbuffer, TexId* colour)
{
    FlushPending();
    *colour = 0;
    if (!program_ || w <= 0 || h <= 0)
        return 0;
    // Like the screen, a target has no alpha of its own: it samples and blends as opaque.
    glGenTextures(1, colour);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, *colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint fbo = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *colour, 0);
    if (zbuffer) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : ScreenFramebuffer());
    if (!ok) {
        glDeleteFramebuffers(1, &fbo);
        if (depth)
            glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, colour);
        *colour = 0;
        return 0;
    }
    targetDepth_[fbo] = depth;
    return fbo;
}

void GlBackend::DeleteTarget(TargetId target)
{
    FlushPending();
    auto it = targetDepth_.find(target);
    if (it == targetDepth_.end())
        return;
    if (boundTarget_ == target)
        BindTarget(0);
    glDeleteFramebuffers(1, &it->first);
    if (it->second)
        glDeleteRenderbuffers(1, &it->second);
    targetDepth_.erase(it);
}

}  // namespace

std::unique_ptr<IGfxBackend> CreateGlBackend() { return std::make_unique<GlBackend>(); }

}  // namespace gfx
