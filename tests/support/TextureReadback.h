// Draws a texture unfiltered onto the shared headless surface and reads the drawn pixels back, so that
// tests can check what a texture holds.
#pragma once

#include "engine/math/VertexTypes.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kovra {

class GLProgramState;
class Texture2D;

namespace test {

// A renderer over the surface with a 2D pixel projection and a black frame; the projection stack is
// reset again on destruction.
class TextureReadback {
public:
    TextureReadback();
    ~TextureReadback();
    TextureReadback(const TextureReadback&) = delete;
    TextureReadback& operator=(const TextureReadback&) = delete;

    // Draws the texture with nearest filtering and no blending on the rectangle (0, 0) to
    // (width, height), its first row at the top, and renders the frame.
    void draw(Texture2D& texture, float width, float height);
    // The frame's pixels from (0, 0) to (width, height) as RGBA rows, top row first.
    std::vector<unsigned char> read(int width, int height) const;

private:
    Renderer _renderer;
    GLProgramState* _programState = nullptr;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

// A test on the shared surface that starts with the driver's own capabilities and gathers them again
// at the end, since the test may make the configuration report others.
class TextureReadbackTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::optional<TextureReadback> readback;
};

} // namespace test
} // namespace kovra
