// Layout: clipping through the stencil buffer or the scissor box, run inside render commands.
#include "engine/core/Log.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/widgets/Layout.h"

#include <algorithm>
#include <array>

namespace kovra::ui {
namespace {

// The stencil bit of the innermost stencil-clipping layout being drawn; -1 while none is.
int s_stencilLayer = -1;

// Layer masks are 32-bit: no surface has more stencil bits than that.
constexpr int kMostStencilLayers = 31;

// The surface's stencil bit count, capped at 31. With 8 bits, stencil layers 0 to 7 can clip and a
// ninth nested layout is skipped.
int stencilBits() {
    GLint bits = 0;
    KV_GL(GetIntegerv(GL_STENCIL_BITS, &bits));
    return std::min<int>(bits, kMostStencilLayers);
}

GLint integerState(GLenum name) {
    GLint value = 0;
    KV_GL(GetIntegerv(name, &value));
    return value;
}

using PixelBox = std::array<GLint, 4>;

// The GL scissor box in pixels as it stands when the command runs.
PixelBox scissorBox() {
    PixelBox box{};
    KV_GL(GetIntegerv(GL_SCISSOR_BOX, box.data()));
    return box;
}

// The overlap of two boxes (x, y, width, height), empty when they do not meet.
PixelBox intersect(const PixelBox& a, const PixelBox& b) {
    // Example: a = {0, 0, 100, 100} and b = {50, 60, 100, 100} give left 50, bottom 60, right 100,
    // top 100, so {50, 60, 50, 40}; boxes that do not meet get a width or height of 0.
    const GLint left = std::max(a[0], b[0]);
    const GLint bottom = std::max(a[1], b[1]);
    const GLint right = std::min(a[0] + a[2], b[0] + b[2]);
    const GLint top = std::min(a[1] + a[3], b[1] + b[3]);
    return {left, bottom, std::max(0, right - left), std::max(0, top - bottom)};
}

// The part of a rectangle inside another, with a zero width or height when they do not meet.
Rect intersect(const Rect& a, const Rect& b) {
    // The same rule in points, used to cut a layout's world rectangle to its clipping parent's.
    const float left = std::max(a.getMinX(), b.getMinX());
    const float bottom = std::max(a.getMinY(), b.getMinY());
    const float right = std::min(a.getMaxX(), b.getMaxX());
    const float top = std::min(a.getMaxY(), b.getMaxY());
    return Rect(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
}

} // namespace

int Layout::getStencilClippingDepth() {
    // s_stencilLayer is -1 while no stencil layout is drawing, so the depth is 0 then and 1 inside
    // a single layout.
    return s_stencilLayer + 1;
}

// ---- switches ----

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    // Only stencil clipping needs a shape node; for scissor clipping the flag alone decides.
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (enabled) {
        exchangeRetained(_clippingStencil, DrawNode::create());
        // The shape is not a child, so the scene's enter and exit never reach it; a running layout
        // forwards them here.
        if (isRunning()) {
            _clippingStencil->onEnter();
        }
        setStencilClippingSize();
    } else if (_clippingStencil != nullptr) {
        if (isRunning()) {
            _clippingStencil->onExit();
        }
        exchangeRetained(_clippingStencil, static_cast<DrawNode*>(nullptr));
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    // Turning clipping off under the old type drops any stencil shape. Turning it back on under
    // the new type creates one only when the new type is STENCIL.
    const bool wasEnabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(wasEnabled);
}

void Layout::setStencilClippingSize() {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr) {
        return;
    }
    // The shape is the content rectangle in the layout's own coordinates. Its colour never reaches
    // the screen: while it is drawn, the stencil test fails every fragment, or colour writes are
    // off for a skipped layer.
    const Size& size = getContentSize();
    const Vec2 corners[] = {Vec2(0, 0), Vec2(size.width, 0), Vec2(size.width, size.height),
                            Vec2(0, size.height)};
    const Color4F green(0, 1, 0, 1);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(corners, 4, green, 0, green);
}

// ---- stencil ----

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStack& stack = MatrixStack::shared();
    stack.push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    stack.load(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, getModelViewTransform());

    const float z = getGlobalZOrder();
    // The group command gathers the commands added until popGroup into one queue of their own, so
    // the setup, shape, children and restore stay together.
    _groupCommand.init(z);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(z);
    // The lambdas run when the renderer executes the commands, not during visit, so the GL state
    // they save and restore is the state at draw time.
    _beforeVisitCmdStencil.func = [this] {
        onBeforeVisitStencil();
    };
    renderer->addCommand(&_beforeVisitCmdStencil);
    if (_clippingStencil != nullptr) {
        // The shape is visited with the layout's model-view transform, so its local rectangle
        // lands on the layout's content area; drawing it sets this layer's stencil bit.
        _clippingStencil->visit(renderer, getModelViewTransform(), flags);
    }
    _afterDrawStencilCmd.init(z);
    _afterDrawStencilCmd.func = [this] {
        onAfterDrawStencil();
    };
    renderer->addCommand(&_afterDrawStencilCmd);

    // The children come between the shape and the restore command, so they are drawn under the
    // test that onAfterDrawStencil sets.
    visitChildrenInOrder(renderer, flags);

    _afterVisitCmdStencil.init(z);
    _afterVisitCmdStencil.func = [this] {
        onAfterVisitStencil();
    };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    stack.pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// A layout nested deeper than the surface has stencil bits (or any layout on a surface without a
// stencil buffer) clips no further: its shape is drawn with colour writes off, and the enclosing
// layouts' clipping stays in force.
void Layout::onBeforeVisitStencil() {
    // With s_stencilLayer at -1 and 8 bits, 0 >= 8 is false and the layout takes bit 0. A layout
    // is skipped only once every bit is taken.
    _stencilLayerSkipped = s_stencilLayer + 1 >= stencilBits();
    if (_stencilLayerSkipped) {
        static bool logged = false;
        if (!logged) {
            log("Layout: stencil clipping nested deeper than the surface's %d stencil bits; the inner "
                "layouts do "
                "not clip",
                stencilBits());
            logged = true;
        }
        GLboolean colorMask[4] = {};
        KV_GL(GetBooleanv(GL_COLOR_WRITEMASK, colorMask));
        // The colour mask is packed one bit per channel in RGBA order, red in bit 0, so
        // onAfterDrawStencil can restore exactly what was set before.
        _savedStencil.colorWriteMask = 0;
        for (int channel = 0; channel < 4; ++channel) {
            _savedStencil.colorWriteMask |= colorMask[channel] != GL_FALSE ? 1u << channel : 0u;
        }
        KV_GL(ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE));
        return;
    }
    // A skipped layout leaves s_stencilLayer unchanged, which is why onAfterVisitStencil must not
    // decrement it for that layout.
    ++s_stencilLayer;
    const GLuint mask = 1u << s_stencilLayer;
    // The layer mask covers this bit and every enclosing layer's bit. Layer 0 gives mask 1 and
    // layer mask 1; layer 2 gives mask 4 and layer mask 7, so a pixel passes only inside all three
    // shapes.
    _stencilLayerMask = static_cast<int32_t>(mask | (mask - 1));

    // Every piece of stencil state changed below is saved first, so onAfterVisitStencil can put
    // the enclosing state back exactly.
    _savedStencil.enabled = KV_GL(IsEnabled(GL_STENCIL_TEST)) != GL_FALSE;
    _savedStencil.writeMask = static_cast<uint32_t>(integerState(GL_STENCIL_WRITEMASK));
    _savedStencil.function = static_cast<uint32_t>(integerState(GL_STENCIL_FUNC));
    _savedStencil.reference = integerState(GL_STENCIL_REF);
    _savedStencil.valueMask = static_cast<uint32_t>(integerState(GL_STENCIL_VALUE_MASK));
    _savedStencil.fail = static_cast<uint32_t>(integerState(GL_STENCIL_FAIL));
    _savedStencil.depthFail = static_cast<uint32_t>(integerState(GL_STENCIL_PASS_DEPTH_FAIL));
    _savedStencil.depthPass = static_cast<uint32_t>(integerState(GL_STENCIL_PASS_DEPTH_PASS));

    KV_GL(Enable(GL_STENCIL_TEST));
    // Writes touch only this layer's bit, leaving the enclosing layers' bits intact.
    KV_GL(StencilMask(mask));
    GLboolean depthWriteMask = GL_TRUE;
    KV_GL(GetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask));
    _savedStencil.depthWriteMask = depthWriteMask != GL_FALSE;
    // Depth writes stay off while the full-screen quad and the shape are drawn, so neither leaves
    // anything in the depth buffer.
    KV_GL(DepthMask(GL_FALSE));

    // Clear this layer's bit everywhere, then let the shape drawn next set it where it covers.
    KV_GL(StencilFunc(GL_NEVER, static_cast<GLint>(mask), mask));
    KV_GL(StencilOp(GL_ZERO, GL_KEEP, GL_KEEP));
    drawFullScreenQuadClearStencil();
    KV_GL(StencilFunc(GL_NEVER, static_cast<GLint>(mask), mask));
    // GL_NEVER makes every fragment fail, and the fail op REPLACE writes the reference's bit,
    // masked to this layer, wherever the shape then covers.
    KV_GL(StencilOp(GL_REPLACE, GL_KEEP, GL_KEEP));
}

void Layout::drawFullScreenQuadClearStencil() {
    Director* director = Director::getInstance();
    // Identity model-view and projection make the corners from -1 to 1 span the whole viewport;
    // both stacks are popped back afterwards.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program != nullptr) {
        static constexpr GLfloat kCorners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        const GLint colorLocation = program->getUniformLocation("u_color");
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4f(colorLocation, 1, 1, 1, 1);
        GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION);
        // Unbinding the array buffer makes the attribute pointer below read kCorners from client
        // memory.
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
        KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kCorners));
        KV_GL(DrawArrays(GL_TRIANGLE_FAN, 0, 4));
        // This draw bypasses the renderer's batching, so it is added to the renderer's counters by
        // hand.
        if (Renderer* renderer = Renderer::getCurrent()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    } else {
        log("Layout: no program %s; the stencil is not cleared", GLProgram::SHADER_NAME_POSITION_U_COLOR);
    }

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Layout::onAfterDrawStencil() {
    if (_stencilLayerSkipped) {
        // Restores the colour writes saved in onBeforeVisitStencil; a skipped layer never touched
        // the stencil state.
        const uint32_t mask = _savedStencil.colorWriteMask;
        KV_GL(ColorMask((mask & 1u) != 0, (mask & 2u) != 0, (mask & 4u) != 0, (mask & 8u) != 0));
        return;
    }
    // From here on, children draw only where the stencil matches the layer mask on all of its
    // bits, and they leave the stencil unchanged.
    KV_GL(DepthMask(_savedStencil.depthWriteMask ? GL_TRUE : GL_FALSE));
    KV_GL(StencilFunc(GL_EQUAL, _stencilLayerMask, static_cast<GLuint>(_stencilLayerMask)));
    KV_GL(StencilOp(GL_KEEP, GL_KEEP, GL_KEEP));
}

void Layout::onAfterVisitStencil() {
    if (_stencilLayerSkipped) {
        return;
    }
    // Puts back the function, ops and write mask saved in onBeforeVisitStencil, so an enclosing
    // layout's test again applies to what follows; the depth mask was already restored after the
    // shape.
    KV_GL(StencilFunc(_savedStencil.function, _savedStencil.reference, _savedStencil.valueMask));
    KV_GL(StencilOp(_savedStencil.fail, _savedStencil.depthFail, _savedStencil.depthPass));
    KV_GL(StencilMask(_savedStencil.writeMask));
    // The test is disabled only if it was off before, so an enclosing layout's test stays on.
    if (!_savedStencil.enabled) {
        KV_GL(Disable(GL_STENCIL_TEST));
    }
    // Frees this layer's bit for the next sibling.
    --s_stencilLayer;
}

// ---- scissor ----

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // No group command is used here: the before and after commands bracket the ordinary
    // ProtectedNode visit.
    const float z = getGlobalZOrder();
    _beforeVisitCmdScissor.init(z);
    _beforeVisitCmdScissor.func = [this] {
        onBeforeVisitScissor();
    };
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(z);
    _afterVisitCmdScissor.func = [this] {
        onAfterVisitScissor();
    };
    renderer->addCommand(&_afterVisitCmdScissor);
}

// An enclosing scissor box, whatever set it, still bounds this layout's box.
void Layout::onBeforeVisitScissor() {
    GLView* view = Director::getInstance()->getOpenGLView();
    _scissorWasEnabled = KV_GL(IsEnabled(GL_SCISSOR_TEST)) != GL_FALSE;
    const PixelBox enclosing = scissorBox();
    _savedScissorBox = enclosing;
    // getClippingRect already cuts the rectangle to the enclosing clipping layouts; the GL box
    // read above also covers a box set by other code.
    const Rect rect = getClippingRect();
    KV_GL(Enable(GL_SCISSOR_TEST));
    if (view != nullptr) {
        view->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
    if (_scissorWasEnabled) {
        // Reads back the box that setScissorInPoints just set, in pixels, and cuts it to the
        // enclosing one. When scissor was off before, the new box stands alone.
        const PixelBox box = intersect(scissorBox(), enclosing);
        KV_GL(Scissor(box[0], box[1], box[2], box[3]));
    }
}

// The enclosing box comes back for what is drawn after this layout.
void Layout::onAfterVisitScissor() {
    if (_scissorWasEnabled) {
        KV_GL(Scissor(_savedScissorBox[0], _savedScissorBox[1], _savedScissorBox[2], _savedScissorBox[3]));
    } else {
        KV_GL(Disable(GL_SCISSOR_TEST));
    }
}

// ---- clipping rectangle ----

Layout* Layout::clippingParent() const {
    // The walk goes only through parents that are layouts and stops at the first parent that is
    // not one, so a clipping layout above a plain node is not found.
    for (auto* parent = dynamic_cast<Layout*>(const_cast<Node*>(getParent())); parent != nullptr;
         parent = dynamic_cast<Layout*>(parent->getParent())) {
        // Only the nearest clipping ancestor is returned; its own getClippingRect brings in the
        // ones farther up.
        if (parent->isClippingEnabled()) {
            return parent;
        }
    }
    return nullptr;
}

// Computed afresh on every call, so that it follows every move, scale and rotation of the layout
// and its ancestors.
Rect Layout::getClippingRect() {
    // The content rectangle is mapped to world points and bounded axis-aligned, so a rotated
    // layout gets the box around its rotated corners.
    const Rect rect =
        RectApplyAffineTransform(Rect(Vec2::ZERO, getContentSize()), getNodeToWorldAffineTransform());
    Layout* parent = clippingParent();
    // The recursion runs through each clipping ancestor. Example: a rect (10, 10, 100, 100) under
    // a parent box (50, 0, 100, 50) becomes (50, 10, 60, 40).
    return parent != nullptr ? intersect(rect, parent->getClippingRect()) : rect;
}

} // namespace kovra::ui
