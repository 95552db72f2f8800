// The one table of GL entry points that every GL call of the engine goes through. It is filled
// once a context exists, from the back end's address lookup; tests may replace entries to count calls.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace kovra {

// Every OpenGL ES 2.0 core entry point, listed once.
#define KOVRA_GL_CORE_FUNCTIONS(X)                                                                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                           \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                                                       \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                                                 \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                                                 \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                         \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                         \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                               \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCLEARDEPTHFPROC, ClearDepthf)                                                                     \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                                                   \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                                                   \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D)                                             \
    X(PFNGLCOPYTEXIMAGE2DPROC, CopyTexImage2D)                                                               \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                                                         \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLCULLFACEPROC, CullFace)                                                                           \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                     \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                         \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                         \
    X(PFNGLDEPTHRANGEFPROC, DepthRangef)                                                                     \
    X(PFNGLDETACHSHADERPROC, DetachShader)                                                                   \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                           \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                       \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                   \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLFINISHPROC, Finish)                                                                               \
    X(PFNGLFLUSHPROC, Flush)                                                                                 \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                   \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                         \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                                               \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                           \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLGETACTIVEATTRIBPROC, GetActiveAttrib)                                                             \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                                                           \
    X(PFNGLGETATTACHEDSHADERSPROC, GetAttachedShaders)                                                       \
    X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation)                                                         \
    X(PFNGLGETBOOLEANVPROC, GetBooleanv)                                                                     \
    X(PFNGLGETBUFFERPARAMETERIVPROC, GetBufferParameteriv)                                                   \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                                                         \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv)                     \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLGETRENDERBUFFERPARAMETERIVPROC, GetRenderbufferParameteriv)                                       \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLGETSHADERPRECISIONFORMATPROC, GetShaderPrecisionFormat)                                           \
    X(PFNGLGETSHADERSOURCEPROC, GetShaderSource)                                                             \
    X(PFNGLGETSTRINGPROC, GetString)                                                                         \
    X(PFNGLGETTEXPARAMETERFVPROC, GetTexParameterfv)                                                         \
    X(PFNGLGETTEXPARAMETERIVPROC, GetTexParameteriv)                                                         \
    X(PFNGLGETUNIFORMFVPROC, GetUniformfv)                                                                   \
    X(PFNGLGETUNIFORMIVPROC, GetUniformiv)                                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLGETVERTEXATTRIBFVPROC, GetVertexAttribfv)                                                         \
    X(PFNGLGETVERTEXATTRIBIVPROC, GetVertexAttribiv)                                                         \
    X(PFNGLGETVERTEXATTRIBPOINTERVPROC, GetVertexAttribPointerv)                                             \
    X(PFNGLHINTPROC, Hint)                                                                                   \
    X(PFNGLISBUFFERPROC, IsBuffer)                                                                           \
    X(PFNGLISENABLEDPROC, IsEnabled)                                                                         \
    X(PFNGLISFRAMEBUFFERPROC, IsFramebuffer)                                                                 \
    X(PFNGLISPROGRAMPROC, IsProgram)                                                                         \
    X(PFNGLISRENDERBUFFERPROC, IsRenderbuffer)                                                               \
    X(PFNGLISSHADERPROC, IsShader)                                                                           \
    X(PFNGLISTEXTUREPROC, IsTexture)                                                                         \
    X(PFNGLLINEWIDTHPROC, LineWidth)                                                                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                                 \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLRELEASESHADERCOMPILERPROC, ReleaseShaderCompiler)                                                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                     \
    X(PFNGLSAMPLECOVERAGEPROC, SampleCoverage)                                                               \
    X(PFNGLSCISSORPROC, Scissor)                                                                             \
    X(PFNGLSHADERBINARYPROC, ShaderBinary)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLSTENCILFUNCPROC, StencilFunc)                                                                     \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                                                     \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                                                     \
    X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate)                                                     \
    X(PFNGLSTENCILOPPROC, StencilOp)                                                                         \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                                                         \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXPARAMETERFPROC, TexParameterf)                                                                 \
    X(PFNGLTEXPARAMETERFVPROC, TexParameterfv)                                                               \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)                                                               \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                 \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                         \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                                                       \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                                                       \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                                                       \
    X(PFNGLUNIFORM2IPROC, Uniform2i)                                                                         \
    X(PFNGLUNIFORM2IVPROC, Uniform2iv)                                                                       \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                         \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                                                       \
    X(PFNGLUNIFORM3IPROC, Uniform3i)                                                                         \
    X(PFNGLUNIFORM3IVPROC, Uniform3iv)                                                                       \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                         \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                                       \
    X(PFNGLUNIFORM4IPROC, Uniform4i)                                                                         \
    X(PFNGLUNIFORM4IVPROC, Uniform4iv)                                                                       \
    X(PFNGLUNIFORMMATRIX2FVPROC, UniformMatrix2fv)                                                           \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                           \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLVALIDATEPROGRAMPROC, ValidateProgram)                                                             \
    X(PFNGLVERTEXATTRIB1FPROC, VertexAttrib1f)                                                               \
    X(PFNGLVERTEXATTRIB1FVPROC, VertexAttrib1fv)                                                             \
    X(PFNGLVERTEXATTRIB2FPROC, VertexAttrib2f)                                                               \
    X(PFNGLVERTEXATTRIB2FVPROC, VertexAttrib2fv)                                                             \
    X(PFNGLVERTEXATTRIB3FPROC, VertexAttrib3f)                                                               \
    X(PFNGLVERTEXATTRIB3FVPROC, VertexAttrib3fv)                                                             \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                               \
    X(PFNGLVERTEXATTRIB4FVPROC, VertexAttrib4fv)                                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLVIEWPORTPROC, Viewport)

// Extension entry points; each may be null when the driver lacks the extension.
#define KOVRA_GL_EXTENSION_FUNCTIONS(X)                                                                      \
    X(PFNGLBINDVERTEXARRAYOESPROC, BindVertexArrayOES)                                                       \
    X(PFNGLDELETEVERTEXARRAYSOESPROC, DeleteVertexArraysOES)                                                 \
    X(PFNGLGENVERTEXARRAYSOESPROC, GenVertexArraysOES)                                                       \
    X(PFNGLISVERTEXARRAYOESPROC, IsVertexArrayOES)                                                           \
    X(PFNGLDISCARDFRAMEBUFFEREXTPROC, DiscardFramebufferEXT)

struct GLFunctions {
// Every member starts null, so the table holds no address until loadGLFunctions fills it;
// checkGLErrors tests GetError against null to stay silent until then. Calls through the other
// members have no such test, so loading has to come first, after a context exists.
#define KOVRA_GL_DECLARE(type, name) type name = nullptr;
    // The same lists are expanded again in loadGLFunctions with the same member names, so
    // declaration and loading cannot drift apart: an entry added to a list becomes both a member
    // here and a lookup there. Core members come first, then the extension members. Those may stay
    // null after a successful load and must be tested before use, e.g. BindVertexArrayOES on a
    // driver without vertex array objects.
    KOVRA_GL_CORE_FUNCTIONS(KOVRA_GL_DECLARE)
    KOVRA_GL_EXTENSION_FUNCTIONS(KOVRA_GL_DECLARE)
#undef KOVRA_GL_DECLARE
};

// The process-wide table.
GLFunctions& gl();

using GLProcLookup = void* (*)(const char* name);

// Fills the table through the lookup. Returns false, and logs each missing name, when a core entry
// point is missing; missing extension entry points stay null.
bool loadGLFunctions(GLProcLookup lookup);

// Reports every pending GL error as "OpenGL error 0x%04X in %s %d" with the place it was found and,
// when given, the call that raised it.
void checkGLErrors(const char* where, int line, const char* expression = nullptr);

namespace detail {
// Used only by the debug form of KV_GL. The check runs in its destructor rather than in a
// statement after the call because the lambda returns the call's value: the return value is built
// first and the locals are destroyed afterwards, so the check follows the GL call and still passes
// its result through unchanged. It is an aggregate, so KV_GL builds it from a brace list with no
// constructor.
struct GLCallCheck {
    // This is the call's text as KV_GL stringizes it, e.g. Clear(GL_COLOR_BUFFER_BIT), and it is
    // printed in parentheses after the place. The members must stay in the order KV_GL's brace
    // list gives them (expression, file, line). Since expression and file are both const char*,
    // swapping them would still compile but print the two the wrong way round.
    const char* expression;
    // __FILE__ expands where KV_GL is written, so this names the calling source file, not this
    // header.
    const char* file;
    // For the same reason, this is the line of the KV_GL use.
    int line;
    // Reports through checkGLErrors with the file as the place. That reads every pending error
    // flag, so an error left by an earlier unchecked call, e.g. one made through gl() directly or
    // in a release-built file, is reported against this call's file and line.
    ~GLCallCheck();
};
} // namespace detail

} // namespace kovra

// Calls one GL entry point through the table, e.g. KV_GL(Clear(GL_COLOR_BUFFER_BIT)). In debug builds
// every call is followed by an error check naming the file, the line and the expression.
#ifdef NDEBUG
#define KV_GL(call) (::kovra::gl().call)
#else
// An immediately called lambda makes one expression that can hold a local object and still yield
// the call's result, so KV_GL fits inside conditions and assignments as the release form does. [&]
// lets the arguments name the caller's locals. decltype(auto) keeps the exact return type: GLuint
// for CreateShader, const GLubyte* for GetString, and void for Clear, since a void expression may
// be returned from a function returning void. An error such as GL_INVALID_ENUM is logged as OpenGL
// error 0x0500 in the file, line and call. Release builds have no check at all.
#define KV_GL(call)                                                                                          \
    ([&]() -> decltype(auto) {                                                                               \
        ::kovra::detail::GLCallCheck check{#call, __FILE__, __LINE__};                                       \
        return ::kovra::gl().call;                                                                           \
    }())
#endif
