#pragma once
#include "Engine/Core/Matrix4x4.h"

#include <epoxy/gl.h>

#include <string>

/// The GL device's shadow map: a square depth texture drawn from the light, looked up by the lit
/// shaders through a comparing sampler. Made on first use; resized when asked for another size.
class GLShadowMap {
public:
    GLShadowMap() = default;
    GLShadowMap(const GLShadowMap&) = delete;
    GLShadowMap& operator=(const GLShadowMap&) = delete;
    ~GLShadowMap();

    /// The depth program's stages; the device links them and hands the program over.
    static const char* VertexSource();
    static const char* FragmentSource();
    /// Takes the linked depth program (0 when it failed to build; log says why).
    void SetProgram(GLuint linked, const std::string& log);
    bool HasProgram() const { return program != 0 || failed; }

    /// Binds the map's framebuffer, cleared to the far plane, with the depth program for the light's
    /// view and projection. False when the map cannot be made (the reason is logged once).
    bool Begin(int size, const Matrix4x4& lightViewProjection);
    /// One caster's triangles, its vertex array bound as the device made it.
    void Draw(GLuint vao, GLsizei indexCount, const Matrix4x4& model) const;
    /// Puts back the state the device's frames expect (culling, no depth offset).
    void End() const;
    /// The depth texture on the given texture unit; the active unit goes back to 0.
    void Bind(int unit) const;
    bool Made() const { return texture != 0; }

private:
    bool Make(int size);
    void Free();

    GLuint fbo = 0, texture = 0, program = 0;
    GLint model = -1, lightViewProj = -1;
    int size = 0;
    bool failed = false;
};
