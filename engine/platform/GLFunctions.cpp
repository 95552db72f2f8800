// Loading of the GL function table and the error reporting shared by every GL call.
#include "engine/platform/GLFunctions.h"

#include "engine/core/Log.h"

namespace kovra {

// A function-local static, so the table is built on first use and, by C++11 rules, only once even
// when two threads reach it first together; its members stay null until loadGLFunctions fills
// them.
GLFunctions& gl() {
    static GLFunctions table;
    return table;
}

bool loadGLFunctions(GLProcLookup lookup) {
    GLFunctions& table = gl();
    bool complete = true;
// Each member is asked for under its name with a gl prefix (ActiveTexture as glActiveTexture). A
// miss is logged and loading goes on, so one run lists every missing core entry point rather than
// stopping at the first.
#define KOVRA_GL_LOAD_CORE(type, name)                                                                       \
    table.name = reinterpret_cast<type>(lookup("gl" #name));                                                 \
    if (table.name == nullptr) {                                                                             \
        log("GL entry point gl%s is missing", #name);                                                        \
        complete = false;                                                                                    \
    }
// Extension pointers are stored as found, null included, with no log and no effect on the result.
#define KOVRA_GL_LOAD_EXTENSION(type, name) table.name = reinterpret_cast<type>(lookup("gl" #name));
    KOVRA_GL_CORE_FUNCTIONS(KOVRA_GL_LOAD_CORE)
    KOVRA_GL_EXTENSION_FUNCTIONS(KOVRA_GL_LOAD_EXTENSION)
#undef KOVRA_GL_LOAD_CORE
#undef KOVRA_GL_LOAD_EXTENSION
    return complete;
}

void checkGLErrors(const char* where, int line, const char* expression) {
    // Before the table is loaded GetError is null, so a check made then reports nothing instead of
    // calling through null.
    if (gl().GetError == nullptr) {
        return;
    }
    // Several error flags may be pending at once; each read clears one.
    for (GLenum error = gl().GetError(); error != GL_NO_ERROR; error = gl().GetError()) {
        // The expression is null when checkGLErrors is called directly with only a place; then the
        // log line has no parenthesised call.
        if (expression == nullptr) {
            log("OpenGL error 0x%04X in %s %d", error, where, line);
        } else {
            log("OpenGL error 0x%04X in %s %d (%s)", error, where, line, expression);
        }
    }
}

namespace detail {

GLCallCheck::~GLCallCheck() {
    checkGLErrors(file, line, expression);
}

} // namespace detail
} // namespace kovra
