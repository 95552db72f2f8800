// The model-view, projection and texture matrix stacks of the frame being drawn.
#pragma once

#include "engine/math/Mat4.h"

#include <vector>

namespace kovra {

enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW,
    MATRIX_STACK_PROJECTION,
    MATRIX_STACK_TEXTURE,
};

// One set per process: the director changes them (projection, visits) and the shader programs read
// them for their built-in uniforms. Every stack always keeps at least one matrix. Operations on a
// type outside the three are ignored; reading one gives the model-view top. Main thread only.
class MatrixStack {
public:
    static MatrixStack& shared();

    void push(MATRIX_STACK_TYPE type);
    // Popping the last matrix of a stack is refused (asserts in debug).
    void pop(MATRIX_STACK_TYPE type);
    void loadIdentity(MATRIX_STACK_TYPE type);
    void load(MATRIX_STACK_TYPE type, const Mat4& matrix);
    // top = top × matrix
    void multiply(MATRIX_STACK_TYPE type, const Mat4& matrix);
    const Mat4& top(MATRIX_STACK_TYPE type) const;
    // Each stack back to one identity matrix.
    void reset();

private:
    MatrixStack();
    std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type);
    const std::vector<Mat4>& readStackFor(MATRIX_STACK_TYPE type) const;

    std::vector<Mat4> _modelView;
    std::vector<Mat4> _projection;
    std::vector<Mat4> _texture;
};

} // namespace kovra
