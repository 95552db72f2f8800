// The matrix stacks of the frame being drawn.
#include "engine/renderer/MatrixStack.h"

#include <cassert>

namespace kovra {

// Function-local static initialisation happens once, on first call.
MatrixStack& MatrixStack::shared() {
    // Never destroyed: nodes may still read it while statics are torn down at exit.
    static MatrixStack* stacks = new MatrixStack();
    return *stacks;
}

MatrixStack::MatrixStack() {
    // Starting with one identity matrix per stack sets up the rule that no stack is ever empty.
    reset();
}

std::vector<Mat4>* MatrixStack::stackFor(MATRIX_STACK_TYPE type) {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &_modelView;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return &_projection;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &_texture;
    }
    // Reached only for values outside the three enumerators; callers treat nullptr as "ignore".
    return nullptr;
}

const std::vector<Mat4>& MatrixStack::readStackFor(MATRIX_STACK_TYPE type) const {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projection;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _texture;
    default:
        return _modelView;
    }
}

void MatrixStack::push(MATRIX_STACK_TYPE type) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        // Copying the top lets later loads and multiplies change only the copy: top M, push gives
        // [M, M], multiply by T gives [M, M×T], pop gives back [M].
        stack->push_back(stack->back());
    }
}

void MatrixStack::pop(MATRIX_STACK_TYPE type) {
    std::vector<Mat4>* stack = stackFor(type);
    if (stack == nullptr) {
        return;
    }
    assert(stack->size() > 1 && "matrix stack popped more than pushed");
    // Release builds keep the last matrix, so back() stays valid for top, load and multiply.
    if (stack->size() > 1) {
        stack->pop_back();
    }
}

void MatrixStack::loadIdentity(MATRIX_STACK_TYPE type) {
    load(type, Mat4::IDENTITY);
}

void MatrixStack::load(MATRIX_STACK_TYPE type, const Mat4& matrix) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->back() = matrix;
    }
}

void MatrixStack::multiply(MATRIX_STACK_TYPE type, const Mat4& matrix) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        // Multiplies on the right, so the new matrix applies first to vertices in the local space.
        stack->back() *= matrix;
    }
}

const Mat4& MatrixStack::top(MATRIX_STACK_TYPE type) const {
    return readStackFor(type).back();
}

void MatrixStack::reset() {
    for (std::vector<Mat4>* stack : {&_modelView, &_projection, &_texture}) {
        // Clearing, then pushing identity, leaves exactly one matrix per stack.
        stack->clear();
        stack->push_back(Mat4::IDENTITY);
    }
}

} // namespace kovra
