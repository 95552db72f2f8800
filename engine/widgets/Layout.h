// Layout: the container widget that arranges its widget children, clips what it draws to its
// rectangle, draws a background, and steers the keyboard focus among its children.
#pragma once

#include "engine/core/ObjectFactory.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/widgets/LayoutManager.h"
#include "engine/widgets/Widget.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kovra {

class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui {

class Scale9Sprite;

// A widget whose widget children are placed by the manager of its type each time something changed
// (children added or removed, the type, the size, entering the scene), at the start of the next
// visit. It is anchored at its bottom-left corner.
//
// Clipping keeps what the layout and its descendants draw inside its content rectangle: through the
// stencil buffer (exact for rotated and nested layouts; each nested layout takes one stencil bit,
// and a layout nested deeper than the surface has bits does not clip further, with one log line), or
// through the scissor box (the axis-aligned world rectangle of the layout, cut to the enclosing
// clipping layouts, with the enclosing box restored afterwards).
//
// The background is a colour or gradient layer and an image that may be nine-sliced, kept as
// protected children below every child of Z order 0 or more. Main thread only.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int32_t { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int32_t { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType : int32_t { NONE = 0, SOLID = 1, GRADIENT = 2 };

    using PassFocusToChildHook = std::function<int(FocusDirection direction, Widget* base)>;

    // An autoreleased layout, or null.
    static Layout* create();
    // create() as the object factory's creator for "Layout".
    static Ref* createInstance();

    ~Layout() override;
    bool init() override;
    std::string getDescription() const override;

    // ---- children (a widget child gets the parameter the layout type needs) ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // ---- arrangement ----
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    // Lays the children out when something changed since the last time.
    void doLayout() override;
    // Null for an absolute layout.
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override;
    const Vector<Node*>& getLayoutElements() const override;

    // ---- clipping ----
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The scissor rectangle in world points: the axis-aligned box of the content rectangle in the
    // world, cut to the enclosing clipping layouts' rectangles.
    Rect getClippingRect();
    // The stencil shape, while stencil clipping is on; not a child.
    DrawNode* getClippingStencil() const { return _clippingStencil; }
    // How many stencil-clipping layouts are drawing now, one inside the other.
    static int getStencilClippingDepth();

    // ---- background ----
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    // An empty name does nothing.
    void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    const std::string& getBackGroundImageFileName() const { return _backGroundImageFileName; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    void setBackGroundImageOpacity(uint8_t opacity);
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    // The solid colour.
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _color; }
    // The gradient's start and end colours.
    void setBackGroundColor(const Color3B& start, const Color3B& end);
    const Color3B& getBackGroundStartColor() const { return _gradientStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gradientEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _backGroundOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    LayerColor* getBackGroundColorLayer() const { return _colorRender; }
    LayerGradient* getBackGroundGradientLayer() const { return _gradientRender; }

    // ---- focus ----
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Along the axis past the last child the focus wraps to the first (and back).
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // Whether the focus entering this layout goes on into a child.
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    // Chooses the child index that the focus enters; re-chosen on each entry.
    PassFocusToChildHook onPassFocusToChild;

    // ---- node operations ----
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Layout() = default;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // ---- focus steps ----
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    void findProperSearchingFunctor(FocusDirection direction, Widget* base);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* base);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* base);
    float calculateNearestDistance(Widget* base);
    float calculateFarthestDistance(Widget* base);
    int findFirstFocusEnabledWidgetIndex() const;
    Widget* findFirstNonLayoutWidget() const;
    Widget* getChildWidgetByIndex(ssize_t index) const;
    bool checkFocusEnabledChild() const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize() const;

private:
    struct StencilState {
        bool enabled = false;
        uint32_t writeMask = ~0u;
        uint32_t function = 0x0207; // GL_ALWAYS
        int32_t reference = 0;
        uint32_t valueMask = ~0u;
        uint32_t fail = 0x1E00; // GL_KEEP
        uint32_t depthFail = 0x1E00;
        uint32_t depthPass = 0x1E00;
        bool depthWriteMask = true;
        uint32_t colorWriteMask = 0xF; // one bit per channel, for a layout too deep to clip
    };

    void supplyTheLayoutParameterLackToChild(Widget* child);
    // The end-of-container answer: current when it is a layout, else the focused widget.
    Widget* focusStays(Widget* current) const;
    Widget* focusInto(Widget* from, Widget* target, FocusDirection direction);
    Widget* endOfContainer(FocusDirection direction, Widget* current);
    template <class Finder> int findChildWidgetIndex(Widget* base, Finder&& better) const;

    // ---- clipping (LayoutClipping.cpp) ----
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitStencil();
    void drawFullScreenQuadClearStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    Layout* clippingParent() const;

    // ---- background (LayoutBackground.cpp) ----
    void addBackGroundImage();
    void removeColorLayers(BackGroundColorType type);

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr; // a protected child
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _backGroundImageResType = TextureResType::LOCAL;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;       // a protected child
    LayerGradient* _gradientRender = nullptr; // a protected child
    Color3B _color = Color3B::WHITE;
    Color3B _gradientStartColor = Color3B::WHITE;
    Color3B _gradientEndColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    uint8_t _backGroundOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr; // retained, not a child
    StencilState _savedStencil;
    int32_t _stencilLayerMask = 0;
    bool _stencilLayerSkipped = false; // nested deeper than the stencil buffer has bits
    bool _scissorWasEnabled = false;
    std::array<int32_t, 4> _savedScissorBox{}; // pixels: x, y, width, height
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    bool _doLayoutDirty = true;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;

    static ObjectFactory::TInfo s_typeInfo;
};

} // namespace ui
} // namespace kovra
