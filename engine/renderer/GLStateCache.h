// The GL state cache: process-wide records of the program, blend function, 2D textures, vertex-array
// object and enabled attribute arrays last handed to GL.
#pragma once

#include "engine/platform/GLFunctions.h"

#include <cstdint>

// Every engine path that changes one of these pieces of state goes through here, so that asking for
// the state already in force costs no GL call. The cache trusts that nobody else changes this state;
// invalidateStateCache forgets it. Main thread only (the GL context's thread).
namespace kovra::GL {

// Texture units 0 to 15 are tracked; a bind on a higher unit is refused.
constexpr GLuint kMaxTrackedTextureUnits = 16;

// Forgets every record, so that the next request of each kind reaches GL. The director, which calls
// it when it is purged, resets its own matrix stacks there.
void invalidateStateCache();

void useProgram(GLuint program);
// Forgets the current program when it is this one, then deletes it.
void deleteProgram(GLuint program);

// The pair (GL_ONE, GL_ZERO) switches blending off; any other pair switches it on.
void blendFunc(GLenum sfactor, GLenum dfactor);

// bindTexture2DN on unit 0.
void bindTexture2D(GLuint textureId);
// Selects the unit with glActiveTexture only when it is not the active one already.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
// Forgets the texture on every unit that records it, then deletes it.
void deleteTexture(GLuint textureId);

// Binds only when the configuration reports vertex-array objects and the driver gave their entry
// points; otherwise nothing happens and the record stays as it was.
void bindVAO(GLuint vaoId);
// Vertex-array objects are used only when the configuration reports them and every entry point is there.
bool vaoSupported();
// Deletes the vertex-array object (when it is not 0) after binding 0 through the cache, so the cache
// never remembers a dead name; sets it to 0.
void deleteVAO(GLuint& vaoId);

// Bit n enables array n (0 to 15) of the default vertex-array state, which is bound first.
void enableVertexAttribs(uint32_t flags);

// Called by the director whenever it changes the projection; nothing is cached for it.
void setProjectionMatrixDirty();

} // namespace kovra::GL
