/*
 * Implements the render device over an OpenGL 3.3 core context through one shader program that
 * Initialize compiles and links; until then, and after Release, most calls do nothing or return 0
 * or false. Vertex buffers and textures sit in tables indexed by handle, and each vertex buffer
 * keeps a shadow copy that Lock hands out and Unlock or UnlockRange sends to GL. Transforms are
 * only stored until DrawTriangles uploads them, and uniform settings reach only the program in
 * use, so drawing calls belong between BeginScene and EndScene.
 */
#include "render/gl_device.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvik {

namespace {

// Attribute locations 0, 1 and 2 are the ones SetStream points at position, diffuse colour and
// texture pair.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 uv;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
out vec4 gColour;
out vec2 gUv;
void main() {
  // Row-vector matrices arrive transposed, so column-vector order applies.
  vec4 p = projection * view * world * vec4(position, 1.0);
  p.z = p.z * 2.0 - p.w;  // depth 0..1 to OpenGL's -1..1
  gl_Position = p;
  gColour = colour;
  gUv = uv;
}
)";

// Each triangle carries the box of its texture coordinates: the rectangle of
// the page its texture occupies, which filtering must not leave.
const char* kGeometryShader = R"(#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec4 gColour[];
in vec2 gUv[];
out vec4 vColour;
out vec2 vUv;
flat out vec4 vBounds;
void main() {
  vec2 lo = min(min(gUv[0], gUv[1]), gUv[2]);
  vec2 hi = max(max(gUv[0], gUv[1]), gUv[2]);
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    vColour = gColour[i];
    vUv = gUv[i];
    vBounds = vec4(lo, hi);
    EmitVertex();
  }
  EndPrimitive();
}
)";

// The mip level, traced: a 256-texel page with rho 3 texels per pixel gives ceil(log2 3 + 0.05) =
// ceil(1.63) = 2, so the margin is 0.5 * 4 / 256, two texels inside the face's box. With mipLevels
// 0 the margin is half a texel. The margin never exceeds half the box, so the clamp range cannot
// invert on a tiny face.
const char* kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
flat in vec4 vBounds;
uniform sampler2D page;
uniform bool textured;
uniform bool blended;
uniform int mipLevels;
out vec4 colour;
void main() {
  vec4 c = vColour;
  if (textured) {
    // Packed textures share a page: the sample stays far enough inside the
    // face's own rectangle that no filtered texel of the mip level in use
    // reaches a neighbour.
    vec2 size = vec2(textureSize(page, 0));
    vec2 dx = dFdx(vUv), dy = dFdy(vUv);
    float rho = max(length(dx * size), length(dy * size));
    float level = clamp(ceil(log2(max(rho, 1e-6)) + 0.05), 0.0, float(mipLevels));
    vec2 margin = min(vec2(0.5 * exp2(level)) / size, (vBounds.zw - vBounds.xy) * 0.5);
    vec2 uv = clamp(vUv, vBounds.xy + margin, vBounds.zw - margin);
    vec4 texel = textureGrad(page, uv, dx, dy);
    if (texel.a < 0.5) discard;  // see-through texels are not drawn
    c *= texel;  // the texture modulated by the diffuse colour
  }
  colour = vec4(c.rgb, blended ? c.a : 1.0);
}
)";

}  // namespace

// Returns false without a current context (GLX is checked only when no EGL context is current),
// below GL 3.3 (epoxy reports 33), or when a shader fails to compile or the program fails to link;
// ready then stays false.
bool GLDevice::Initialize() {
  // GL functions come from the current context, made by EGL or by the window
  // system (GLX): one of them must have one.
  const bool eglCurrent = epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT;
  const bool glxCurrent = !eglCurrent && glXGetCurrentContext() != nullptr;
  if (!eglCurrent && !glxCurrent) return false;
  if (epoxy_gl_version() < 33) return false;
  // A shader that fails to compile is deleted and shows as 0 in the list below.
  auto compile = [&](GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) glDeleteShader(s);
    return ok ? s : 0u;
  };
  // Without the geometry stage the vertex stage feeds the fragment stage,
  // whose face rectangle is then the whole page.
  std::string vertexSource = kVertexShader, fragmentSource = kFragmentShader;
  // Without the geometry stage, the vertex outputs are renamed to the fragment inputs and vBounds
  // becomes the whole page, so the clamp keeps only the mip margin from the page's edges.
  if (!clampToFaces) {
    auto rename = [](std::string& text, const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    rename(vertexSource, "gColour", "vColour");
    rename(vertexSource, "gUv", "vUv");
    rename(fragmentSource, "flat in vec4 vBounds;",
           "const vec4 vBounds = vec4(0.0, 0.0, 1.0, 1.0);");
  }
  std::vector<GLuint> shaders = {compile(GL_VERTEX_SHADER, vertexSource.c_str()),
                                 compile(GL_FRAGMENT_SHADER, fragmentSource.c_str())};
  if (clampToFaces) shaders.push_back(compile(GL_GEOMETRY_SHADER, kGeometryShader));
  // Every listed shader must compile; on any failure the ones that did are deleted.
  bool compiled = true;
  for (GLuint shader : shaders) compiled = compiled && shader != 0;
  if (!compiled) {
    for (GLuint shader : shaders)
      if (shader) glDeleteShader(shader);
    return false;
  }
  program = glCreateProgram();
  for (GLuint shader : shaders) glAttachShader(program, shader);
  glLinkProgram(program);
  // Deleting after linking only marks the shaders; the linked program keeps working.
  for (GLuint shader : shaders) glDeleteShader(shader);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) return false;
  worldLoc = glGetUniformLocation(program, "world");
  viewLoc = glGetUniformLocation(program, "view");
  projectionLoc = glGetUniformLocation(program, "projection");
  texturedLoc = glGetUniformLocation(program, "textured");
  blendedLoc = glGetUniformLocation(program, "blended");
  mipLevelsLoc = glGetUniformLocation(program, "mipLevels");
  // A core context draws only with a vertex array bound; BeginScene binds this one, which records
  // the layout SetStream sets.
  glGenVertexArrays(1, &vao);
  ready = true;
  return true;
}

// The tables are reset to one empty slot, so every earlier handle fails the range checks
// afterwards.
void GLDevice::Release() {
  if (!ready) return;
  for (Buffer& b : buffers)
    if (b.id) glDeleteBuffers(1, &b.id);
  for (Texture& t : textures)
    if (t.id) glDeleteTextures(1, &t.id);
  buffers.assign(1, Buffer{});
  textures.assign(1, Texture{});
  if (vao) glDeleteVertexArrays(1, &vao);
  if (program) glDeleteProgram(program);
  vao = program = 0;
  ready = false;
}

void GLDevice::SetSurfaceSize(int w, int h) {
  // pixelRatio converts logical size to device pixels: 800 x 600 at ratio 2 sets a 1600 x 1200
  // viewport.
  if (ready) glViewport(0, 0, GLsizei(w * pixelRatio), GLsizei(h * pixelRatio));
}

void GLDevice::SetDefaultStates() {
  if (!ready) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Faces wound counter-clockwise on screen are culled.
  glEnable(GL_CULL_FACE);
  // Clockwise is declared the front, so culling the back removes counter-clockwise faces.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The transform is only stored; DrawTriangles uploads all three, so a change takes effect at the
// next draw.
void GLDevice::SetTransform(TransformKind k, const Matrix& m) { transforms[int(k)] = m; }
Matrix GLDevice::GetTransform(TransformKind k) const { return transforms[int(k)]; }

void GLDevice::UploadMatrices() {
  // No transpose is asked: GL reads the row-by-row matrix column by column, that is transposed, as
  // the vertex shader expects.
  glUniformMatrix4fv(worldLoc, 1, GL_FALSE, &transforms[0].m[0][0]);
  glUniformMatrix4fv(viewLoc, 1, GL_FALSE, &transforms[1].m[0][0]);
  glUniformMatrix4fv(projectionLoc, 1, GL_FALSE, &transforms[2].m[0][0]);
}

void GLDevice::SetFillMode(FillMode mode) {
  if (ready) glPolygonMode(GL_FRONT_AND_BACK, mode == FillMode::Wireframe ? GL_LINE : GL_FILL);
}

void GLDevice::Clear(uint32_t argb) {
  if (!ready) return;
  // The alpha byte is ignored: 0x808000 clears to red 0.5, green 0.5, blue 0, opaque.
  glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
               (argb & 0xFF) / 255.0f, 1.0f);
  glClearDepth(1.0);
  // Depth writes are turned back on first, since blending turns them off and a masked depth buffer
  // is not cleared.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLDevice::BeginScene() {
  if (!ready) return;
  // Each scene starts from the default states, with the program bound so that later uniform calls
  // reach it.
  SetDefaultStates();
  glUseProgram(program);
  glUniform1i(blendedLoc, 0);
  glBindVertexArray(vao);
  glActiveTexture(GL_TEXTURE0);
}

void GLDevice::EndScene() {
  if (!ready) return;
  glBindVertexArray(0);
  glUseProgram(0);
}

// Swaps nothing; it only reports whether the device is initialized.
bool GLDevice::Present() { return ready; }

// The GL store is allocated empty and the shadow zeroed; released slots are only emptied, so
// handles are never reused.
BufferHandle GLDevice::CreateVertexBuffer(size_t n) {
  if (!ready) return 0;
  Buffer b;
  glGenBuffers(1, &b.id);
  if (!b.id) return 0;
  b.shadow.assign(n, Vertex24{});
  glBindBuffer(GL_ARRAY_BUFFER, b.id);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vertex24)), nullptr, GL_STATIC_DRAW);
  buffers.push_back(std::move(b));
  return static_cast<BufferHandle>(buffers.size() - 1);
}

// Nothing reaches GL until Unlock or UnlockRange.
Vertex24* GLDevice::Lock(BufferHandle h) {
  if (h == 0 || h >= buffers.size() || !buffers[h].id) return nullptr;
  return buffers[h].shadow.data();
}

void GLDevice::Unlock(BufferHandle h) {
  if (!ready || h == 0 || h >= buffers.size() || !buffers[h].id) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffers[h].id);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(buffers[h].shadow.size() * sizeof(Vertex24)),
                  buffers[h].shadow.data());
}

// Clipping, traced: with 100 vertices, first 90 and count 20 send vertices 90..99; a first of 100
// or more sends nothing.
void GLDevice::UnlockRange(BufferHandle h, size_t first, size_t count) {
  if (!ready || h == 0 || h >= buffers.size() || !buffers[h].id) return;
  const size_t size = buffers[h].shadow.size();
  if (first >= size) return;
  count = std::min(count, size - first);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[h].id);
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(first * sizeof(Vertex24)),
                  GLsizeiptr(count * sizeof(Vertex24)), buffers[h].shadow.data() + first);
}

void GLDevice::ReleaseVertexBuffer(BufferHandle h) {
  if (!ready || h == 0 || h >= buffers.size() || !buffers[h].id) return;
  glDeleteBuffers(1, &buffers[h].id);
  // The slot is emptied, not removed, so the other handles keep their indices.
  buffers[h] = Buffer{};
}

void GLDevice::SetStream(BufferHandle h) {
  // An unknown or released handle sets the stream to 0, and draws are then skipped.
  stream = (h < buffers.size() && buffers[h].id) ? h : 0;
  if (!ready || !stream) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffers[stream].id);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  // Size GL_BGRA maps the diffuse word's bytes, stored blue, green, red, alpha on a little-endian
  // host, to rgba normalized to 0..1.
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
}

void GLDevice::DrawTriangles(uint32_t start, uint32_t n) {
  if (!ready || !stream) return;
  const size_t held = buffers[stream].shadow.size();
  // A draw that would read past the buffer is dropped: 10 vertices, start 3 and 3 triangles need
  // 12, so nothing is drawn.
  if (size_t(start) + size_t(n) * 3 > held) return;
  UploadMatrices();
  glDrawArrays(GL_TRIANGLES, GLint(start), GLsizei(n * 3));
}

TextureHandle GLDevice::CreateTexture(int w, int h, TextureFormat f) {
  if (!ready || w <= 0 || h <= 0) return 0;
  // No storage yet; UploadTexture gives the texture its size and format.
  Texture t{0, w, h, f};
  glGenTextures(1, &t.id);
  if (!t.id) return 0;
  textures.push_back(t);
  return static_cast<TextureHandle>(textures.size() - 1);
}

bool GLDevice::UploadTexture(TextureHandle h, const void* pixels) {
  if (!ready || h == 0 || h >= textures.size() || !textures[h].id) return false;
  const Texture& t = textures[h];
  // R5G6B5 keeps these defaults; formats without alpha sample as opaque, so their texels are never
  // discarded.
  GLenum format = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5, internal = GL_RGB;
  switch (t.format) {
    case TextureFormat::R5G6B5:
      break;
    case TextureFormat::A1R5G5B5:
      format = GL_BGRA, type = GL_UNSIGNED_SHORT_1_5_5_5_REV, internal = GL_RGBA;
      break;
    case TextureFormat::R8G8B8:
      format = GL_BGR, type = GL_UNSIGNED_BYTE;
      break;
    case TextureFormat::A8R8G8B8:
      format = GL_BGRA, type = GL_UNSIGNED_BYTE, internal = GL_RGBA;
      break;
  }
  glBindTexture(GL_TEXTURE_2D, t.id);
  // Rows have no gaps, so alignment 1 keeps odd-width rows (5 R8G8B8 texels are 15 bytes) from
  // being read as padded.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), t.width, t.height, 0, format, type, pixels);
  // Each upload falls back to level 0 only; SetMipLevels must follow the upload to rebuild the
  // levels from it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  textures[h].mipLevels = 0;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return true;
}

void GLDevice::ReleaseTexture(TextureHandle h) {
  if (!ready || h == 0 || h >= textures.size() || !textures[h].id) return;
  glDeleteTextures(1, &textures[h].id);
  textures[h] = Texture{};
}

void GLDevice::SetMipLevels(TextureHandle h, int maxLevel) {
  if (!ready || h == 0 || h >= textures.size() || !textures[h].id) return;
  glBindTexture(GL_TEXTURE_2D, textures[h].id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // A negative maxLevel counts as 0; the kept count reaches the shader through BindTexture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(maxLevel, 0));
  textures[h].mipLevels = std::max(maxLevel, 0);
  if (maxLevel > 0) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
}

void GLDevice::SetBlending(bool on) {
  if (!ready) return;
  if (on) {
    glEnable(GL_BLEND);
    // Added, weighted by the texel's alpha; the target's alpha stays.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  // The shader writes the fragment's alpha only while blending, and writes 1 otherwise.
  glUniform1i(blendedLoc, on ? 1 : 0);
}

void GLDevice::BindTexture(TextureHandle h) {
  if (!ready) return;
  // Handle 0, or an unknown or released texture, turns texturing off, and the diffuse colour is
  // drawn alone.
  const bool valid = h > 0 && h < textures.size() && textures[h].id;
  glBindTexture(GL_TEXTURE_2D, valid ? textures[h].id : 0);
  glUniform1i(texturedLoc, valid ? 1 : 0);
  glUniform1i(mipLevelsLoc, valid ? textures[h].mipLevels : 0);
}

}  // namespace ruvik
