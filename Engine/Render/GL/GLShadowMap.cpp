/*
 * Renders scene depth from a light into a square texture that later shaders sample with a built-in
 * depth comparison. A linked program must arrive through SetProgram before Begin can succeed; Draw
 * then runs once per caster, End closes the pass and Bind exposes the result. Draw relies on the
 * program and framebuffer Begin left bound, so it belongs between Begin and End. A failed build or
 * allocation sets a flag that makes later Begin calls return false at once.
 */
#include "Engine/Render/GL/GLShadowMap.h"

#include "Engine/Core/Log.h"

namespace {
const char* depthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
uniform mat4 u_Model;
uniform mat4 u_LightViewProj;
void main() {
    gl_Position = u_LightViewProj * (u_Model * vec4(a_Position, 1.0));
}
)";
const char* depthFragment = R"(#version 330 core
void main() {}
)";

} // namespace

GLShadowMap::~GLShadowMap() {
    Free();
    if (program) glDeleteProgram(program);
}

void GLShadowMap::Free() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    // Zeroed names keep a second Free from deleting twice, and size 0 makes Begin allocate again.
    fbo = texture = 0;
    size = 0;
}

const char* GLShadowMap::VertexSource() {
    return depthVertex;
}

const char* GLShadowMap::FragmentSource() {
    return depthFragment;
}

void GLShadowMap::SetProgram(GLuint linked, const std::string& log) {
    if (program) glDeleteProgram(program);
    program = linked;
    if (!program) {
        failed = true;
        Log::Errorf("RENDER no shadows: the depth program does not build: {}", log);
        return;
    }
    model = glGetUniformLocation(program, "u_Model");
    lightViewProj = glGetUniformLocation(program, "u_LightViewProj");
}

bool GLShadowMap::Make(int wanted) {
    Free();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer reserves storage without uploading; Begin's clear gives it its first
    // contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, wanted, wanted, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Linear filtering of a comparing sampler blends four depth tests: soft edges for one lookup.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup yields the test result, not the depth: against a stored 0.5, reference 0.4 passes
    // as 1 and 0.6 gives 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // There is no colour attachment, so colour drawing and reading are switched off.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::Errorf("RENDER no shadows: the {}x{} shadow map is incomplete", wanted, wanted);
        Free();
        return false;
    }
    // Set only after the completeness check, so a nonzero size means a usable map.
    size = wanted;
    return true;
}

bool GLShadowMap::Begin(int wanted, const Matrix4x4& lightViewProjection) {
    if (failed || !program || wanted <= 0) return false;
    // A 1024 map is reused while 1024 is asked for; asking for 2048 frees and rebuilds it.
    if (size != wanted && !Make(wanted)) {
        failed = true;
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    // glClear obeys the depth mask, so writes must be on first.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces, pushed back by their slope: open meshes cast too, and none shades itself.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(program);
    glUniformMatrix4fv(lightViewProj, 1, GL_FALSE, lightViewProjection.Data());
    return true;
}

void GLShadowMap::Draw(GLuint vao, GLsizei indexCount, const Matrix4x4& m) const {
    glUniformMatrix4fv(model, 1, GL_FALSE, m.Data());
    glBindVertexArray(vao);
    // The null pointer is offset 0 into the index buffer recorded in the vertex array.
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

// The viewport, disabled blending and current program stay as Begin set them.
void GLShadowMap::End() const {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLShadowMap::Bind(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}
