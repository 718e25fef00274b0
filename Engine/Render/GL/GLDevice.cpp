#include "Engine/Render/GL/GLDevice.h"

#include "Engine/Render/GL/GLShadowMap.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/Texture.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
static_assert(sizeof(Vertex) == 48, "the vertex layout below assumes packed floats");
static_assert(sizeof(ScreenVertex) == 32, "the screen vertex layout below assumes packed floats");

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint32_t version = ~0u;
    GLsizei indexCount = 0;
};

struct GpuTexture {
    GLuint id = 0;
    uint32_t version = ~0u;
};

struct Program {
    GLuint id = 0;
    int revision = -1;
    bool failed = false;
    /// Frame serial whose constants are loaded.
    uint64_t frame = 0;
    GLint model = -1, viewProj = -1, cameraPos = -1, lightDir = -1, lightColor = -1, ambientSky = -1,
          ambientGround = -1, fogColor = -1, fogRange = -1, shadowMatrix = -1, shadowParams = -1;
    std::vector<std::pair<const ShaderProperty*, GLint>> properties;
};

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
const char* screenFragment = R"(#version 330 core
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() {
    o_Color = texture(u_Texture, v_UV) * v_Color;
}
)";

class GLDevice final : public RenderDevice {
public:
    GLDevice() {
        glGenBuffers(1, &instanceVbo);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Meshes wind clockwise seen from outside; the view's z flip keeps screen winding as it is.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    ~GLDevice() override {
        for (auto& [id, m] : meshes)
            Free(m);
        for (auto& [key, p] : programs)
            if (p.id) glDeleteProgram(p.id);
        for (auto& [id, t] : textures)
            glDeleteTextures(1, &t.id);
        glDeleteBuffers(1, &instanceVbo);
        if (screen.program) glDeleteProgram(screen.program);
        glDeleteVertexArrays(1, &screen.vao);
        glDeleteBuffers(1, &screen.vbo);
        DropTarget();
    }

    const char* Name() const override { return "gl"; }
    std::string DeviceName() const override { return Text(GL_RENDERER); }
    std::string Description() const override { return Text(GL_RENDERER) + ", OpenGL " + Text(GL_VERSION); }

    void Begin(const RenderTarget& target, Color clear, const FrameConstants& f) override {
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
        frame = f;
        ++frameSerial;
        width = target.width;
        height = target.height;
        if (target.offscreen)
            BindOffscreen(target.width, target.height);
        else
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        if (frame.shadowStrength > 0.0f) shadowMap.Bind(ShadowUnit);
        glDepthMask(GL_TRUE);
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void Draw(const DrawItem& d) override {
        Program* p = Use(*d.material, false);
        GpuMesh* m = Upload(*d.mesh);
        if (!p || !m) return;
        glUniformMatrix4fv(p->model, 1, GL_FALSE, d.model.Data());
        SetProperties(*p, *d.material, d.overrides);
        SetBlend(d.material->Blend());
        glBindVertexArray(m->vao);
        glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
    }

    void DrawInstanced(const InstancedDraw& b) override {
        if (b.transforms.empty()) return;
        Program* p = Use(*b.material, true);
        GpuMesh* m = Upload(*b.mesh);
        if (!p || !m) return;
        SetProperties(*p, *b.material, b.overrides.IsEmpty() ? nullptr : &b.overrides);
        SetBlend(b.material->Blend());
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(b.transforms.size() * sizeof(Matrix4x4));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW); // orphan the old contents
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, b.transforms.data());
        glBindVertexArray(m->vao);
        glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.transforms.size()));
    }

    bool DrawShadowMap(const ShadowMapDraw& map) override {
        if (!shadowMap.HasProgram()) {
            std::string log;
            const GLuint depth = Link(GLShadowMap::VertexSource(), GLShadowMap::FragmentSource(), log);
            shadowMap.SetProgram(depth, log);
        }
        if (!shadowMap.Begin(map.size, map.lightViewProjection)) return false;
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
        glUniform2f(screen.size, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(screen.sampler, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(screen.vao);
        glBindBuffer(GL_ARRAY_BUFFER, screen.vbo);
        const auto bytes = static_cast<GLsizeiptr>(triangles.size_bytes());
        glBufferData(GL_ARRAY_BUFFER, bytes, triangles.data(), GL_STREAM_DRAW);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        SetBlend(BlendMode::Alpha);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size() - triangles.size() % 3));
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    bool ReadPixels(Image& out) override {
        if (width <= 0 || height <= 0) return false;
        out.Resize(width, height);
        std::vector<uint8_t> raw(out.rgba.size());
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL's first row is the bottom one.
        const size_t row = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row,
                        &out.rgba[static_cast<size_t>(y) * row]);
        return glGetError() == GL_NO_ERROR;
    }

    void End() override {
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    static std::string Text(GLenum what) {
        const auto* s = reinterpret_cast<const char*>(glGetString(what));
        return s ? s : "?";
    }
    static void Free(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    GpuMesh* Upload(const Mesh& mesh) {
        GpuMesh& m = meshes[mesh.Id()];
        if (m.version == mesh.Version()) return m.indexCount > 0 ? &m : nullptr;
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
            for (GLuint col = 0; col < 4; ++col) {
                glEnableVertexAttribArray(4 + col);
                glVertexAttribPointer(4 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                      reinterpret_cast<void*>(static_cast<size_t>(col) * 4 * sizeof(float)));
                glVertexAttribDivisor(4 + col, 1);
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        }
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
        if (img.Empty() || img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4) return 0;
        GpuTexture& t = textures[texture.Id()];
        if (t.version == texture.Version()) return t.id;
        if (!t.id) glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Rows go up as stored, so texture coordinate v = 0 is the image's top row.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.rgba.data());
        if (texture.mipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t.version = texture.Version();
        return t.id;
    }

    bool ScreenProgram() {
        if (screen.program) return true;
        if (screen.failed) return false;
        std::string log;
        screen.program = Link(screenVertex, screenFragment, log);
        if (!screen.program) {
            screen.failed = true;
            Log::Errorf("RENDER the screen overlay program does not build: {}", log);
            return false;
        }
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

    Program* Use(const Material& mat, bool instanced) {
        const Shader& shader = *mat.GetShader();
        std::string key = shader.Name();
        std::string defines;
        for (const std::string& k : mat.Keywords()) {
            key += '|' + k;
            defines += "#define " + k + "\n";
        }
        if (instanced) {
            key += "|INSTANCING";
            defines += "#define INSTANCING\n";
        }
        Program& p = programs[key];
        if (p.revision != shader.Revision()) Build(p, shader, defines, key);
        if (p.failed) return nullptr;
        glUseProgram(p.id);
        if (p.frame != frameSerial) {
            p.frame = frameSerial;
            LoadFrame(p);
        }
        return &p;
    }

    void Build(Program& p, const Shader& shader, const std::string& defines, const std::string& key) {
        if (p.id) glDeleteProgram(p.id);
        p = Program{};
        p.revision = shader.Revision();
        const std::string head = "#version 330 core\n" + defines;
        std::string log;
        p.id = Link(head + shader.Source().vertex, head + shader.Source().fragment, log);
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
            glUseProgram(p.id);
            glUniform1i(map, ShadowUnit);
        }
        for (const ShaderProperty& prop : shader.Source().properties) {
            const GLint loc = at(prop.name.c_str());
            if (loc >= 0) p.properties.emplace_back(&prop, loc);
        }
    }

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
        glUniform4f(p.shadowParams, f.shadowStrength, f.shadowNormalOffset, f.shadowDepthBias, f.shadowDistance);
    }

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

    void BindOffscreen(int w, int h) {
        if (!fbo || fboW != w || fboH != h) {
            DropTarget();
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &colorRb);
            glGenRenderbuffers(1, &depthRb);
            glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                Log::Errorf("RENDER offscreen target {}x{} is incomplete", w, h);
            fboW = w;
            fboH = h;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    void DropTarget() {
        if (!fbo) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colorRb);
        glDeleteRenderbuffers(1, &depthRb);
        fbo = colorRb = depthRb = 0;
        fboW = fboH = 0;
    }

    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::map<std::string, Program> programs;
    std::unordered_map<uint64_t, GpuTexture> textures;
    struct {
        GLuint program = 0, vao = 0, vbo = 0;
        GLint size = -1, sampler = -1;
        bool failed = false;
    } screen;
    GLuint instanceVbo = 0;
    /// The lit shaders find the shadow map on this texture unit; screen drawing keeps unit 0.
    static constexpr int ShadowUnit = 1;
    GLShadowMap shadowMap;
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fboW = 0, fboH = 0;
    int width = 0, height = 0;
    FrameConstants frame;
    uint64_t frameSerial = 0;
};
} // namespace

std::unique_ptr<RenderDevice> CreateGLDevice(std::string& error) {
    const int version = epoxy_gl_version();
    if (version < 33) {
        error = "OpenGL 3.3 is needed, the context offers " + std::to_string(version / 10) + "." +
                std::to_string(version % 10);
        return nullptr;
    }
    return std::make_unique<GLDevice>();
}
