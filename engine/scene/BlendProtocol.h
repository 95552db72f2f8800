// The blend-function interface of drawing nodes.
#pragma once

#include "engine/math/Color.h"

namespace kovra {

// Reached by code that changes how a node blends without knowing the node's class.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace kovra
