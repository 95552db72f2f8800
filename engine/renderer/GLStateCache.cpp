// The GL state cache's records and the few GL calls behind them.
#include "engine/renderer/GLStateCache.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"

#include <array>
#include <cassert>

namespace kovra::GL {
namespace {

// Marks a record as not known, so that the next request compared against it differs and reaches
// GL.
constexpr GLuint kUnknown = ~0u;
// Attribute arrays 0 to 15 are the ones enableVertexAttribs compares and switches, one bit of
// enabledAttribs each.
constexpr GLuint kMaxVertexAttribArrays = 16;

// Being constexpr lets g_records below be constant-initialised.
constexpr std::array<GLuint, kMaxTrackedTextureUnits> filledWithUnknown() {
    std::array<GLuint, kMaxTrackedTextureUnits> textures{};
    textures.fill(kUnknown);
    return textures;
}

// "Unknown" (all bits set) makes the first request of its kind reach GL; the attribute arrays and the
// vertex-array object start as the default state.
struct StateRecords {
    GLuint program = kUnknown;
    GLenum blendSource = kUnknown;
    GLenum blendDestination = kUnknown;
    GLenum activeTexture = kUnknown; // GL_TEXTURE0 + unit
    std::array<GLuint, kMaxTrackedTextureUnits> boundTextures = filledWithUnknown();
    // Bit n is set while array n is enabled in the default vertex-array state, the one bound when
    // boundVAO is 0.
    uint32_t enabledAttribs = 0;
    GLuint boundVAO = 0;
};

// constinit fixes the records at compile time, so they hold their starting values before any
// dynamic initialiser can call into the cache.
constinit StateRecords g_records;

void setBlending(GLenum sfactor, GLenum dfactor) {
    // With (GL_ONE, GL_ZERO) blending is switched off and glBlendFunc is not called, so GL keeps
    // the earlier pair; the record still holds the new one.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        KV_GL(Disable(GL_BLEND));
        return;
    }
    KV_GL(Enable(GL_BLEND));
    KV_GL(BlendFunc(sfactor, dfactor));
}

// The active unit has its own record, so binds on the unit already selected skip glActiveTexture.
void activeTexture(GLenum texture) {
    if (g_records.activeTexture != texture) {
        g_records.activeTexture = texture;
        KV_GL(ActiveTexture(texture));
    }
}

} // namespace

void deleteVAO(GLuint& vaoId) {
    if (vaoId == 0) {
        return;
    }
    // Binding 0 through the cache moves the record off vaoId, so a later object given the same
    // name is bound again rather than taken as already bound.
    bindVAO(0);
    KV_GL(DeleteVertexArraysOES(1, &vaoId));
    vaoId = 0;
}

bool vaoSupported() {
    return Configuration::getInstance()->supportsShareableVAO() && gl().GenVertexArraysOES != nullptr &&
           gl().BindVertexArrayOES != nullptr && gl().DeleteVertexArraysOES != nullptr;
}

void invalidateStateCache() {
    g_records = StateRecords{};
}

void useProgram(GLuint program) {
    if (program != g_records.program) {
        g_records.program = program;
        KV_GL(UseProgram(program));
    }
}

// Forgetting the program matters because GL may hand out the same name again; a useProgram of it
// must then reach GL.
void deleteProgram(GLuint program) {
    if (program == g_records.program) {
        g_records.program = kUnknown;
    }
    KV_GL(DeleteProgram(program));
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    // A change of either factor sends both, e.g. (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) after
    // (SRC_ALPHA, ONE).
    if (sfactor != g_records.blendSource || dfactor != g_records.blendDestination) {
        g_records.blendSource = sfactor;
        g_records.blendDestination = dfactor;
        setBlending(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) {
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    assert(textureUnit < kMaxTrackedTextureUnits && "texture unit out of range");
    // In builds without asserts the bad unit is logged and dropped, leaving records and GL
    // untouched.
    if (textureUnit >= kMaxTrackedTextureUnits) {
        log("GL::bindTexture2DN: texture unit %u refused (units 0 to %u only)", textureUnit,
            kMaxTrackedTextureUnits - 1);
        return;
    }
    if (g_records.boundTextures[textureUnit] != textureId) {
        g_records.boundTextures[textureUnit] = textureId;
        // For example unit 3 and texture 7: the record of unit 3 becomes 7, GL_TEXTURE3 is
        // selected if needed and stays active afterwards.
        activeTexture(GL_TEXTURE0 + textureUnit);
        KV_GL(BindTexture(GL_TEXTURE_2D, textureId));
    }
}

void deleteTexture(GLuint textureId) {
    // A texture bound on several units is forgotten on all of them.
    for (GLuint& bound : g_records.boundTextures) {
        if (bound == textureId) {
            bound = kUnknown;
        }
    }
    KV_GL(DeleteTextures(1, &textureId));
}

void bindVAO(GLuint vaoId) {
    // When objects are unsupported neither GL nor the record changes.
    if (vaoSupported() && g_records.boundVAO != vaoId) {
        g_records.boundVAO = vaoId;
        KV_GL(BindVertexArrayOES(vaoId));
    }
}

void enableVertexAttribs(uint32_t flags) {
    // The default state is bound first because the enables below, and the record, describe it and
    // not whatever object was bound.
    bindVAO(0);
    for (GLuint index = 0; index < kMaxVertexAttribArrays; ++index) {
        const uint32_t bit = 1u << index;
        const bool wanted = (flags & bit) != 0;
        // Only differing bits reach GL: flags 0b101 against a record of 0b001 enables array 2
        // alone.
        if (wanted == ((g_records.enabledAttribs & bit) != 0)) {
            continue;
        }
        if (wanted) {
            KV_GL(EnableVertexAttribArray(index));
        } else {
            KV_GL(DisableVertexAttribArray(index));
        }
    }
    // The whole mask is stored, bits above 15 included, though only 0 to 15 are ever switched.
    g_records.enabledAttribs = flags;
}

void setProjectionMatrixDirty() {}

} // namespace kovra::GL
