// OpenGL 3.3 core implementation of the drawing device.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/display/Display.h"
#include "platform/display/GfxBackend.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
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

// Owns the shader, buffers, samplers, the screen framebuffer and the render targets.
class GlBackend : public IGfxBackend {
public:
    ~GlBackend() override { Shutdown(); }

    bool Init(int w, int h, bool zbuffer, std::string* error) override;
    void Shutdown() override;
    bool ResizeScreen(int w, int h, bool zbuffer) override;
    uint32_t Generation() const override { return generation_; }

    void BindTarget(TargetId target) override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target ? target : screenFbo_);
        boundTarget_ = target;
    }
    void SetViewport(int x, int y, int w, int h) override { glViewport(x, y, w, h); }
    void SetProjection(const float m[16]) override
    {
        std::memcpy(proj_, m, sizeof proj_);
        ++matrixVersion_;
    }
    void SetView(const float m[16]) override
    {
        std::memcpy(view_, m, sizeof view_);
        ++matrixVersion_;
    }
    void SetBlendFactors(BlendFactor src, BlendFactor dst) override
    {
        src_ = src;
        dst_ = dst;
        glBlendFunc(ToGl(src), ToGl(dst));
    }
    void SetDepthWrite(bool on) override
    {
        depthWrite_ = on;
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
    void SetDepthTest(bool on) override
    {
        if (on)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    void SetColourAdd(bool on) override { colourAdd_ = on ? 1 : 0; }
    void BindTexture(int stage, TexId tex) override
    {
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
    void SetWhiteVertices(bool white) override { white_ = white; }
    void Clear(uint32_t argb, bool depth) override;
    void Present(int dw, int dh) override;
    bool ReadScreen(int x, int y, int w, int h, uint32_t* out) override;
    TexId CreateTexture(int w, int h, bool mipmaps) override;
    void UploadTexture(TexId tex, int x, int y, int w, int h, const void* bgra, int pitchPixels,
                       bool mipmaps) override;
    void DeleteTexture(TexId tex) override
    {
        if (generation_ && tex) {
            glDeleteTextures(1, &tex);
            mipTextures_.erase(tex);
        }
    }
    TargetId CreateTarget(int w, int h, bool zbuffer, TexId* colour) override;
    void DeleteTarget(TargetId target) override;

private:
    bool MakeScreen(int w, int h, bool zbuffer);
    void FreeScreen();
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
            glUniformMatrix4fv(p.uProj, 1, GL_FALSE, proj_);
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
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLuint sampler0_ = 0, sampler0Mip_ = 0, sampler1_ = 0;
    bool boundMipSampler_ = false;
    std::unordered_set<GLuint> mipTextures_;
    GLuint screenFbo_ = 0, screenColour_ = 0, screenDepth_ = 0;
    int screenW_ = 0, screenH_ = 0;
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
    glBufferData(GL_ARRAY_BUFFER, kMaxVertices * 32, nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // The colour word's bytes lie B,G,R,A in memory.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));

    uint16_t indices[kMaxQuads * 6];
    for (int k = 0; k < kMaxQuads; ++k) {
        uint16_t* p = indices + k * 6;
        uint16_t b = static_cast<uint16_t>(4 * k);
        p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b + 2; p[4] = b + 3; p[5] = b;
    }
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);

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

    if (!MakeScreen(w, h, zbuffer)) {
        if (error)
            *error = "Can't create screen framebuffer";
        Shutdown();
        return false;
    }
    generation_ = ++gGenerationCounter;
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetView(identity);
    SetProjection(identity);
    return true;
}

bool GlBackend::MakeScreen(int w, int h, bool zbuffer)
{
    FreeScreen();
    glGenFramebuffers(1, &screenFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glGenRenderbuffers(1, &screenColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, screenColour_);
    // No alpha channel, as a 32-bit back buffer without alpha: destination alpha reads as one.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenColour_);
    if (zbuffer) {
        glGenRenderbuffers(1, &screenDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, screenDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, screenDepth_);
    }
    screenW_ = w;
    screenH_ = h;
    boundTarget_ = 0;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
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
    if (!program_)
        return false;
    return MakeScreen(w, h, zbuffer);
}

void GlBackend::Shutdown()
{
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
    UseProgram();
    int perPrim = prim == Prim::Lines ? 2 : prim == Prim::Triangles ? 3 : 4;
    // Orphan the buffer so a draw still reading the old contents never stalls us.
    glBufferData(GL_ARRAY_BUFFER, kMaxVertices * 32, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count) * perPrim * 32, vertices);
    switch (prim) {
    case Prim::Quads:
        glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
        break;
    case Prim::Triangles:
        glDrawArrays(GL_TRIANGLES, 0, count * 3);
        break;
    case Prim::Lines:
        glDrawArrays(GL_LINES, 0, count * 2);
        break;
    }
}

void GlBackend::Clear(uint32_t argb, bool depth)
{
    if (!program_)
        return;
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, 1.0f);
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    if (depth) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(bits);
    glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
}

void GlBackend::Present(int dw, int dh)
{
    if (!program_)
        return;
    if (lastFrame_) {
        glClientWaitSync(lastFrame_, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        glDeleteSync(lastFrame_);
        lastFrame_ = nullptr;
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    Letterbox lb = Letterbox::Fit(dw, dh, screenW_, screenH_);
    if (lb.x > 0 || lb.y > 0 || lb.w < dw || lb.h < dh) {
        // Black bars around the picture; a picture that fills the window needs none.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Row 0 of the screen is its top; the window's row 0 is its bottom.
    bool scaled = lb.w != screenW_ || lb.h != screenH_;
    glBlitFramebuffer(0, 0, screenW_, screenH_, lb.x, dh - lb.y, lb.x + lb.w, dh - lb.y - lb.h,
                      GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    lastFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : screenFbo_);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

bool GlBackend::ReadScreen(int x, int y, int w, int h, uint32_t* out)
{
    if (!program_ || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > screenW_ || y + h > screenH_)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : screenFbo_);
    return glGetError() == GL_NO_ERROR;
}

TexId GlBackend::CreateTexture(int w, int h, bool mipmaps)
{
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
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? boundTarget_ : screenFbo_);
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
