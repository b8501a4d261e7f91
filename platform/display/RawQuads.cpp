// Minimal GL program: the quads of the benchmark with nothing of the engine around them.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/display/RawQuads.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Positions arrive in pixels from the top-left corner and uScale is 2/w, 2/h, so the main function
// maps x 0..w to -1..1 and flips y. In an 800 pixel wide window x = 400 gives 400 * 0.0025 - 1 =
// 0, the middle.
const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScale;
out vec2 vUv;
void main()
{
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
    vUv = aUv;
}
)";

// Alpha passes through unchanged from the texture; the blending set up in DrawWith does the rest.
const char* kFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
out vec4 colour;
void main()
{
    colour = texture(uTex, vUv);
}
)";

// The GL state Draw changes, put back afterwards so an engine sharing the context
// finds what it left.
struct SavedState {
    GLint program, vao, arrayBuffer, activeTexture, texture0, sampler0, drawFbo, readFbo;
    GLint viewport[4], src, dst, srcAlpha, dstAlpha;
    GLboolean mask[4], blend;
    GLfloat clear[4];
    // Reads the state at construction, so it has to be built before the first GL change and with
    // the context current.
    SavedState()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Texture and sampler bindings belong to a texture unit, so unit 0 is selected before they
        // are read. The caller's active unit was saved one step earlier, or it would be lost here.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler0);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        blend = glIsEnabled(GL_BLEND);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    }
    void Restore()
    {
        glUseProgram(program);
        // The index buffer binding is part of the vertex array object, so it comes back with this
        // call. The GL_ARRAY_BUFFER binding is not and needs its own restore.
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture0);
        glBindSampler(0, sampler0);
        // Comes after the unit 0 bindings are back, since those calls need unit 0 active.
        glActiveTexture(activeTexture);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
};

// Uploaded as it stands: 16 bytes, position at offset 0 and texture coordinates at offset 8. The
// attribute pointers in Build depend on this layout.
struct Vertex {
    float x, y, u, v;
};

// Owns its program, buffers and texture.
class GlRawQuads : public RawQuads {
public:
    ~GlRawQuads() override { Shutdown(); }

    // Build returns early when linking fails, so the save and restore sit out here and cover both
    // outcomes.
    bool Init(int w, int h, int maxQuads, const uint8_t* bgra, int texSize) override
    {
        SavedState saved;
        bool ok = Build(w, h, maxQuads, bgra, texSize);
        saved.Restore();
        return ok;
    }

    // Creates the GL objects and leaves its own bindings in place; Init undoes those. On a failed
    // link program_ stays set, so Shutdown still deletes it, and GL ignores the other names while
    // they are zero.
    bool Build(int w, int h, int maxQuads, const uint8_t* bgra, int texSize)
    {
        GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(vs, 1, &kVs, nullptr);
        glShaderSource(fs, 1, &kFs, nullptr);
        glCompileShader(vs);
        glCompileShader(fs);
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        // The shaders are still attached, so GL only marks them and frees them together with the
        // program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok)
            return false;
        w_ = w;
        h_ = h;
        max_ = maxQuads;
        verts_.resize(static_cast<size_t>(maxQuads) * 4);
        std::vector<uint32_t> idx(static_cast<size_t>(maxQuads) * 6);
        // Two triangles share each quad's four corners. Quad 1 starts at vertex 4 and gets indices
        // 4, 5, 6, 6, 7, 4. The pattern does not change, so it is uploaded once.
        for (int k = 0; k < maxQuads; ++k) {
            uint32_t b = 4u * k;
            uint32_t* p = &idx[static_cast<size_t>(k) * 6];
            p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b + 2; p[4] = b + 3; p[5] = b;
        }
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, verts_.size() * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
        glGenBuffers(1, &ibo_);
        // The vertex array object is bound at this point and records the index buffer, which is
        // why DrawWith binds only vao_ before glDrawElements.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_STATIC_DRAW);
        glGenTextures(1, &tex_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex_);
        // Each pixel is read as one 32-bit word with blue in the lowest byte, which on a
        // little-endian machine is the byte order B, G, R, A.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texSize, texSize, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra);
        // The default minifying filter expects mipmaps. With only level 0 uploaded the texture
        // would be incomplete without this setting.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "uTex"), 0);
        // Uniforms are stored in the program, so the scale is set once and fits only the w x h
        // given to Init.
        glUniform2f(glGetUniformLocation(program_, "uScale"), 2.0f / w, 2.0f / h);
        return true;
    }

    // Corners run clockwise from the top left, matching the index pattern, and the first texture
    // row lands on the quad's top edge.
    void Draw(const float* corners, int count, float size) override
    {
        DrawWith(count, [&](Vertex* v, int i) {
            float x = corners[i * 2], y = corners[i * 2 + 1];
            v[0] = {x, y, 0, 0};
            v[1] = {x + size, y, 1, 0};
            v[2] = {x + size, y + size, 1, 1};
            v[3] = {x, y + size, 0, 1};
        });
    }

    // Rotates each corner offset around the centre. As y grows downwards, a positive angle turns
    // clockwise: with size 2 and a quarter turn the top-left offset (-1, -1) becomes (1, -1), the
    // top right.
    void DrawTurned(const float* centres, const float* angles, int count, float size) override
    {
        const float h = size / 2;
        DrawWith(count, [&](Vertex* v, int i) {
            const float x = centres[i * 2], y = centres[i * 2 + 1];
            const float c = std::cos(angles[i]), s = std::sin(angles[i]);
            const float xs[4] = {-h, h, h, -h}, ys[4] = {-h, -h, h, h};
            const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
                v[k] = {xs[k] * c - ys[k] * s + x, xs[k] * s + ys[k] * c + y, us[k], vs[k]};
        });
    }

    // Clears, fills `count` quads with fill(vertices, index), uploads and draws them.
    template <class Fill>
    void DrawWith(int count, const Fill& fill)
    {
        // verts_ and the index buffer hold max_ quads, so any beyond that are dropped.
        if (count > max_)
            count = max_;
        SavedState saved;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w_, h_);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex_);
        // A sampler object bound by the engine would override the filters set on the texture.
        glBindSampler(0, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Timing starts after the clear, so neither figure includes it.
        auto t0 = std::chrono::steady_clock::now();
        Vertex* v = verts_.data();
        for (int i = 0; i < count; ++i, v += 4)
            fill(v, i);
        fillNs_ = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        // Passing null asks for fresh storage, so the driver need not wait for a draw still
        // reading the old contents. Only the filled part is then uploaded.
        glBufferData(GL_ARRAY_BUFFER, verts_.size() * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count) * 4 * sizeof(Vertex), verts_.data());
        glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, nullptr);
        submitNs_ = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        saved.Restore();
    }

    // Waits on the fence left by the previous call, then places a new one behind this frame's
    // commands. The first call finds no fence and does not wait.
    void FinishFrame() override
    {
        if (fence_) {
            // The wait ends after one second (1,000,000,000 ns) at the latest. The flush bit makes
            // sure the fence has reached the GPU.
            glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
            glDeleteSync(fence_);
        }
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }

    void Shutdown() override
    {
        // program_ marks whether there is anything to free, so a second call, or the destructor
        // after an explicit Shutdown, does nothing. The GL context must still be current
        // otherwise.
        if (!program_)
            return;
        SavedState saved;
        if (fence_)
            glDeleteSync(fence_);
        fence_ = nullptr;
        glDeleteTextures(1, &tex_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteProgram(program_);
        program_ = 0;
        saved.Restore();
    }

    double LastFillNs() const override { return fillNs_; }
    double LastSubmitNs() const override { return submitNs_; }

private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, tex_ = 0;
    GLsync fence_ = nullptr;
    int w_ = 0, h_ = 0, max_ = 0;
    std::vector<Vertex> verts_;
    // Both are measured from the same start, so submitNs_ includes fillNs_.
    double fillNs_ = 0, submitNs_ = 0;
};

}  // namespace

std::unique_ptr<RawQuads> CreateRawQuads() { return std::make_unique<GlRawQuads>(); }
