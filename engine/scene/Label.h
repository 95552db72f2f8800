// Label: the text node that draws one quad per letter from a font atlas, laid out in lines with
// kerning, word wrapping and alignment.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Font.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/SpriteBatchNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class Renderer;
class Sprite;
class Texture2D;

// The text interface shared by the text nodes.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

// A label is itself the batch node of atlas page 0 (further pages get batch nodes of their own, as
// children) and draws all of them in one custom command. Setters only mark the content dirty; the
// layout runs once at the next visit, getContentSize, getBoundingBox or getLetter. The font atlas
// is shared through FontAtlasCache and given back when the label lets it go.
//
// Letters reached through getLetter become sprites kept as the label's children (tag = index) at
// their letter's place, drawing over their letter's quad, so that their world position is the
// letter's. A system-font label instead shows its whole text as one sprite whose texture the
// system's font service draws (Texture2D::initWithString), with a second sprite for the shadow.
// Main thread only.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    enum class LabelType : int {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        STRING_TEXTURE = 3,
    };

    enum class LabelEffect : int {
        NORMAL = 0,
        OUTLINE = 1,
        GLOW = 3,
    };

    // One UTF-16 unit of the laid-out text.
    struct LetterInfo {
        FontLetterDefinition def; // not valid for a line break or a letter the font lacks
        Vec2 position;            // top-left of the quad in the label's space, points
        Size contentSize;
        int atlasIndex = -1; // of the quad in its page's batch node
    };

    // The pixel size distance-field glyphs are rendered at.
    static constexpr int DistanceFieldFontSize = 50;

    // Null when the font cannot be loaded. The maximum line width (points, 0 for none) wraps lines;
    // the image offset moves the glyphs in the page image. Autoreleased.
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   const TextHAlignment& alignment = TextHAlignment::LEFT,
                                   int maxLineWidth = 0, const Vec2& imageOffset = Vec2::ZERO);

    // An outline-font label; null when the font cannot be loaded. Autoreleased.
    static Label* createWithTTF(const _ttfConfig& ttfConfig, const std::string& text,
                                TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // A system-font label: the text drawn with the named system font at the size (points) in the
    // box of the dimensions (points, zero for as large as the text). Autoreleased.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    // Without an atlas the label shows nothing until a font setter gives it one; a passed atlas is
    // given back at once, as the label starts from reset. Anchored in the middle.
    explicit Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
                   TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
                   bool useA8Shader = false);
    // Gives the atlas back.
    ~Label() override;

    // ---- fonts (each failure resets the label and returns false) ----
    // An outline of 1 or more draws each letter with an outline in the effect colour and turns the
    // distance field off; a distance field draws at Label::DistanceFieldFontSize scaled down.
    virtual bool setTTFConfig(const _ttfConfig& ttfConfig);
    virtual const _ttfConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& plistFile);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    // Takes over one holder of the atlas (given back at once when it is the atlas already held).
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }

    // A changed system font turns the label into a system-font label at its next layout: the atlas
    // is given back and the text is drawn by the system's font service. Names the system does not
    // have fall back to its default face.
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    // Draws system-font text with this definition as it stands instead of one made from the label's
    // settings; its shadow becomes the label's.
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }

    // ---- text ----
    // Text that is not valid UTF-8 is stored but leaves the laid-out text as it was.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }
    // UTF-16 units of the laid-out text.
    int getStringLength() const { return static_cast<int>(_currentUTF16String.length()); }
    // The text as laid out: line breaks inserted by wrapping, letters the font lacks dropped.
    const std::u16string& getLaidOutString();
    int getStringNumLines();

    // ---- layout ----
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    // Points; 0 for no wrapping. Ignored while a fixed width is set.
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }
    // A fixed box in points (0 for none): the width aligns the lines, the height keeps only the
    // lines that fit and places them by the vertical alignment.
    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _labelDimensions; }
    // Wraps at any letter instead of between words.
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // Pixels added after every letter.
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    // Trims the box to the glyphs' extent (outline fonts only).
    void setClipMarginEnabled(bool clipEnabled);
    bool isClipMarginEnabled() const { return _clipEnabled; }
    float getCommonLineHeight() const { return _commonLineHeight; }

    // ---- letters ----
    // The sprite of the letter at the index, made on first request and kept as the label's child
    // (tag = index) at the letter's place: its position is the letter's centre in the label's space.
    // Null for a negative index, an index past the laid-out letters, or a letter that is not drawn.
    virtual Sprite* getLetter(int letterIndex);
    // The laid-out letter at the index, or null.
    const LetterInfo* getLetterInfo(int letterIndex);

    // ---- colour and effects ----
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // The blur radius is not used: the shadow is a hard copy of the letters, offset by the given
    // offset × the content scale factor.
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // Outline fonts only: turns the distance field on.
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    int getOutlineSize() const { return _outlineSize; }

    // ---- refresh and layout passes ----
    // Lays the text out again from the source text.
    virtual void updateContent();
    // Places the letters and writes their quads.
    virtual void alignText();
    virtual void updateShaderProgram();

    // ---- node ----
    std::string getDescription() const override;
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;
    // Lays the text out first when it changed.
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    // Children are added only through the forms below; this one does nothing.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    using SpriteBatchNode::addChild;
    void sortAllChildren() override {}
    // A letter sprite leaves without its quad (the letter stays drawn); a page's batch node leaves
    // the page list too.
    void removeChild(Node* child, bool cleanup) override;
    // Holds for a label that has no atlas yet.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    // Also the text sprite's and the shadow sprite's.
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    friend class LabelTextFormatter;

    // Back to an empty label without atlas: no children, no effects, white.
    void reset();
    // Drops the atlas once the system font changed.
    void updateFont();
    int computeStringNumLines() const;
    void computeHorizontalKernings(const std::u16string& stringToRender);
    // Records the letter at the index (the letter list grows as needed); false when it is not drawn.
    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    // Records a line break or a letter the font lacks at the index.
    bool recordPlaceholderInfo(int spriteIndex);
    // Writes the quad of every laid-out letter into its page's batch node.
    void updateQuads();
    void updateColor() override;
    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawShadowWithoutBlur();
    // Visits the shadow sprite (made here on first need) and the text sprite.
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    // Kind STRING_TEXTURE: the text sprite from the font definition; no sprite, and no size, when
    // the font service draws nothing.
    void createSpriteWithFontDefinition();

private:
    // Shared by the font setters: the atlas from the cache, or reset and false.
    bool useFontAtlas(FontAtlas* atlas, LabelType type, bool distanceFieldEnabled = false,
                      bool useA8Shader = false);
    // Gives a holder back to the cache (or to the atlas itself when the cache does not know it).
    static void giveBack(FontAtlas* atlas);
    // Batch nodes for the pages the atlas has and the label has not, and their removal.
    void addPageBatchNodes();
    void removePageBatchNodes();
    SpriteBatchNode* batchNodeForPage(int page) const;
    void ensureContentLaidOut() const;

    // ---- letter sprites: children with tag = index that draw over their letter's quad ----
    bool isLetterSprite(Sprite* sprite) const;
    // Laid out, drawn and holding a quad.
    bool isDrawnLetter(int letterIndex) const;
    static Vec2 letterCentre(const LetterInfo& letter);
    void placeLetterSprite(Sprite* sprite, const LetterInfo& letter);
    void removeLetterSprite(Sprite* letter);
    // After a layout each letter sprite moves to its letter, or leaves when its letter is gone.
    void updateLetterSprites();
    void updateLetterTransforms();
    // Letter sprites take the label's colour, so that they look like the letters they draw over.
    void cascadeColorToLetters();

    // The font definition from the label's own settings, unless one was given.
    void updateFontDefinition();
    void removeTextSprites();

    // Writes one colour into every quad of every page.
    void colorQuads(const Color3B& color, uint8_t opacity);
    void drawAllBatchNodes();

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont;
    float _systemFontSize = 12.0f;
    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    std::vector<SpriteBatchNode*> _batchNodes; // [0] is the label; the rest are its children
    FontAtlas* _fontAtlas = nullptr;           // one holder
    std::vector<LetterInfo> _lettersInfo;      // only grows
    _ttfConfig _fontConfig;
    Sprite* _textSprite = nullptr; // a child: the system-font text
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;    // the font definition was given, not made
    Sprite* _reusedLetter = nullptr; // retained; writes every letter quad
    Rect _reusedRect;
    int _limitShowCount = 0; // letter infos of the last layout
    float _additionalKerning = 0.0f;
    float _commonLineHeight = 0.0f;
    bool _lineBreakWithoutSpaces = false;
    std::vector<int> _horizontalKernings; // one per unit of the laid-out text
    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    int _currNumLines = -1;
    std::u16string _currentUTF16String; // as laid out
    std::string _originalUTF8String;    // as set
    float _fontScale = 1.0f;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor = Color4B::BLACK;
    Color4F _effectColorF = Color4F::BLACK;
    GLint _uniformEffectColor = -1;
    GLint _uniformTextColor = -1;
    CustomCommand _customCommand;
    Mat4 _drawTransform; // of the command in flight
    bool _drawTransformUpdated = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset; // the given offset × the content scale factor
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor;
    float _shadowOpacity = 0.0f;
    Sprite* _shadowNode = nullptr; // a child: the system-font text's shadow
    int _outlineSize = 0;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;
    bool _clipEnabled = false;
    bool _blendFuncDirty = false; // set by setBlendFunc, for the text sprites
    bool _insideBounds = true;
};

} // namespace kovra
