// DrawPrimitives: the shared program and the immediate draws.
#include "engine/scene/DrawPrimitives.h"

#include "engine/core/Log.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

namespace kovra::DrawPrimitives {

// Read by prepare at every draw, so a new colour, whether set through setDrawColor4B or written
// here directly, applies from the next draw on.
Color4F s_color = Color4F::WHITE;

namespace {

// Positions are handed to GL as arrays of two floats.
static_assert(sizeof(Vec2) == 2 * sizeof(float));

// Filled once by lazyInit and reset by free. Because free clears initialized, the next draw looks
// the program and both uniform locations up again.
struct SharedState {
    bool initialized = false;
    GLProgram* program = nullptr; // retained
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    float pointSize = 1.0f;
};

SharedState s_state;

// False, with a log line, when the program cache has no such program.
bool lazyInit() {
    // After the first success each draw costs only this test.
    if (s_state.initialized) {
        return true;
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program == nullptr) {
        log("DrawPrimitives: no program %s", GLProgram::SHADER_NAME_POSITION_U_COLOR);
        return false;
    }
    // The retain is what free's release balances; a failed lookup retains nothing and leaves
    // initialized false, so the next draw tries again.
    program->retain();
    s_state.program = program;
    // Looked up once. A name the program lacks gives -1, and GL ignores uniform writes to location
    // -1.
    s_state.colorLocation = program->getUniformLocation("u_color");
    s_state.pointSizeLocation = program->getUniformLocation("u_pointSize");
    s_state.initialized = true;
    return true;
}

// The program with its matrices and colour, and the positions from the caller's memory.
void prepare(const Vec2* positions) {
    GLProgram* program = s_state.program;
    // The program has to be in use before its uniforms are set, so this order matters.
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(s_state.colorLocation, s_color.r, s_color.g, s_color.b, s_color.a);
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION);
    // With buffer 0 bound, the pointer below is an address in client memory rather than a buffer
    // offset. The positions only have to stay valid until DrawArrays returns, which is why
    // drawLine's local array is enough.
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions));
}

void drawArrays(GLenum mode, GLsizei count) {
    KV_GL(DrawArrays(mode, 0, count));
    // Statistics are counted only when a renderer is current; the draw itself happens either way.
    if (Renderer* renderer = Renderer::getCurrent()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

} // namespace

void free() {
    if (s_state.program != nullptr) {
        s_state.program->release();
    }
    // Reset even when no program was held, so calling free twice is harmless.
    s_state.program = nullptr;
    s_state.initialized = false;
}

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // For example, 255 gives 1.0 and 51 gives 0.2.
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(float pointSize) {
    // The scale factor is read now: a size of 2 at factor 2 stores 4 pixels, and a later change of
    // the factor does not rescale it.
    s_state.pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

void drawPoint(const Vec2& point) {
    if (!lazyInit()) {
        return;
    }
    prepare(&point);
    // Only drawPoint writes the point size, and it does so after prepare has put the program in
    // use.
    s_state.program->setUniformLocationWith1f(s_state.pointSizeLocation, s_state.pointSize);
    drawArrays(GL_POINTS, 1);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    if (!lazyInit()) {
        return;
    }
    const Vec2 line[2] = {origin, destination};
    prepare(line);
    drawArrays(GL_LINES, 2);
}

void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closedPolygon) {
    // Empty or null input returns before lazyInit, so no program is fetched for it.
    if (points == nullptr || numberOfPoints == 0 || !lazyInit()) {
        return;
    }
    prepare(points);
    drawArrays(closedPolygon ? GL_LINE_LOOP : GL_LINE_STRIP, static_cast<GLsizei>(numberOfPoints));
}

} // namespace kovra::DrawPrimitives
