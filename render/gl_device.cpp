#include "render/gl_device.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

namespace ruvik {

namespace {

QSurfaceFormat Format33() {
  QSurfaceFormat f;
  f.setVersion(3, 3);
  f.setProfile(QSurfaceFormat::CoreProfile);
  f.setDepthBufferSize(24);
  return f;
}

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 uv;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
out vec4 vColour;
out vec2 vUv;
void main() {
  // Row-vector matrices arrive transposed, so column-vector order applies.
  vec4 p = projection * view * world * vec4(position, 1.0);
  p.z = p.z * 2.0 - p.w;  // depth 0..1 to OpenGL's -1..1
  gl_Position = p;
  vColour = colour;
  vUv = uv;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D page;
uniform bool textured;
out vec4 colour;
void main() {
  vec4 c = vColour;
  if (textured) c *= texture(page, vUv);  // the texture modulated by the diffuse colour
  colour = vec4(c.rgb, 1.0);
}
)";

}  // namespace

bool CreateDirect3D() {
  QOpenGLContext context;
  context.setFormat(Format33());
  if (!context.create()) return false;
  const QSurfaceFormat f = context.format();
  if (f.majorVersion() < 3 || (f.majorVersion() == 3 && f.minorVersion() < 3)) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) return false;
  context.doneCurrent();
  return true;
}

bool GLDevice::Initialize() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return false;
  gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
  if (!gl || !gl->initializeOpenGLFunctions()) return false;
  auto compile = [&](GLenum kind, const char* source) {
    const GLuint s = gl->glCreateShader(kind);
    gl->glShaderSource(s, 1, &source, nullptr);
    gl->glCompileShader(s);
    GLint ok = 0;
    gl->glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0u;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader),
               fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return false;
  program = gl->glCreateProgram();
  gl->glAttachShader(program, vs);
  gl->glAttachShader(program, fs);
  gl->glLinkProgram(program);
  gl->glDeleteShader(vs);
  gl->glDeleteShader(fs);
  GLint linked = 0;
  gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) return false;
  worldLoc = gl->glGetUniformLocation(program, "world");
  viewLoc = gl->glGetUniformLocation(program, "view");
  projectionLoc = gl->glGetUniformLocation(program, "projection");
  texturedLoc = gl->glGetUniformLocation(program, "textured");
  gl->glGenVertexArrays(1, &vao);
  return true;
}

void GLDevice::Release() {
  if (!gl) return;
  for (Buffer& b : buffers)
    if (b.id) gl->glDeleteBuffers(1, &b.id);
  for (Texture& t : textures)
    if (t.id) gl->glDeleteTextures(1, &t.id);
  buffers.assign(1, Buffer{});
  textures.assign(1, Texture{});
  if (vao) gl->glDeleteVertexArrays(1, &vao);
  if (program) gl->glDeleteProgram(program);
  vao = program = 0;
  gl = nullptr;
}

void GLDevice::SetSurfaceSize(int w, int h) {
  if (gl) gl->glViewport(0, 0, GLsizei(w * pixelRatio), GLsizei(h * pixelRatio));
}

void GLDevice::SetDefaultStates() {
  if (!gl) return;
  gl->glEnable(GL_DEPTH_TEST);
  gl->glDepthFunc(GL_LEQUAL);
  // Faces wound counter-clockwise on screen are culled.
  gl->glEnable(GL_CULL_FACE);
  gl->glFrontFace(GL_CW);
  gl->glCullFace(GL_BACK);
  gl->glDisable(GL_BLEND);
  gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void GLDevice::SetTransform(TransformKind k, const Matrix& m) { transforms[int(k)] = m; }
Matrix GLDevice::GetTransform(TransformKind k) const { return transforms[int(k)]; }

void GLDevice::UploadMatrices() {
  gl->glUniformMatrix4fv(worldLoc, 1, GL_FALSE, &transforms[0].m[0][0]);
  gl->glUniformMatrix4fv(viewLoc, 1, GL_FALSE, &transforms[1].m[0][0]);
  gl->glUniformMatrix4fv(projectionLoc, 1, GL_FALSE, &transforms[2].m[0][0]);
}

void GLDevice::SetFillMode(FillMode mode) {
  if (gl) gl->glPolygonMode(GL_FRONT_AND_BACK, mode == FillMode::Wireframe ? GL_LINE : GL_FILL);
}

void GLDevice::Clear(uint32_t argb) {
  if (!gl) return;
  gl->glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                   (argb & 0xFF) / 255.0f, 1.0f);
  gl->glClearDepth(1.0);
  gl->glDepthMask(GL_TRUE);
  gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLDevice::BeginScene() {
  if (!gl) return;
  SetDefaultStates();
  gl->glUseProgram(program);
  gl->glBindVertexArray(vao);
  gl->glActiveTexture(GL_TEXTURE0);
}

void GLDevice::EndScene() {
  if (!gl) return;
  gl->glBindVertexArray(0);
  gl->glUseProgram(0);
}

bool GLDevice::Present() { return gl != nullptr; }

BufferHandle GLDevice::CreateVertexBuffer(size_t n) {
  if (!gl) return 0;
  Buffer b;
  gl->glGenBuffers(1, &b.id);
  if (!b.id) return 0;
  b.shadow.assign(n, Vertex24{});
  gl->glBindBuffer(GL_ARRAY_BUFFER, b.id);
  gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vertex24)), nullptr, GL_STATIC_DRAW);
  buffers.push_back(std::move(b));
  return static_cast<BufferHandle>(buffers.size() - 1);
}

Vertex24* GLDevice::Lock(BufferHandle h) {
  if (h == 0 || h >= buffers.size() || !buffers[h].id) return nullptr;
  return buffers[h].shadow.data();
}

void GLDevice::Unlock(BufferHandle h) {
  if (!gl || h == 0 || h >= buffers.size() || !buffers[h].id) return;
  gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[h].id);
  gl->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(buffers[h].shadow.size() * sizeof(Vertex24)),
                      buffers[h].shadow.data());
}

void GLDevice::ReleaseVertexBuffer(BufferHandle h) {
  if (!gl || h == 0 || h >= buffers.size() || !buffers[h].id) return;
  gl->glDeleteBuffers(1, &buffers[h].id);
  buffers[h] = Buffer{};
}

void GLDevice::SetStream(BufferHandle h) {
  stream = (h < buffers.size() && buffers[h].id) ? h : 0;
  if (!gl || !stream) return;
  gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[stream].id);
  gl->glEnableVertexAttribArray(0);
  gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
  gl->glEnableVertexAttribArray(1);
  gl->glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
  gl->glEnableVertexAttribArray(2);
  gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
}

void GLDevice::DrawTriangles(uint32_t start, uint32_t n) {
  if (!gl || !stream) return;
  const size_t held = buffers[stream].shadow.size();
  if (size_t(start) + size_t(n) * 3 > held) return;
  UploadMatrices();
  gl->glDrawArrays(GL_TRIANGLES, GLint(start), GLsizei(n * 3));
}

TextureHandle GLDevice::CreateTexture(int w, int h, TextureFormat f) {
  if (!gl || w <= 0 || h <= 0) return 0;
  Texture t{0, w, h, f};
  gl->glGenTextures(1, &t.id);
  if (!t.id) return 0;
  textures.push_back(t);
  return static_cast<TextureHandle>(textures.size() - 1);
}

bool GLDevice::UploadTexture(TextureHandle h, const void* pixels) {
  if (!gl || h == 0 || h >= textures.size() || !textures[h].id) return false;
  const Texture& t = textures[h];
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
  gl->glBindTexture(GL_TEXTURE_2D, t.id);
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), t.width, t.height, 0, format, type, pixels);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return true;
}

void GLDevice::ReleaseTexture(TextureHandle h) {
  if (!gl || h == 0 || h >= textures.size() || !textures[h].id) return;
  gl->glDeleteTextures(1, &textures[h].id);
  textures[h] = Texture{};
}

void GLDevice::BindTexture(TextureHandle h) {
  if (!gl) return;
  const bool valid = h > 0 && h < textures.size() && textures[h].id;
  gl->glBindTexture(GL_TEXTURE_2D, valid ? textures[h].id : 0);
  gl->glUniform1i(texturedLoc, valid ? 1 : 0);
}

}  // namespace ruvik
