// Matrix and vector kernels on raw float arrays in the column-major layout of Mat4.
#pragma once

namespace kovra {

// Plain scalar code: each column of a product is the sum of the left factor's columns scaled by the
// right factor's column, added in the order column 0, 1, 2, 3, so results do not depend on the target.
// Every kernel reads all of its inputs before writing, so a destination may alias an input.
class MathUtil {
public:
    MathUtil() = delete;

    // dst = each of the 16 elements of m times scalar.
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 × m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst) {
        float product[16];
        for (int column = 0; column < 4; ++column) {
            const float* b = m2 + column * 4;
            for (int row = 0; row < 4; ++row) {
                product[column * 4 + row] =
                    m1[row] * b[0] + m1[4 + row] * b[1] + m1[8 + row] * b[2] + m1[12 + row] * b[3];
            }
        }
        for (int i = 0; i < 16; ++i) {
            dst[i] = product[i];
        }
    }
    static void transposeMatrix(const float* m, float* dst);
    // dst (three floats) = the first three components of m × (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
        const float v[4] = {x, y, z, w};
        float result[4];
        transformVec4(m, v, result);
        dst[0] = result[0];
        dst[1] = result[1];
        dst[2] = result[2];
    }
    // dst (four floats) = m × v.
    static void transformVec4(const float* m, const float* v, float* dst) {
        const float x = v[0];
        const float y = v[1];
        const float z = v[2];
        const float w = v[3];
        for (int row = 0; row < 4; ++row) {
            dst[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
        }
    }
    // dst = a × b for three-float vectors.
    static void crossVec3(const float* a, const float* b, float* dst) {
        const float x = a[1] * b[2] - a[2] * b[1];
        const float y = a[2] * b[0] - a[0] * b[2];
        const float z = a[0] * b[1] - a[1] * b[0];
        dst[0] = x;
        dst[1] = y;
        dst[2] = z;
    }
};

} // namespace kovra
