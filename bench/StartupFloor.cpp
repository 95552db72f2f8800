// The floor of the game's start-up: the least a program can do to show the game's first screen on
// this GL stack. It makes the same headless EGL context, compiles one textured program, decodes and
// uploads with libpng the images the game's first screen shows, draws one quad and waits for it, all
// in series, with the allocator as it comes: what a plain program would do. With --tuned it first
// tunes the allocator as the game does (compiled in; the floor loads no engine library), a stricter
// floor. With --bare it loads no image: the GL stack's own set-up. Prints the moment of that frame on the
// monotonic clock and the process's CPU time and peak memory then; the start-up timing runs it beside
// the game. The images come from KOVRA_ASSETS.
#include "bench/FirstFrameReport.h"
#include "engine/platform/linux/Allocator.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;

// The files the game decodes before its first frame at 1136 × 640.
constexpr const char* kImages[] = {"hd/s1.png", "hd/s2.png", "hd/mainFont.png", "hd/mainFontOverlay.png",
                                   "hd/bgTile.png"};

constexpr const char* kVertexShader = "attribute vec4 a_position;\n"
                                      "attribute vec2 a_texCoord;\n"
                                      "varying vec2 v_texCoord;\n"
                                      "void main() { gl_Position = a_position; v_texCoord = a_texCoord; }\n";
constexpr const char* kFragmentShader = "precision mediump float;\n"
                                        "uniform sampler2D u_texture;\n"
                                        "varying vec2 v_texCoord;\n"
                                        "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";

// The GL entry points, loaded through EGL as the game loads its own.
struct Gl {
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLTEXIMAGE2DPROC TexImage2D;
    PFNGLVIEWPORTPROC Viewport;
    PFNGLCLEARPROC Clear;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDRAWARRAYSPROC DrawArrays;
    PFNGLFINISHPROC Finish;
};

template <class Function> bool load(Function& function, const char* name) {
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
    if (function == nullptr) {
        std::fprintf(stderr, "StartupFloor: no %s\n", name);
    }
    return function != nullptr;
}

bool loadGl(Gl& gl) {
    return load(gl.CreateShader, "glCreateShader") && load(gl.ShaderSource, "glShaderSource") &&
           load(gl.CompileShader, "glCompileShader") && load(gl.CreateProgram, "glCreateProgram") &&
           load(gl.AttachShader, "glAttachShader") && load(gl.BindAttribLocation, "glBindAttribLocation") &&
           load(gl.LinkProgram, "glLinkProgram") && load(gl.GetProgramiv, "glGetProgramiv") &&
           load(gl.UseProgram, "glUseProgram") && load(gl.GenTextures, "glGenTextures") &&
           load(gl.BindTexture, "glBindTexture") && load(gl.TexParameteri, "glTexParameteri") &&
           load(gl.TexImage2D, "glTexImage2D") && load(gl.Viewport, "glViewport") &&
           load(gl.Clear, "glClear") && load(gl.VertexAttribPointer, "glVertexAttribPointer") &&
           load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray") &&
           load(gl.DrawArrays, "glDrawArrays") && load(gl.Finish, "glFinish");
}

// A pbuffer of the game's size with an ES 2 context current on it, in the game's colour format.
bool makeContext() {
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const EGLDisplay display =
        getPlatformDisplay != nullptr
            ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
            : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) == EGL_FALSE ||
        eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) {
        return false;
    }
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES2_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             8,
                             EGL_DEPTH_SIZE,
                             24,
                             EGL_STENCIL_SIZE,
                             8,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, wanted, &config, 1, &count) == EGL_FALSE || count == 0) {
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLint pbufferAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    const EGLSurface pbuffer = eglCreatePbufferSurface(display, config, pbufferAttributes);
    return context != EGL_NO_CONTEXT && pbuffer != EGL_NO_SURFACE &&
           eglMakeCurrent(display, pbuffer, pbuffer, context) == EGL_TRUE;
}

GLuint compile(const Gl& gl, GLenum stage, const char* source) {
    const GLuint shader = gl.CreateShader(stage);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

bool useTexturedProgram(const Gl& gl) {
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, compile(gl, GL_VERTEX_SHADER, kVertexShader));
    gl.AttachShader(program, compile(gl, GL_FRAGMENT_SHADER, kFragmentShader));
    gl.BindAttribLocation(program, 0, "a_position");
    gl.BindAttribLocation(program, 1, "a_texCoord");
    gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    gl.UseProgram(program);
    return linked == GL_TRUE;
}

// Decodes the PNG file to RGBA and uploads it as a texture of its own, left bound.
bool uploadImage(const Gl& gl, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        std::fprintf(stderr, "StartupFloor: %s: %s\n", path.c_str(), image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "StartupFloor: %s: %s\n", path.c_str(), image.message);
        return false;
    }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width),
                  static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return true;
}

void drawQuad(const Gl& gl) {
    static const GLfloat corners[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), corners);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), corners + 2);
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(1);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.Finish();
}

} // namespace

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (option == "--tuned") {
        kovra::tuneAllocatorForFrames();
    }
    const bool bare = option == "--bare";
    const char* assets = std::getenv("KOVRA_ASSETS");
    if (!bare && assets == nullptr) {
        std::fprintf(stderr, "StartupFloor: KOVRA_ASSETS names no asset tree\n");
        return 1;
    }
    Gl gl{};
    if (!makeContext() || !loadGl(gl) || !useTexturedProgram(gl)) {
        std::fprintf(stderr, "StartupFloor: no GL context with a textured program\n");
        return 1;
    }
    for (const char* image : kImages) {
        if (!bare && !uploadImage(gl, std::string(assets) + "/" + image)) {
            return 1;
        }
    }
    drawQuad(gl);
    kovra::bench::printFirstFrameReport();
    return 0;
}
