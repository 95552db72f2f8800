// Layout: creation and registration, children and their parameters, the layout pass, the visit,
// size changes and cloning.
#include "engine/widgets/Layout.h"

#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/WidgetCreate.h"

#include <new>

namespace kovra::ui {

// Static object naming this class "Layout" together with createInstance as the function that makes
// one.
ObjectFactory::TInfo Layout::s_typeInfo("Layout", &Layout::createInstance);

// ---- life ----

Layout* Layout::create() {
    return finishCreate(new (std::nothrow) Layout());
}

Ref* Layout::createInstance() {
    return create();
}

Layout::~Layout() {
    exchangeRetained(_clippingStencil, static_cast<DrawNode*>(nullptr));
}

bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    // Off, so the layout keeps the size it is given instead of adapting to its content.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // Focus moves into a child through findNearestChildWidgetIndex, and the lambda holds this
    // layout.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const {
    return "Layout";
}

Widget* Layout::createCloneInstance() {
    return create();
}

// ---- children ----

void Layout::addChild(Node* child) {
    // The null check comes first because the child's own z-order and tag are read.
    if (child != nullptr) {
        addChild(child, child->getLocalZOrder(), child->getTag());
    }
}

void Layout::addChild(Node* child, int localZOrder) {
    if (child != nullptr) {
        addChild(child, localZOrder, child->getTag());
    }
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // The parameter is given before the child is added, so the next layout pass finds one of
        // the kind it expects.
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, tag);
    // The child is arranged on the next visit, not now.
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    const LayoutParameter* current = child->getLayoutParameter();
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        // A child whose parameter is missing or of the wrong kind gets a fresh one: a child with a
        // relative parameter added to a vertical layout gets a linear one.
        if (dynamic_cast<const LinearLayoutParameter*>(current) == nullptr) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case Type::RELATIVE:
        if (dynamic_cast<const RelativeLayoutParameter*>(current) == nullptr) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    // Absolute layouts leave every parameter as it is and place nothing.
    case Type::ABSOLUTE:
        break;
    }
}

// ---- arrangement ----

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Children already present get a parameter that suits the new type.
    forEachWidgetChild(this, [this](Widget* child) { supplyTheLayoutParameterLackToChild(child); });
    _doLayoutDirty = true;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    case Type::ABSOLUTE:
        // An absolute layout has no manager, so doLayout arranges nothing.
        break;
    }
    return nullptr;
}

void Layout::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    // Children are sorted before the manager walks them, so it sees them in sorted order.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) {
        manager->doLayout(this);
    }
    // Cleared even when no manager ran, so an absolute layout does not redo this every frame.
    _doLayoutDirty = false;
}

Size Layout::getLayoutContentSize() const {
    return getContentSize();
}

const Vector<Node*>& Layout::getLayoutElements() const {
    return getChildren();
}

// ---- node operations ----

void Layout::onEnter() {
    // When the script side takes the enter event, none of the work below runs.
    if (offerEnterToScriptExtended()) {
        return;
    }
    Widget::onEnter();
    if (_clippingStencil != nullptr) {
        // The stencil is not a child, so it gets enter and exit by hand.
        _clippingStencil->onEnter();
    }
    // A layout that enters a scene is always laid out on its first visit.
    _doLayoutDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil != nullptr) {
        _clippingStencil->onExit();
    }
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden layout skips adapting and layout too, so pending changes wait until it is shown.
    if (!isVisible()) {
        return;
    }
    adaptRenderers();
    // Layout comes before drawing, so children are in place in the frame that changed them.
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::STENCIL) {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    } else {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
    }
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The stencil follows the new size before the backgrounds do.
    setStencilClippingSize();
    _doLayoutDirty = true;
    const Size& size = getContentSize();
    if (_backGroundImage != nullptr) {
        // The background image is centred: a 300 by 200 layout puts it at (150, 100).
        _backGroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
        if (_backGroundScale9Enabled) {
            // Only a nine-sliced image is stretched; a plain one keeps its size.
            _backGroundImage->setPreferredSize(size);
        }
    }
    if (_colorRender != nullptr) {
        _colorRender->setContentSize(size);
    }
    if (_gradientRender != nullptr) {
        _gradientRender->setContentSize(size);
    }
}

// ---- cloning ----

void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (model == nullptr) {
        return;
    }
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_backGroundImageResType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_color);
    // The colour type is set first; both the solid colour and the gradient ends are copied
    // whatever that type is.
    setBackGroundColor(model->_gradientStartColor, model->_gradientEndColor);
    setBackGroundColorOpacity(model->_backGroundOpacity);
    setBackGroundColorVector(model->_alongVector);
    // Setting the layout type also supplies fitting parameters to any children this layout already
    // has.
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    // The focus fields are copied directly, not through setters.
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
}

} // namespace kovra::ui
