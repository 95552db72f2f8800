// The matrix kernels that are not on the per-frame path.
#include "engine/math/MathUtil.h"

namespace kovra {

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] * scalar;
    }
}

void MathUtil::transposeMatrix(const float* m, float* dst) {
    float transposed[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            transposed[row * 4 + column] = m[column * 4 + row];
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = transposed[i];
    }
}

} // namespace kovra
