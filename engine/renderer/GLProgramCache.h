// GLProgramCache: the process-wide table of shader programs by name, holding the built-in ones.
#pragma once

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/renderer/GLProgram.h"

#include <string>

namespace kovra {

// Holds the 21 built-in programs under the GLProgram::SHADER_NAME_* and SHADER_3D_* keys, each built
// when it is first asked for (compiling all costs a start-up the time of programs it never draws
// with), and keeps one reference on every program it holds. Needs a current GL context. Main thread
// only.
class GLProgramCache : public Ref {
public:
    // Builds the instance on first use.
    static GLProgramCache* getInstance();
    // Releases the instance and, with it, its references on the programs.
    static void destroyInstance();

    ~GLProgramCache() override;

    // Builds every built-in program not built yet and stores it under its key. A program that fails
    // to compile or link is logged by name and stored all the same, so that its users find it.
    void loadDefaultGLPrograms();
    // Compiles and links the built-in programs built so far again in place, for a context that lost
    // them; the program objects stay the same.
    void reloadDefaultGLPrograms();

    // The program under the key, a built-in one built now when it is asked for first; null for any
    // other key.
    GLProgram* getGLProgram(const std::string& key) const;
    // A program already under the key is released.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The light-count defines put in front of both stages of the lit programs, from the
    // configuration's maximum directional, point and spot light counts.
    static std::string getShaderMacrosForLight();

private:
    GLProgramCache() = default;

    // Compiles, links and prepares the built-in program of the kind (0 to 20).
    static void loadDefaultGLProgram(GLProgram* program, int kind);
    // A new built-in program of the kind, stored under its key.
    GLProgram* buildDefaultGLProgram(std::size_t kind) const;

    static GLProgramCache* s_sharedCache;

    mutable Map<std::string, GLProgram*> _programs; // built-in ones added when first asked for
};

} // namespace kovra
