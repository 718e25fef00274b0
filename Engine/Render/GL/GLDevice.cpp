/*
 * Draws frames through OpenGL and keeps GPU copies of meshes, textures, shader variants and
 * offscreen buffers. Begin stores the frame's constants, frees copies of deleted resources, binds
 * the target and clears it, so it must come before the draws. Draws upload what they need on first
 * use or when a version has changed, and fetch a program by shader name plus variant. ResolveTo
 * carries an offscreen picture to the output, ReadPixels reads the bound target, and End goes back
 * to the window. All of it, destruction included, needs the GL context current.
 */
#include "Engine/Render/GL/GLDevice.h"

#include "Engine/Render/GL/GLShadowMap.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Twelve floats: position 3, normal 3, colour 4 and uv 2. The screen vertex has eight: position 2,
// uv 2 and colour 4.
static_assert(sizeof(Vertex) == 48, "the vertex layout below assumes packed floats");
static_assert(sizeof(ScreenVertex) == 32, "the screen vertex layout below assumes packed floats");

// The version starts at the largest 32-bit value so that a new entry counts as out of date.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint32_t version = ~0u;
    GLsizei indexCount = 0;
};

struct GpuTexture {
    GLuint id = 0;
    uint32_t version = ~0u;
    /// Mip levels left off when it was uploaded.
    int limit = 0;
};

/// An offscreen buffer of one size, sample count and colour format. One-sample colour is a texture, so
/// that it can be drawn stretched over another target; multisampled colour is a renderbuffer.
struct Offscreen {
    // The request after Normalised, which is what Acquire compares when it looks for a buffer to
    // reuse.
    RenderTarget shape;
    GLuint fbo = 0, color = 0, depth = 0;
    bool Textured() const { return shape.samples <= 1; }
    /// Frame serial of its last use; buffers left unused for a while are given back.
    uint64_t used = 0;
};

// A revision of -1 makes a new entry build on first use. A failed build keeps its revision, so it
// is not tried again until the shader's revision changes.
struct Program {
    GLuint id = 0;
    int revision = -1;
    bool failed = false;
    /// Frame serial whose constants are loaded.
    uint64_t frame = 0;
    // A uniform that the variant does not use stays at -1. GL ignores writes to location -1, so
    // LoadFrame needs no tests.
    GLint model = -1, viewProj = -1, cameraPos = -1, lightDir = -1, lightColor = -1, ambientSky = -1,
          ambientGround = -1, fogColor = -1, fogRange = -1, shadowMatrix = -1, shadowParams = -1;
    // Points into the property list of the shader's source, which must stay in place while this
    // program is in use.
    std::vector<std::pair<const ShaderProperty*, GLint>> properties;
};

// Returns 0 with the compiler's message in log on failure; the message is cut to what fits the
// buffer.
GLuint Compile(GLenum stage, const std::string& src, std::string& log) {
    const GLuint s = glCreateShader(stage);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

/// A linked program of the two stages, or 0 with the reason in log.
GLuint Link(const std::string& vertex, const std::string& fragment, std::string& log) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
    // The fragment stage is skipped when the vertex stage fails, so log keeps the first failure's
    // reason.
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, log) : 0;
    GLuint id = 0;
    if (vs && fs) {
        id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glLinkProgram(id);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buf[2048];
            glGetProgramInfoLog(id, sizeof buf, nullptr, buf);
            log = buf;
            glDeleteProgram(id);
            id = 0;
        }
    }
    // A linked program no longer needs its shader objects. Those still attached are only marked
    // here and go when the program is deleted.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return id;
}

// Flat triangles in pixels from the top-left, textured and tinted.
const char* screenVertex = R"(#version 330 core
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Color;
uniform vec2 u_ScreenSize;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = vec4(a_Position.x / u_ScreenSize.x * 2.0 - 1.0, 1.0 - a_Position.y / u_ScreenSize.y * 2.0, 0.0, 1.0);
}
)";
// The glyph atlas is white with coverage as alpha, so the product is the vertex colour faded by
// coverage.
const char* screenFragment = R"(#version 330 core
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() {
    o_Color = texture(u_Texture, v_UV) * v_Color;
}
)";

// One triangle over the whole target, sampling the scene's buffer; colour above 1 is clamped here.
const char* stretchVertex = R"(#version 330 core
out vec2 v_UV;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_UV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Alpha is written as 1, so whatever alpha blending left in the scene's buffer does not reach the
// output.
const char* stretchFragment = R"(#version 330 core
in vec2 v_UV;
uniform sampler2D u_Scene;
out vec4 o_Color;
void main() {
    o_Color = vec4(clamp(texture(u_Scene, v_UV).rgb, 0.0, 1.0), 1.0);
}
)";

// Depth testing and culling are on between calls, and whoever turns them off here turns them on
// again. Blending and the depth mask have no resting state: each drawing path in this class sets
// them through SetBlend.
class GLDevice final : public RenderDevice {
public:
    GLDevice() {
        // Made first because the vertex array of each uploaded mesh, the warm-up one included,
        // records this buffer's name.
        glGenBuffers(1, &instanceVbo);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Meshes wind clockwise seen from outside; the view's z flip keeps screen winding as it is.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Keeps the upper bound of the clamp in Normalised from falling below its lower bound of
        // 1.
        maxSamples = std::max(1, maxSamples);
        // A few pixels in the bottom-left corner under an identity view, wound as front faces.
        for (Vector3 corner :
             {Vector3{-1.0f, -1.0f, 0.0f}, Vector3{-1.0f, -0.9f, 0.0f}, Vector3{-0.9f, -1.0f, 0.0f}}) {
            Vertex v;
            v.position = corner;
            v.normal = {0.0f, 0.0f, -1.0f};
            warmMesh.vertices.push_back(v);
        }
        // Bottom left, then up, then right: clockwise on screen, which the front-face setting
        // above treats as facing the viewer.
        warmMesh.indices = {0, 1, 2};
        warmMesh.MarkChanged();
    }
    ~GLDevice() override {
        for (auto& [id, m] : meshes)
            Free(m);
        for (auto& [key, p] : programs)
            if (p.id) glDeleteProgram(p.id);
        for (auto& [id, t] : textures)
            glDeleteTextures(1, &t.id);
        // GL ignores the name 0 in these calls, so objects that were never made need no test.
        glDeleteBuffers(1, &instanceVbo);
        if (screen.program) glDeleteProgram(screen.program);
        glDeleteVertexArrays(1, &screen.vao);
        glDeleteBuffers(1, &screen.vbo);
        if (stretch.program) glDeleteProgram(stretch.program);
        glDeleteVertexArrays(1, &stretch.vao);
        for (auto& o : offscreens)
            Free(*o);
    }

    const char* Name() const override { return "gl"; }
    std::string DeviceName() const override { return Text(GL_RENDERER); }
    std::string Description() const override { return Text(GL_RENDERER) + ", OpenGL " + Text(GL_VERSION); }

    void Begin(const RenderTarget& target, Color clear, const FrameConstants& f) override {
        // Deleted meshes that this device never drew have no entry and are passed over.
        for (uint64_t id : Mesh::TakeRetiredIds()) {
            auto it = meshes.find(id);
            if (it == meshes.end()) continue;
            Free(it->second);
            meshes.erase(it);
        }
        for (uint64_t id : Texture::TakeRetiredIds()) {
            auto it = textures.find(id);
            if (it == textures.end()) continue;
            glDeleteTextures(1, &it->second.id);
            textures.erase(it);
        }
        // Stored before any draw because Use reads the shadow strength and the texture upload
        // reads the mip limit from it.
        frame = f;
        // The new serial differs from the one kept in each program, so each reloads its constants
        // when first used this frame. The first frame is 1, which leaves 0 free to mean not
        // loaded.
        ++frameSerial;
        DropUnused();
        Bind(target);
        // The same test as in Use, so the map is bound in just those frames whose draws may pick a
        // variant that samples it.
        if (frame.shadowStrength > 0.0f) shadowMap.Bind(ShadowUnit);
        // glClear obeys the depth mask, and a blended draw leaves it off. Without this line the
        // old depth values would survive the clear.
        glDepthMask(GL_TRUE);
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Use makes the program current, and the uniform calls below act on the current program. A
    // shader that did not build or a mesh without indices skips the draw.
    void Draw(const DrawItem& d) override {
        Program* p = Use(*d.material, false, d.receiveShadows);
        GpuMesh* m = Upload(*d.mesh);
        if (!p || !m) return;
        // Matrices go up without a transpose, so their floats must lie column by column.
        glUniformMatrix4fv(p->model, 1, GL_FALSE, d.model.Data());
        SetProperties(*p, *d.material, d.overrides);
        SetBlend(d.material->Blend());
        glBindVertexArray(m->vao);
        glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
    }

    void DrawInstanced(const InstancedDraw& b, bool receiveShadows) override {
        if (b.transforms.empty()) return;
        Program* p = Use(*b.material, true, receiveShadows);
        GpuMesh* m = Upload(*b.mesh);
        if (!p || !m) return;
        // Passing nullptr for an empty block saves a lookup per property.
        SetProperties(*p, *b.material, b.overrides.IsEmpty() ? nullptr : &b.overrides);
        SetBlend(b.material->Blend());
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(b.transforms.size() * sizeof(Matrix4x4));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW); // orphan the old contents
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, b.transforms.data());
        // Bound after the uploads, since uploading a mesh binds that mesh's own vertex array.
        glBindVertexArray(m->vao);
        glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.transforms.size()));
    }

    // The depth program is linked on first need through the same Link as the others. False means
    // that the map could not be started and no caster was drawn.
    bool DrawShadowMap(const ShadowMapDraw& map) override {
        if (!shadowMap.HasProgram()) {
            std::string log;
            const GLuint depth = Link(GLShadowMap::VertexSource(), GLShadowMap::FragmentSource(), log);
            shadowMap.SetProgram(depth, log);
        }
        if (!shadowMap.Begin(map.size, map.lightViewProjection)) return false;
        // Casters with no mesh or with an empty one are passed over, and the map is still
        // finished.
        for (const ShadowMapDraw::Caster& c : map.casters)
            if (GpuMesh* m = c.mesh ? Upload(*c.mesh) : nullptr) shadowMap.Draw(m->vao, m->indexCount, c.model);
        shadowMap.End();
        return true;
    }

    void DrawScreen(const Texture& texture, std::span<const ScreenVertex> triangles) override {
        if (triangles.empty() || width <= 0 || height <= 0) return;
        const GLuint tex = Upload(texture);
        if (!tex || !ScreenProgram()) return;
        glUseProgram(screen.program);
        // The size of the bound target turns pixels into clip space: x = 0 lands on -1 and x =
        // width on 1, while y is flipped because pixels count from the top.
        glUniform2f(screen.size, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(screen.sampler, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(screen.vao);
        glBindBuffer(GL_ARRAY_BUFFER, screen.vbo);
        const auto bytes = static_cast<GLsizeiptr>(triangles.size_bytes());
        glBufferData(GL_ARRAY_BUFFER, bytes, triangles.data(), GL_STREAM_DRAW);
        // Overlays paint in list order over whatever is there, and triangles of either winding
        // show.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        SetBlend(BlendMode::Alpha);
        // Leftover vertices that do not fill a triangle are cut: 7 vertices draw as 6.
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size() - triangles.size() % 3));
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    // Reads the target bound last, so call it before End, which binds the window. GL refuses to
    // read a multisampled buffer directly; such a picture has to go through ResolveTo first.
    bool ReadPixels(Image& out) override {
        if (width <= 0 || height <= 0) return false;
        out.Resize(width, height);
        std::vector<uint8_t> raw(out.rgba.size());
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL's first row is the bottom one.
        const size_t row = static_cast<size_t>(width) * 4;
        // With a height of 3, output row 0 comes from raw row 2.
        for (int y = 0; y < height; ++y)
            std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row,
                        &out.rgba[static_cast<size_t>(y) * row]);
        return glGetError() == GL_NO_ERROR;
    }

    void ResolveTo(const RenderTarget& output) override {
        if (!current || output.width <= 0 || output.height <= 0) return; // the window was drawn already
        Offscreen* from = current;
        // A picture already in a buffer of the wanted shape needs no copy. The request is
        // normalised first because stored shapes are.
        if (Normalised(output) == from->shape) return;
        if (!from->Textured()) {
            // Samples resolve only at the same size and format: into a one-sample copy.
            RenderTarget single = from->shape;
            single.samples = 1;
            // Acquire may add to the list while from still points at an entry. That is fine
            // because each buffer is allocated on its own and only its pointer moves. The copy
            // keeps the colour format, so values above 1 last until the stretch shader clamps
            // them.
            Offscreen& mid = Acquire(single);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, from->fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mid.fbo);
            glBlitFramebuffer(0, 0, single.width, single.height, 0, 0, single.width, single.height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            from = &mid;
        }
        const GLuint source = from->color;
        // From here on the output is the bound target, and its size is the one that DrawScreen and
        // ReadPixels use.
        Bind(output);
        // A drawn triangle rather than a framebuffer blit: the software driver's scaled blits cost
        // several times what sampling the texture does.
        if (!StretchProgram()) return;
        glUseProgram(stretch.program);
        glUniform1i(stretch.sampler, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glBindVertexArray(stretch.vao);
        // With the depth test off nothing is written to depth either: only colour is carried over.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        SetBlend(BlendMode::Opaque);
        // No vertex data is read. The ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1,
        // 3), a triangle that covers the whole target without a diagonal seam.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    // Builds a variant and draws a tiny triangle with it, because drivers may put off part of the
    // compile until a program's first draw. The triangle lands in whatever target is bound.
    void Prepare(const ShaderVariant& v) override {
        if (!v.shader) return;
        // The shadow choice is taken from the variant and not from the frame, so shadowed programs
        // can be built before any frame has shadows.
        Program* p = ProgramFor(*v.shader, v.keywords, v.instanced, v.shadows);
        GpuMesh* m = Upload(warmMesh);
        if (!p || !m) return;
        const Matrix4x4 identity;
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, identity.Data());
        p->frame = 0; // the next real draw loads the frame's view again
        // There is no material here, so the shader's default values stand in for one.
        for (const auto& [prop, loc] : p->properties)
            if (prop->type == ShaderPropertyType::Float)
                glUniform1f(loc, prop->defaultValue[0]);
            else
                glUniform4fv(loc, 1, prop->defaultValue.data());
        SetBlend(v.blend);
        glBindVertexArray(m->vao);
        if (v.instanced) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            // The instanced variant reads its model matrix from this buffer, so one identity
            // matrix is put there for the single instance.
            glBufferData(GL_ARRAY_BUFFER, sizeof(Matrix4x4), identity.Data(), GL_STREAM_DRAW);
            glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, 1);
        } else {
            glUniformMatrix4fv(p->model, 1, GL_FALSE, identity.Data());
            glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
        }
    }

    int ProgramsBuilt() const override { return programsBuilt; }

    // After this ResolveTo does nothing until the next Begin, because no offscreen buffer is
    // current.
    void End() override {
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        current = nullptr;
    }

private:
    static std::string Text(GLenum what) {
        // glGetString gives null on an error, and building a std::string from null is not allowed.
        const auto* s = reinterpret_cast<const char*>(glGetString(what));
        return s ? s : "?";
    }
    static void Free(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    // Returns nullptr for a mesh without indices, and remembers its version so that it is not
    // uploaded again. The pointer stays good until Begin erases the entry, since growing an
    // unordered_map does not move its elements.
    GpuMesh* Upload(const Mesh& mesh) {
        GpuMesh& m = meshes[mesh.Id()];
        if (m.version == mesh.Version()) return m.indexCount > 0 ? &m : nullptr;
        // The layout is recorded once. Each attribute pointer captures the buffer bound at that
        // moment, so later uploads must refill the same buffers and not make new ones.
        if (!m.vao) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            const GLsizei stride = sizeof(Vertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(Vertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(Vertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(Vertex, color)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(Vertex, uv)));
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            // A mat4 attribute is fed as four vec4 columns, column 2 starting at byte 32. The
            // divisor of 1 steps it once per instance and not per vertex.
            for (GLuint col = 0; col < 4; ++col) {
                glEnableVertexAttribArray(4 + col);
                glVertexAttribPointer(4 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                      reinterpret_cast<void*>(static_cast<size_t>(col) * 4 * sizeof(float)));
                glVertexAttribDivisor(4 + col, 1);
            }
            // The index buffer binding is part of the vertex array, so binding the array later is
            // enough to draw.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        }
        // The array comes first, so that the index data goes to this mesh's buffer and not to that
        // of the array bound before. The vertex buffer is bound again because the layout step
        // leaves the instance buffer in its place.
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        m.version = mesh.Version();
        m.indexCount = static_cast<GLsizei>(mesh.indices.size());
        return m.indexCount > 0 ? &m : nullptr;
    }

    GLuint Upload(const Texture& texture) {
        const Image& img = texture.pixels;
        // glTexImage2D reads as many bytes as the size implies, so an image whose data does not
        // match its width and height is refused.
        if (img.Empty() || img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4) return 0;
        GpuTexture& t = textures[texture.Id()];
        // Only mipmapped textures give up levels. A changed limit counts as out of date, just as a
        // changed version does.
        const int limit = texture.mipmaps ? std::max(0, frame.mipmapLimit) : 0;
        if (t.version == texture.Version() && t.limit == limit) return t.id;
        if (!t.id) glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The levels left off are never sent: the device keeps only the smaller ones.
        Image reduced;
        const Image* top = &img;
        // Each round halves the image: 256x64 with a limit of 2 goes up as 64x16. It stops at 1x1
        // whatever the limit.
        for (int i = 0; i < limit && (top->width > 1 || top->height > 1); ++i) {
            reduced = top->HalfSize();
            top = &reduced;
        }
        // Rows go up as stored, so texture coordinate v = 0 is the image's top row.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, top->width, top->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     top->rgba.data());
        if (texture.mipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            // GL's default filter expects mip levels, and a texture without them would count as
            // incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t.version = texture.Version();
        t.limit = limit;
        return t.id;
    }

    /// Links a built-in program on first use; after a failure (logged once) it is never tried again.
    static bool LinkOnce(GLuint& program, bool& failed, const char* vertex, const char* fragment,
                         const char* what) {
        if (program) return true;
        if (failed) return false;
        std::string log;
        program = Link(vertex, fragment, log);
        failed = !program;
        if (failed) Log::Errorf("RENDER the {} program does not build: {}", what, log);
        return !failed;
    }

    // The layout is set up together with the program. The vertex array remembers screen.vbo, so
    // DrawScreen only has to refill that buffer.
    bool ScreenProgram() {
        if (screen.program) return true;
        if (!LinkOnce(screen.program, screen.failed, screenVertex, screenFragment, "screen overlay"))
            return false;
        screen.size = glGetUniformLocation(screen.program, "u_ScreenSize");
        screen.sampler = glGetUniformLocation(screen.program, "u_Texture");
        glGenVertexArrays(1, &screen.vao);
        glGenBuffers(1, &screen.vbo);
        glBindVertexArray(screen.vao);
        glBindBuffer(GL_ARRAY_BUFFER, screen.vbo);
        const GLsizei stride = sizeof(ScreenVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(ScreenVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(ScreenVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(ScreenVertex, color)));
        return true;
    }

    // The material must have a shader. An object that receives shadows still gets the plain
    // variant when the frame's shadow strength is 0, which spares the map lookup.
    Program* Use(const Material& mat, bool instanced, bool receiveShadows) {
        return ProgramFor(*mat.GetShader(), mat.Keywords(), instanced,
                          receiveShadows && frame.shadowStrength > 0.0f);
    }

    Program* ProgramFor(const Shader& shader, const std::vector<std::string>& keywords, bool instanced,
                        bool shadows) {
        // Shaders that take no shadows drop the flag here, so they do not build a second,
        // identical program.
        shadows = shadows && shader.Source().receivesShadows;
        // The key names the variant, for example Lit|EMISSION|INSTANCING|SHADOWS. Keywords enter
        // in list order, so the same set in another order is another entry.
        std::string key = shader.Name();
        for (const std::string& k : keywords)
            key += '|' + k;
        if (instanced) key += "|INSTANCING";
        if (shadows) key += "|SHADOWS";
        // References into a std::map stay valid as it grows, and entries are kept until the device
        // goes, so the returned pointer may be held.
        Program& p = programs[key];
        if (p.revision != shader.Revision()) {
            // The defines are needed only when the program is (re)built.
            std::string defines;
            for (const std::string& k : keywords)
                defines += "#define " + k + "\n";
            if (instanced) defines += "#define INSTANCING\n";
            if (shadows) defines += "#define SHADOWS\n";
            Build(p, shader, defines, key);
        }
        // Tested after the revision, so a shader that failed gets another try once its revision
        // changes.
        if (p.failed) return nullptr;
        glUseProgram(p.id);
        // Uniform values live in the program, so one load per frame serves all its draws.
        if (p.frame != frameSerial) {
            p.frame = frameSerial;
            LoadFrame(p);
        }
        return &p;
    }

    void Build(Program& p, const Shader& shader, const std::string& defines, const std::string& key) {
        if (p.id) glDeleteProgram(p.id);
        // The reset also clears the frame serial and the property list, both of which belonged to
        // the old program.
        p = Program{};
        p.revision = shader.Revision();
        // GLSL wants #version ahead of everything but comments and blanks, and the defines must
        // come before the code that tests them.
        const std::string head = "#version 330 core\n" + defines;
        std::string log;
        p.id = Link(head + shader.Source().vertex, head + shader.Source().fragment, log);
        // Counts attempts, including those that fail.
        ++programsBuilt;
        if (!p.id) {
            p.failed = true;
            Log::Errorf("RENDER shader '{}' does not build: {}", key, log);
            return;
        }
        auto at = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.model = at("u_Model");
        p.viewProj = at("u_ViewProj");
        p.cameraPos = at("u_CameraPos");
        p.lightDir = at("u_LightDir");
        p.lightColor = at("u_LightColor");
        p.ambientSky = at("u_AmbientSky");
        p.ambientGround = at("u_AmbientGround");
        p.fogColor = at("u_FogColor");
        p.fogRange = at("u_FogRange");
        p.shadowMatrix = at("u_ShadowMatrix");
        p.shadowParams = at("u_ShadowParams");
        if (const GLint map = at("u_ShadowMap"); map >= 0) {
            // The sampler's unit is kept in the program, so it is set once here; glUniform needs
            // the program to be current.
            glUseProgram(p.id);
            glUniform1i(map, ShadowUnit);
        }
        for (const ShaderProperty& prop : shader.Source().properties) {
            const GLint loc = at(prop.name.c_str());
            // A property whose uniform was compiled out of this variant is left off, so
            // SetProperties skips it on each draw.
            if (loc >= 0) p.properties.emplace_back(&prop, loc);
        }
    }

    // Writes to the program in use, so ProgramFor calls it right after glUseProgram.
    void LoadFrame(const Program& p) const {
        const FrameConstants& f = frame;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, f.viewProjection.Data());
        glUniform3f(p.cameraPos, f.cameraPosition.x, f.cameraPosition.y, f.cameraPosition.z);
        glUniform3f(p.lightDir, f.lightDirection.x, f.lightDirection.y, f.lightDirection.z);
        glUniform3f(p.lightColor, f.lightColor.r, f.lightColor.g, f.lightColor.b);
        glUniform3f(p.ambientSky, f.ambientSky.r, f.ambientSky.g, f.ambientSky.b);
        glUniform3f(p.ambientGround, f.ambientGround.r, f.ambientGround.g, f.ambientGround.b);
        glUniform4f(p.fogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b, f.fogColor.a);
        glUniform2f(p.fogRange, f.fogStart, f.fogEnd);
        glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, f.shadowMatrix.Data());
        // Packed in the order ShadowLight reads them: x strength, y normal offset, z depth bias, w
        // distance.
        glUniform4f(p.shadowParams, f.shadowStrength, f.shadowNormalOffset, f.shadowDepthBias, f.shadowDistance);
    }

    // An override wins over the material's value. Each draw sets the whole list, so nothing is
    // carried over from the material drawn before with the same program.
    static void SetProperties(const Program& p, const Material& mat, const MaterialPropertyBlock* overrides) {
        for (const auto& [prop, loc] : p.properties) {
            const PropertyValue* o = overrides ? overrides->Find(prop->id) : nullptr;
            const PropertyValue v = o ? *o : mat.Value(prop->id);
            if (prop->type == ShaderPropertyType::Float)
                glUniform1f(loc, v[0]);
            else
                glUniform4fv(loc, 1, v.data());
        }
    }

    // Blended surfaces are tested against depth but do not write it, so one drawn later behind
    // them still shows. With a source of 1 at alpha 0.25 over 0.4, alpha blending gives 0.25 + 0.3
    // = 0.55 and the additive mode 0.65.
    static void SetBlend(BlendMode mode) {
        if (mode == BlendMode::Opaque) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            return;
        }
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        if (mode == BlendMode::Alpha)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }

    /// The requested target as this device can make it: at least one pixel, samples within the driver's
    /// limit.
    RenderTarget Normalised(RenderTarget t) const {
        t.width = std::max(1, t.width);
        t.height = std::max(1, t.height);
        // With a driver limit of 4, a request for 8 samples becomes 4 and one for 0 becomes 1. The
        // window is described as one sample without float colour.
        t.samples = t.offscreen ? std::clamp(t.samples, 1, maxSamples) : 1;
        if (!t.offscreen) t.hdr = false;
        return t;
    }

    // Sets the size and the current buffer together with the binding, because drawing, reading and
    // resolving all rely on the three agreeing.
    void Bind(const RenderTarget& target) {
        width = target.width;
        height = target.height;
        if (target.offscreen) {
            current = &Acquire(target);
            glBindFramebuffer(GL_FRAMEBUFFER, current->fbo);
        } else {
            current = nullptr;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        glViewport(0, 0, width, height);
    }

    // Finds a buffer of exactly this shape or makes one, and marks it used. Making one leaves it
    // bound as the framebuffer, so callers bind what they want afterwards.
    Offscreen& Acquire(const RenderTarget& target) {
        const RenderTarget shape = Normalised(target);
        for (auto& o : offscreens)
            if (o->shape == shape) {
                o->used = frameSerial;
                return *o;
            }
        auto o = std::make_unique<Offscreen>();
        o->shape = shape;
        o->used = frameSerial;
        glGenFramebuffers(1, &o->fbo);
        glGenRenderbuffers(1, &o->depth);
        const GLenum format = shape.hdr ? GL_RGBA16F : GL_RGBA8;
        // Asking for 0 samples gives ordinary storage, which matches a texture; colour and depth
        // must have the same sample count for the framebuffer to be complete.
        const GLsizei samples = o->Textured() ? 0 : shape.samples;
        if (o->Textured()) {
            glGenTextures(1, &o->color);
            glBindTexture(GL_TEXTURE_2D, o->color);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), shape.width, shape.height, 0, GL_RGBA,
                         shape.hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            glGenRenderbuffers(1, &o->color);
            glBindRenderbuffer(GL_RENDERBUFFER, o->color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, shape.width, shape.height);
        }
        // Depth is a renderbuffer in both cases because it is never sampled.
        glBindRenderbuffer(GL_RENDERBUFFER, o->depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, shape.width,
                                         shape.height);
        glBindFramebuffer(GL_FRAMEBUFFER, o->fbo);
        if (o->Textured())
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, o->color, 0);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o->color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, o->depth);
        // An incomplete buffer is logged and kept in the list, so the message comes once per
        // buffer made and not on each frame.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Errorf("RENDER offscreen target {}x{} ({} samples{}) is incomplete", shape.width,
                        shape.height, shape.samples, shape.hdr ? ", float colour" : "");
        offscreens.push_back(std::move(o));
        // The object is held by pointer, so this reference survives later additions to the list.
        return *offscreens.back();
    }

    void DropUnused() {
        // A few frames of grace: a frame may draw through several targets, a test through many sizes.
        constexpr uint64_t Grace = 8;
        std::erase_if(offscreens, [&](const std::unique_ptr<Offscreen>& o) {
            // A buffer last used in frame 10 is kept through frame 18 and freed in frame 19.
            if (o->used + Grace >= frameSerial) return false;
            Free(*o);
            return true;
        });
    }

    static void Free(Offscreen& o) {
        glDeleteFramebuffers(1, &o.fbo);
        // Must make the same choice as Acquire, since textures and renderbuffers have separate
        // sets of names.
        if (o.Textured())
            glDeleteTextures(1, &o.color);
        else
            glDeleteRenderbuffers(1, &o.color);
        glDeleteRenderbuffers(1, &o.depth);
    }

    bool StretchProgram() {
        if (stretch.program) return true;
        if (!LinkOnce(stretch.program, stretch.failed, stretchVertex, stretchFragment, "scene copy"))
            return false;
        stretch.sampler = glGetUniformLocation(stretch.program, "u_Scene");
        // The array stays empty, but the core profile refuses to draw with none bound.
        glGenVertexArrays(1, &stretch.vao);
        return true;
    }

    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::map<std::string, Program> programs;
    std::unordered_map<uint64_t, GpuTexture> textures;
    struct {
        GLuint program = 0, vao = 0, vbo = 0;
        GLint size = -1, sampler = -1;
        bool failed = false;
    } screen;
    struct {
        GLuint program = 0, vao = 0;
        GLint sampler = -1;
        bool failed = false;
    } stretch;
    GLuint instanceVbo = 0;
    /// The lit shaders find the shadow map on this texture unit; screen drawing keeps unit 0.
    static constexpr int ShadowUnit = 1;
    GLShadowMap shadowMap;
    std::vector<std::unique_ptr<Offscreen>> offscreens;
    /// The offscreen buffer drawn into; nullptr while the window is.
    Offscreen* current = nullptr;
    GLint maxSamples = 1;
    Mesh warmMesh{"DeviceWarmUp"};
    int programsBuilt = 0;
    // Size of the target bound last; it keeps its value after End.
    int width = 0, height = 0;
    FrameConstants frame;
    uint64_t frameSerial = 0;
};
} // namespace

// Needs a current context, whose version is read as major times ten plus minor: 33 is 3.3, and 21
// is reported as 2.1. Below 3.3 it returns nullptr with the reason in error, which is left
// untouched on success.
std::unique_ptr<RenderDevice> CreateGLDevice(std::string& error) {
    const int version = epoxy_gl_version();
    if (version < 33) {
        error = "OpenGL 3.3 is needed, the context offers " + std::to_string(version / 10) + "." +
                std::to_string(version % 10);
        return nullptr;
    }
    return std::make_unique<GLDevice>();
}
