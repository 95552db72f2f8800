// The base of every render command, and the material that quad and triangle commands batch on.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"

#include <cstdint>

namespace kovra {

class GLProgramState;

// One unit of drawing that a node hands to the renderer while it is visited: what kind of work it is
// and where it falls in the frame's order. Nodes own their commands and re-initialise them every
// frame; the renderer keeps pointers to them only until the end of the frame.
class RenderCommand {
public:
    enum class Type : int32_t {
        UNKNOWN_COMMAND,
        QUAD_COMMAND,
        CUSTOM_COMMAND,
        BATCH_COMMAND,
        GROUP_COMMAND,
        MESH_COMMAND,
        PRIMITIVE_COMMAND,
        TRIANGLES_COMMAND,
    };

    virtual ~RenderCommand();

    Type getType() const { return _type; }
    // Picks the renderer's list (negative, zero, positive) and the place in it.
    float getGlobalOrder() const { return _globalOrder; }
    // A transparent command goes to the renderer's transparent queue, drawn last with depth testing.
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = false;
};

// What batched geometry is drawn with: a texture, a blend function and a program state, plus the
// batching key derived from them. Neighbours with the same non-zero key share one draw call.
class RenderMaterial {
public:
    // Recomputes the key when an input changed, and also when the program state gained or lost
    // uniform values since the key was made: such values are applied per command, so the key is 0.
    void set(uint32_t texture, GLProgramState* programState, const BlendFunc& blend);
    // Binds the texture on unit 0, sets the blend function and applies the program state.
    void apply(const Mat4& modelView) const { apply(_texture, _blend, _programState, modelView); }
    static void apply(uint32_t texture, const BlendFunc& blend, GLProgramState* programState,
                      const Mat4& modelView);

    uint32_t getID() const { return _id; }
    uint32_t getTexture() const { return _texture; }
    GLProgramState* getProgramState() const { return _programState; }
    const BlendFunc& getBlend() const { return _blend; }

private:
    void generateMaterialID();

    uint32_t _id = 0;
    uint32_t _texture = 0;
    GLProgramState* _programState = nullptr; // not owned
    BlendFunc _blend = BlendFunc::DISABLE;
    bool _holdsUniforms = false; // as seen when the key was made
};

} // namespace kovra
