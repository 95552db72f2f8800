// The label: fonts, text, the lazy layout, letter sprites, colour, effects and drawing.
#include "engine/scene/Label.h"

#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/math/Saturate.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/LabelTextFormatter.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

namespace kovra {
namespace {

constexpr ssize_t kLabelBatchCapacity = 30;
constexpr ssize_t kPageBatchCapacity = 29;
constexpr const char* kDefaultSystemFont = "Helvetica";
constexpr float kDefaultSystemFontSize = 12.0f;

uint8_t modulated(uint8_t channel, uint8_t opacity) {
    return truncateSaturating<uint8_t>(static_cast<float>(channel) * (static_cast<float>(opacity) / 255.0f));
}

GLint uniformLocation(GLProgram* program, const char* name) {
    return program != nullptr ? program->getUniformLocation(name) : -1;
}

// The end of the create functions: the new label with its text, autoreleased, or null (the label
// deleted) when its font did not load.
Label* withText(Label* label, bool fontLoaded, const std::string& text, int maxLineWidth) {
    // A label whose font failed is released here rather than autoreleased. Each create function
    // ends in this function, so a caller receives either a ready label or null.
    if (!fontLoaded) {
        label->release();
        return nullptr;
    }
    // A negative width is clamped to 0. alignText only wraps when _maxLineWidth is above 0, so any
    // width of 0 or less means the text is never wrapped.
    label->setMaxLineWidth(static_cast<unsigned int>(std::max(maxLineWidth, 0)));
    label->setString(text);
    label->autorelease();
    return label;
}

} // namespace

// ---- creation ----

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               const TextHAlignment& alignment, int maxLineWidth, const Vec2& imageOffset) {
    // The label is made without an atlas. setBMFontFilePath then obtains the atlas from the cache,
    // and withText either returns the label or frees it.
    auto* label = new Label(nullptr, alignment);
    return withText(label, label->setBMFontFilePath(bmfontFilePath, imageOffset), text, maxLineWidth);
}

Label* Label::createWithTTF(const _ttfConfig& ttfConfig, const std::string& text, TextHAlignment alignment,
                            int maxLineWidth) {
    auto* label = new Label(nullptr, alignment);
    return withText(label, label->setTTFConfig(ttfConfig), text, maxLineWidth);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    // The system-font path never fails at this point. No atlas is loaded, and the text is rendered
    // into a texture only at the first layout, so withText is always told the font loaded.
    auto* label = new Label(nullptr, hAlignment, vAlignment);
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    // Negative or oversized float dimensions are turned into unsigned values through
    // truncateSaturating rather than a plain cast.
    label->setDimensions(truncateSaturating<unsigned int>(dimensions.width),
                         truncateSaturating<unsigned int>(dimensions.height));
    return withText(label, true, text, 0);
}

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas), _hAlignment(hAlignment), _vAlignment(vAlignment),
      _useDistanceField(useDistanceField), _useA8Shader(useA8Shader) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // reset() sets the defaults for the font, effect, colours and shadow, and leaves the label
    // with no atlas and of type STRING_TEXTURE. A font setter must run afterwards to make it an
    // atlas label.
    reset();
    // The render command draws later, at render time. It uses the transform and dirty flag that
    // draw() stored in _drawTransform and _drawTransformUpdated, so draw() must run before the
    // command executes.
    _customCommand.func = [this] {
        onDraw(_drawTransform, _drawTransformUpdated);
    };
    auto* purgeListener =
        EventListenerCustom::create(FontAtlas::EVENT_PURGE_TEXTURES, [this](EventCustom* event) {
            // The listener only acts when the event's user data is exactly this label's atlas and
            // the label is a TTF label. A purge of another atlas, or of a BMFont or char-map
            // atlas, is ignored.
            if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF ||
                event->getUserData() != _fontAtlas) {
                return;
            }
            // Dropping every child detaches the letter sprites and page batches. alignText then
            // rebuilds the pages and quads from the atlas's current textures.
            removeAllChildrenWithCleanup(true);
            alignText();
        });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(purgeListener, this);
}

Label::~Label() {
    // Letter sprites that someone still holds must stop writing into this label's atlas.
    for (Node* child : getChildren()) {
        if (auto* letter = dynamic_cast<Sprite*>(child); letter != nullptr && isLetterSprite(letter)) {
            letter->setBatchNode(nullptr);
        }
    }
    // The label's share of its atlas goes back to the cache. If the cache does not take it,
    // giveBack releases it directly.
    giveBack(_fontAtlas);
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
    }
}

void Label::reset() {
    _fontConfig = _ttfConfig();
    _systemFontDirty = false;
    _systemFont = kDefaultSystemFont;
    _systemFontSize = kDefaultSystemFontSize;

    // Through the label's own removal, which holds for a label without an atlas yet; it lets the
    // text sprites go too.
    removeAllChildrenWithCleanup(true);
    // The atlas must be handed back before the pointer is cleared. Otherwise the cache's or the
    // label's reference to it would never be dropped.
    giveBack(_fontAtlas);
    _fontAtlas = nullptr;
    if (TextureAtlas* quads = getTextureAtlas()) {
        // The label's own quads are page 0. They are emptied so that stale letters are not drawn
        // once a new atlas is set.
        quads->removeAllQuads();
    }
    _limitShowCount = 0;

    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    // The stamp sprite was retained in setFontAtlas, so it is released here. A later setFontAtlas
    // creates a new one.
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }

    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);

    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

// ---- fonts ----

void Label::giveBack(FontAtlas* atlas) {
    // releaseFontAtlas reports whether the cache took the atlas back. When it did not, the label
    // drops its own reference instead. A null atlas is ignored.
    if (atlas != nullptr && !FontAtlasCache::releaseFontAtlas(atlas)) {
        atlas->release();
    }
}

// All font setters go through here. A null atlas resets the label to its empty state and reports
// failure. The result also reflects whether setFontAtlas kept the atlas, since it resets the label
// when the page-0 batch cannot be made.
bool Label::useFontAtlas(FontAtlas* atlas, LabelType type, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _currentLabelType = type;
    setFontAtlas(atlas, distanceFieldEnabled, useA8Shader);
    return _fontAtlas != nullptr;
}

bool Label::setTTFConfig(const _ttfConfig& ttfConfig) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    // This always asks for the A8 shader. An outline turns that off again below.
    if (!useFontAtlas(atlas, LabelType::TTF, ttfConfig.distanceFieldEnabled, true)) {
        return false;
    }
    _systemFontDirty = false;
    // The config is stored only after the atlas loaded. A failed call therefore leaves the
    // previous config, which is reset() defaults after the failure.
    _fontConfig = ttfConfig;
    if (_fontConfig.outlineSize > 0) {
        // Outline fonts are rendered as two-channel stroked bitmaps. They cannot be distance-field
        // or A8, so both flags are forced off and the outline shader is chosen.
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
        return true;
    }
    _currLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    if (_fontConfig.distanceFieldEnabled) {
        // Distance-field glyphs are rendered at DistanceFieldFontSize, so the node is scaled to
        // reach the requested size. Node::setScale is called rather than Label::setScale, which
        // would multiply by _fontScale again. Any scale set earlier becomes 1 as the user sees it.
        _fontScale = static_cast<float>(_fontConfig.fontSize) / DistanceFieldFontSize *
                     Director::getInstance()->getContentScaleFactor();
        Node::setScale(_fontScale);
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas != nullptr) {
        // The path is kept only for an atlas that loaded, so a failed call does not overwrite the
        // last valid path.
        _bmFontPath = bmfontFilePath;
    }
    return useFontAtlas(atlas, LabelType::BMFONT);
}

bool Label::setCharMap(const std::string& plistFile) {
    // Char-map atlases come from the cache just like BMFont and TTF atlases, so they follow the
    // same giveBack rules.
    return useFontAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile), LabelType::CHARMAP);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return useFontAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap),
                        LabelType::CHARMAP);
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return useFontAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap),
                        LabelType::CHARMAP);
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // Asking for the current atlas again gives the label a second share from the cache. That share
    // is handed straight back, so the label keeps exactly one.
    if (atlas == _fontAtlas) {
        giveBack(atlas);
        return;
    }
    if (atlas == nullptr) {
        reset();
        return;
    }
    giveBack(_fontAtlas);
    _fontAtlas = atlas;

    Texture2D* firstPage = atlas->getTexture(0);
    if (getTextureAtlas() != nullptr) {
        // The label's own quads are always page 0. With an existing texture atlas only its texture
        // is swapped. The first time, the batch node is initialised with room for
        // kLabelBatchCapacity quads.
        SpriteBatchNode::setTexture(firstPage);
    } else if (!initWithTexture(firstPage, kLabelBatchCapacity)) {
        reset(); // the batch node logged why
        return;
    }
    if (_reusedLetter == nullptr) {
        // A single hidden sprite serves as a stamp. updateQuads sets its rect and position for
        // each letter and copies its quad into the page's batch. create() autoreleases the sprite,
        // so it is retained to outlive the frame.
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    }
    _reusedLetter->setBatchNode(this);

    // The layout is marked dirty instead of being redone here. The next read of the size, or the
    // next visit, lays the text out with the new atlas.
    _commonLineHeight = atlas->getCommonLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // TTF labels choose their effect and shader in setTTFConfig after this returns. Every other
    // atlas kind starts with the normal effect.
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// ---- system font ----

void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont != _systemFont) {
        _systemFont = systemFont;
        // Only a real change marks the font dirty. ensureContentLaidOut then calls updateFont,
        // which drops any atlas so the text is drawn through the system-font texture path.
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize != _systemFontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _fontDefinition = textDefinition;
    // The definition's shadow is moved onto the label's own shadow and cleared in the definition,
    // so the text texture itself is rendered without one. For example, a shadow opacity of 0.5
    // gives an alpha of 127.
    if (_fontDefinition._shadowEnabled) {
        _fontDefinition._shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0, truncateSaturating<uint8_t>(_fontDefinition._shadowOpacity * 255.0f)),
                     _fontDefinition._shadowOffset, truncateSaturating<int>(_fontDefinition._shadowBlur));
    }
    // Compatible mode stops updateFontDefinition from overwriting this definition with the label's
    // own settings. It also stops drawTextSprite from re-rendering when the text colour changes.
    _compatibleMode = true;
    _contentDirty = true;
}

void Label::updateFont() {
    if (_fontAtlas != nullptr) {
        // Pages beyond the first are removed and the label's own quads emptied before the atlas
        // goes. updateContent then finds no atlas and takes the system-font branch.
        removePageBatchNodes();
        if (TextureAtlas* quads = getTextureAtlas()) {
            quads->removeAllQuads();
        }
        giveBack(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

void Label::updateFontDefinition() {
    if (_compatibleMode) {
        return;
    }
    _fontDefinition._fontName = _systemFont;
    _fontDefinition._fontSize = truncateSaturating<int>(_systemFontSize);
    _fontDefinition._alignment = _hAlignment;
    _fontDefinition._vertAlignment = _vAlignment;
    _fontDefinition._dimensions = Size(static_cast<float>(_labelWidth), static_cast<float>(_labelHeight));
    _fontDefinition._fontFillColor = Color3B(_textColor);
    _fontDefinition._shadowEnabled = false;
    // A stroke is asked for only when the outline effect is active with a positive size. The
    // stroke colour and size are written only in that case.
    _fontDefinition._strokeEnabled = _currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0;
    if (_fontDefinition._strokeEnabled) {
        _fontDefinition._strokeColor = Color3B(_effectColor);
        _fontDefinition._strokeSize = static_cast<float>(_outlineSize);
    }
}

void Label::createSpriteWithFontDefinition() {
    _currentLabelType = LabelType::STRING_TEXTURE;
    // The size is zeroed first so that, if the texture cannot be made, the label keeps no size
    // from its previous text.
    setContentSize(Size::ZERO);
    // The laid-out text: the source text, or the last valid one when the source is not UTF-8.
    std::string text;
    StringUtils::UTF16ToUTF8(_currentUTF16String, text);
    auto* texture = new Texture2D();
    // The string texture is made from the current UTF-16 text converted back to UTF-8, with the
    // label's definition.
    if (texture->initWithString(text.c_str(), _fontDefinition)) {
        _textSprite = Sprite::createWithTexture(texture);
    }
    // The label drops its own reference to the texture whether or not a sprite was made from it.
    texture->release();
    if (_textSprite == nullptr) {
        return;
    }
    _textSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(getBlendFunc());
    }
    // The base node's addChild is used because Label's three-argument addChild ignores its child.
    Node::addChild(_textSprite, 0, INVALID_TAG);
    _textSprite->updateDisplayedColor(getDisplayedColor());
    _textSprite->updateDisplayedOpacity(getDisplayedOpacity());
}

void Label::removeTextSprites() {
    for (Sprite** sprite : {&_textSprite, &_shadowNode}) {
        if (*sprite != nullptr) {
            Node::removeChild(*sprite, true);
            *sprite = nullptr;
        }
    }
}

void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags) {
    // A given definition keeps its own fill colour; only one made here follows the text colour.
    if (!_compatibleMode && _fontDefinition._fontFillColor != Color3B(_textColor)) {
        updateContent();
    }
    if (_textSprite == nullptr) {
        return;
    }
    if (_shadowEnabled && _shadowNode == nullptr) {
        // The shadow is made lazily at the first draw with a shadow, from the same texture. Its
        // opacity is the shadow opacity times the displayed opacity, so 0.5 at opacity 255 gives
        // 127.
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_blendFuncDirty) {
            _shadowNode->setBlendFunc(getBlendFunc());
        }
        _shadowNode->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        _shadowNode->setColor(_shadowColor);
        _shadowNode->setOpacity(truncateSaturating<uint8_t>(_shadowOpacity * getDisplayedOpacity()));
        _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
        Node::addChild(_shadowNode, 0, INVALID_TAG);
    }
    if (_shadowNode != nullptr) {
        // The shadow is visited before the text so that the text draws on top.
        _shadowNode->visit(renderer, getModelViewTransform(), parentFlags);
    }
    _textSprite->visit(renderer, getModelViewTransform(), parentFlags);
}

// ---- text and layout settings ----

void Label::setString(const std::string& text) {
    // Setting the same text again neither marks the layout dirty nor redoes the conversion.
    if (text == _originalUTF8String) {
        return;
    }
    _originalUTF8String = text;
    _contentDirty = true;
    StringUtils::UTF8ToUTF16(text, _currentUTF16String); // unchanged when the text is not UTF-8
}

const std::u16string& Label::getLaidOutString() {
    // The string may have gained line breaks from wrapping, so it is returned only after the
    // layout is brought up to date.
    ensureContentLaidOut();
    return _currentUTF16String;
}

int Label::getStringNumLines() {
    ensureContentLaidOut();
    return _currNumLines;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(unsigned int maxLineWidth) {
    // A fixed label width takes precedence: while _labelWidth is non-zero, the max line width is
    // not changed.
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(unsigned int width, unsigned int height) {
    if (width != _labelWidth || height != _labelHeight) {
        _labelWidth = width;
        _labelHeight = height;
        // A non-zero width makes alignText always run the alignment pass.
        _labelDimensions = Size(static_cast<float>(width), static_cast<float>(height));
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::setAdditionalKerning(float space) {
    if (space != _additionalKerning) {
        _additionalKerning = space;
        _contentDirty = true;
    }
}

void Label::setClipMarginEnabled(bool clipEnabled) {
    if (clipEnabled != _clipEnabled) {
        _clipEnabled = clipEnabled;
        _contentDirty = true;
    }
}

// ---- the refresh and the layout pass ----

void Label::ensureContentLaidOut() const {
    // Const getters need a current layout, so the lazy refresh runs through a cast. The font is
    // refreshed first because updateFont marks the content dirty, and updateContent then runs in
    // the same call.
    auto* self = const_cast<Label*>(this);
    if (_systemFontDirty) {
        self->updateFont();
    }
    if (_contentDirty) {
        self->updateContent();
    }
}

void Label::updateContent() {
    // From the source text again, so that earlier wrapping never accumulates.
    StringUtils::UTF8ToUTF16(_originalUTF8String, _currentUTF16String);
    // Lines are counted from the unwrapped source text, so this is the number of explicit lines.
    _currNumLines = computeStringNumLines();
    if (_fontAtlas != nullptr) {
        // Kernings come from the font of the atlas. A label without an atlas has no font to ask.
        computeHorizontalKernings(_currentUTF16String);
    }
    // Text sprites from the system-font path are removed either way. A label switching to an atlas
    // then no longer shows the old texture.
    removeTextSprites();
    if (_fontAtlas != nullptr) {
        alignText();
    } else {
        updateFontDefinition();
        createSpriteWithFontDefinition();
    }
    _contentDirty = false;
}

int Label::computeStringNumLines() const {
    // For example, "a\nb\n" counts breaks only in "a\nb" and gives 2 lines, and "\n" alone gives
    // 1.
    const std::size_t length = _currentUTF16String.length();
    if (length == 0) {
        return 0;
    }
    // A trailing line break adds no line.
    return 1 +
           static_cast<int>(std::count(_currentUTF16String.begin(), _currentUTF16String.end() - 1, u'\n'));
}

void Label::computeHorizontalKernings(const std::u16string& stringToRender) {
    // Entry i holds the kerning before unit i, as the formatter reads it while placing letters.
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(stringToRender);
}

void Label::alignText() {
    if (_fontAtlas == nullptr) {
        return;
    }
    for (SpriteBatchNode* batchNode : _batchNodes) {
        // Every page is emptied, including the label's own page 0, because the layout appends all
        // quads afresh.
        batchNode->getTextureAtlas()->removeAllQuads();
    }
    if (_currentUTF16String.empty()) {
        // No letters, no box: a label emptied after showing text must not keep the old size.
        _limitShowCount = 0;
        setContentSize(Size::ZERO);
        // The letter sprites are still visited so those without a letter are removed from the
        // label.
        updateLetterSprites();
        return;
    }
    // Preparing the letters can add atlas pages, so the page batches are created only after it.
    _fontAtlas->prepareLetterDefinitions(_currentUTF16String);
    addPageBatchNodes();

    LabelTextFormatter::createStringSprites(this);
    // The text is first laid out unwrapped. If it is wider than the max line width and
    // multilineText reports that it changed the text, it is laid out again. For example, a width
    // of 180 against a max of 100 wraps and lays out twice.
    if (_maxLineWidth > 0 && Node::getContentSize().width > static_cast<float>(_maxLineWidth) &&
        LabelTextFormatter::multilineText(this)) {
        LabelTextFormatter::createStringSprites(this);
    }
    // Alignment only matters inside a fixed width, or for several lines that are not left-aligned.
    if (_labelWidth > 0 || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT)) {
        LabelTextFormatter::alignText(this);
    }
    // The quads are rebuilt before the letter sprites, which point at quad indices, and before
    // colouring, which paints the new quads.
    updateQuads();
    updateLetterSprites();
    updateColor();
}

void Label::addPageBatchNodes() {
    const std::size_t pages = _fontAtlas->getTextures().size();
    // Entry 0 is the label itself, for page 0. Pages are added from the current count, so an atlas
    // that grew from 1 to 3 pages gets batches for pages 1 and 2.
    for (std::size_t page = _batchNodes.size(); page < pages; ++page) {
        SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(
            _fontAtlas->getTexture(static_cast<int64_t>(page)), kPageBatchCapacity);
        if (batchNode == nullptr) {
            return; // logged; the letters of this page and later ones are not drawn
        }
        batchNode->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        batchNode->setPosition(Vec2::ZERO);
        // The base node's addChild is used because Label's three-argument addChild ignores its
        // child.
        Node::addChild(batchNode, 0, INVALID_TAG);
        _batchNodes.push_back(batchNode);
    }
}

void Label::removePageBatchNodes() {
    for (std::size_t page = 1; page < _batchNodes.size(); ++page) {
        Node::removeChild(_batchNodes[page], true);
    }
    // Only the label itself stays, as page 0.
    _batchNodes.assign(1, this);
}

SpriteBatchNode* Label::batchNodeForPage(int page) const {
    // A page without a batch, for example one whose batch could not be made, yields null, and its
    // letters are skipped.
    return page >= 0 && static_cast<std::size_t>(page) < _batchNodes.size()
               ? _batchNodes[static_cast<std::size_t>(page)]
               : nullptr;
}

bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex) {
    const auto index = static_cast<std::size_t>(spriteIndex);
    if (index >= _lettersInfo.size()) {
        // The formatter can record indices past the end, so the vector grows to hold them.
        _lettersInfo.resize(index + 1);
    }
    LetterInfo& letter = _lettersInfo[index];
    letter.def = letterDef;
    letter.position = point;
    letter.contentSize = Size(letterDef.width, letterDef.height);
    // _limitShowCount counts the recorded entries. updateQuads and the letter lookups treat
    // indices below it as laid out.
    ++_limitShowCount;
    return letterDef.validDefinition;
}

bool Label::recordPlaceholderInfo(int spriteIndex) {
    // Grows like recordLetterInfo: a text may start with a line break.
    const auto index = static_cast<std::size_t>(spriteIndex);
    if (index >= _lettersInfo.size()) {
        _lettersInfo.resize(index + 1);
    }
    _lettersInfo[index].def.validDefinition = false;
    ++_limitShowCount;
    return false;
}

void Label::updateQuads() {
    for (int i = 0; i < _limitShowCount; ++i) {
        LetterInfo& letter = _lettersInfo[static_cast<std::size_t>(i)];
        // Letters that get no quad keep -1, so isDrawnLetter and getLetter treat them as not
        // drawn.
        letter.atlasIndex = -1;
        SpriteBatchNode* batchNode = batchNodeForPage(letter.def.textureID);
        if (!letter.def.validDefinition || batchNode == nullptr) {
            continue;
        }
        _reusedRect.setRect(letter.def.U, letter.def.V, letter.def.width, letter.def.height);
        // The stamp is moved to the letter's page batch before its rect is set, so the quad uses
        // that page's texture.
        _reusedLetter->setBatchNode(batchNode);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(letter.position);
        TextureAtlas* quads = batchNode->getTextureAtlas();
        // The quad is appended at the end of its page. Its index becomes the letter's atlasIndex
        // only if the insert actually added a quad.
        const ssize_t index = quads->getTotalQuads();
        batchNode->insertQuadFromSprite(_reusedLetter, index);
        if (quads->getTotalQuads() > index) {
            letter.atlasIndex = static_cast<int>(index);
        }
    }
}

// ---- letters ----

bool Label::isLetterSprite(Sprite* sprite) const {
    const std::vector<Sprite*>& descendants = getDescendants();
    // Letter sprites are added through the base node with their letter index as tag, so they are
    // not descendants of the batch. Descendants of the batch are excluded here.
    return sprite->getTag() >= 0 &&
           std::find(descendants.begin(), descendants.end(), sprite) == descendants.end();
}

Vec2 Label::letterCentre(const LetterInfo& letter) {
    // Positions are top-left, as the stamp's anchor is. For example, (10, 50) with an 8×12 letter
    // gives (14, 44).
    return Vec2(letter.position.x + letter.contentSize.width * 0.5f,
                letter.position.y - letter.contentSize.height * 0.5f);
}

bool Label::isDrawnLetter(int letterIndex) const {
    if (letterIndex < 0 || letterIndex >= _limitShowCount) {
        return false;
    }
    const LetterInfo& letter = _lettersInfo[static_cast<std::size_t>(letterIndex)];
    return letter.def.validDefinition && letter.atlasIndex >= 0;
}

void Label::placeLetterSprite(Sprite* sprite, const LetterInfo& letter) {
    // The sprite takes over the quad at atlasIndex in its page, so later changes to the sprite
    // move or recolour that letter in place.
    sprite->setBatchNode(batchNodeForPage(letter.def.textureID));
    sprite->setAtlasIndex(letter.atlasIndex);
    sprite->setTextureRect(Rect(letter.def.U, letter.def.V, letter.def.width, letter.def.height));
    sprite->setPosition(letterCentre(letter));
    sprite->setDirty(true);
    sprite->updateTransform();
}

void Label::removeLetterSprite(Sprite* letter) {
    letter->setBatchNode(nullptr);
    Node::removeChild(letter, true);
}

void Label::updateLetterSprites() {
    // A copy: removing a child must not disturb the walk.
    const Vector<Node*> children = getChildren();
    for (Node* child : children) {
        auto* letter = dynamic_cast<Sprite*>(child);
        if (letter == nullptr || !isLetterSprite(letter)) {
            continue;
        }
        // After a relayout, a letter that is still drawn is pointed at its new quad, and one that
        // is not is detached and removed.
        if (isDrawnLetter(letter->getTag())) {
            placeLetterSprite(letter, _lettersInfo[static_cast<std::size_t>(letter->getTag())]);
        } else {
            removeLetterSprite(letter);
        }
    }
}

Sprite* Label::getLetter(int letterIndex) {
    // System-font labels have no per-letter quads, and a pending font change would drop the atlas,
    // so null is returned.
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE) {
        return nullptr;
    }
    if (_contentDirty) {
        updateContent();
    }
    if (!isDrawnLetter(letterIndex)) {
        return nullptr;
    }
    // A letter sprite already made for this index is returned again, not duplicated.
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(letterIndex))) {
        return existing;
    }
    const LetterInfo& letter = _lettersInfo[static_cast<std::size_t>(letterIndex)];
    Sprite* sprite = Sprite::createWithTexture(_fontAtlas->getTexture(letter.def.textureID));
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setOpacityModifyRGB(_isOpacityModifyRGB);
    // Through the base node: the letter is no descendant of the batch, its quad is the letter's own.
    Node::addChild(sprite, 0, letterIndex);
    placeLetterSprite(sprite, letter);
    sprite->updateDisplayedColor(getDisplayedColor());
    sprite->updateDisplayedOpacity(getDisplayedOpacity());
    return sprite;
}

const Label::LetterInfo* Label::getLetterInfo(int letterIndex) {
    ensureContentLaidOut();
    // Indices outside the recorded letters give null. Entries for line breaks and missing glyphs
    // are returned with validDefinition false.
    if (letterIndex < 0 || letterIndex >= _limitShowCount) {
        return nullptr;
    }
    return &_lettersInfo[static_cast<std::size_t>(letterIndex)];
}

// ---- colour ----

void Label::colorQuads(const Color3B& color, uint8_t opacity) {
    Color4B vertexColor(color, opacity);
    // With premultiplied alpha each channel is scaled by opacity. For example, white at opacity
    // 128 gives 128, 128, 128, 128.
    if (_isOpacityModifyRGB) {
        vertexColor.r = modulated(vertexColor.r, opacity);
        vertexColor.g = modulated(vertexColor.g, opacity);
        vertexColor.b = modulated(vertexColor.b, opacity);
    }
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* quads = batchNode->getTextureAtlas();
        const ssize_t count = quads->getTotalQuads();
        V3F_C4B_T2F_Quad* quad = quads->getQuads();
        for (ssize_t i = 0; i < count; ++i) {
            // All four corners of every quad, on every page, get the same colour.
            quad[i].tl.colors = quad[i].bl.colors = quad[i].tr.colors = quad[i].br.colors = vertexColor;
        }
    }
}

void Label::updateColor() {
    // Without a texture atlas the label draws through a text sprite, which takes its colour
    // through updateDisplayedColor.
    if (getTextureAtlas() == nullptr) {
        return;
    }
    colorQuads(getDisplayedColor(), getDisplayedOpacity());
    // Letter sprites own their quads and would overwrite the page colour, so they are given the
    // colour too.
    cascadeColorToLetters();
}

void Label::cascadeColorToLetters() {
    for (Node* child : getChildren()) {
        auto* letter = dynamic_cast<Sprite*>(child);
        if (letter == nullptr || !isLetterSprite(letter)) {
            continue;
        }
        letter->setOpacityModifyRGB(_isOpacityModifyRGB);
        letter->updateDisplayedColor(getDisplayedColor());
        letter->updateDisplayedOpacity(getDisplayedOpacity());
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    // The system-font text and its shadow are separate sprites, so they follow the label's
    // displayed colour here.
    for (Sprite* sprite : {_shadowNode, _textSprite}) {
        if (sprite != nullptr) {
            sprite->updateDisplayedColor(getDisplayedColor());
        }
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    for (Sprite* sprite : {_shadowNode, _textSprite}) {
        if (sprite != nullptr) {
            sprite->updateDisplayedOpacity(getDisplayedOpacity());
        }
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        // The quads are recoloured at once because the premultiplied values change.
        updateColor();
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    SpriteBatchNode::setBlendFunc(blendFunc);
    // The dirty flag makes text and shadow sprites that are made later take this blend function
    // too.
    _blendFuncDirty = true;
    for (Sprite* sprite : {_textSprite, _shadowNode}) {
        if (sprite != nullptr) {
            sprite->setBlendFunc(blendFunc);
        }
    }
}

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    // Only stored here. onDraw sends it as a uniform for TTF labels, and drawTextSprite compares
    // it against the system-font definition.
    _textColorF = Color4F(color);
}

// ---- effects ----

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int) {
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor);
    _shadowOpacity = static_cast<float>(shadowColor.a) / 255.0f;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The offset is in points and scaled to pixels. For example, (2, -2) at a factor of 2 becomes
    // (4, -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0;
    // An existing system-font shadow sprite is updated in place. _shadowDirty makes visit rebuild
    // the atlas shadow's transform.
    if (_textSprite != nullptr && _shadowNode != nullptr) {
        _shadowNode->setColor(_shadowColor);
        _shadowNode->setOpacity(truncateSaturating<uint8_t>(_shadowOpacity * getDisplayedOpacity()));
        _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = Color4F(outlineColor);
    // The colour is kept even for a size below 1, but the effect and size are not changed.
    if (outlineSize < 1) {
        return;
    }
    _outlineSize = outlineSize;
    // A TTF label is re-rendered from a font with the stroked outline. Other kinds only record the
    // effect, which the system-font path turns into a stroke.
    if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize) {
        _ttfConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    _currLabelEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TTF) {
        return;
    }
    // Glow needs a distance-field font, so a TTF label without one reloads without an outline and
    // with distance fields.
    if (!_fontConfig.distanceFieldEnabled) {
        _ttfConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = Color4F(glowColor);
    updateShaderProgram();
}

void Label::disableEffect() {
    // Only an outline font re-renders without its outline; any other kind keeps its font.
    if (_currLabelEffect == LabelEffect::OUTLINE && _currentLabelType == LabelType::TTF) {
        _fontConfig.outlineSize = 0;
        setTTFConfig(_fontConfig);
    }
    _currLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowNode != nullptr) {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

// When no program name is found, as for glow without distance fields, the current program stays.
// The uniform locations are still looked up again from it.
void Label::updateShaderProgram() {
    const char* programName = nullptr;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL:
        programName = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                      : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                        : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        break;
    case LabelEffect::OUTLINE:
        programName = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        break;
    case LabelEffect::GLOW:
        programName = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW : nullptr;
        break;
    }
    if (programName != nullptr) {
        if (GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(programName)) {
            setGLProgramState(state);
        }
    }
    const bool usesEffectColor = _currLabelEffect == LabelEffect::OUTLINE ||
                                 (_currLabelEffect == LabelEffect::GLOW && _useDistanceField);
    // Locations are -1 when unused or absent, as uniformLocation returns for a missing program.
    _uniformEffectColor = usesEffectColor ? uniformLocation(getGLProgram(), "u_effectColor") : -1;
    _uniformTextColor = uniformLocation(getGLProgram(), "u_textColor");
}

// ---- node ----

std::string Label::getDescription() const {
    std::string text;
    StringUtils::UTF16ToUTF8(_currentUTF16String, text);
    return StringUtils::format("<Label | Tag = %d, Label = '%s'>", getTag(), text.c_str());
}

void Label::setScale(float scale) {
    // For distance-field fonts the font's scale is folded into the node's scale. The getters
    // divide it out, so setScale(2) reads back as 2.
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

void Label::setScaleX(float scaleX) {
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

void Label::setScaleY(float scaleY) {
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleX() const {
    return _useDistanceField ? Node::getScaleX() / _fontScale : Node::getScaleX();
}

float Label::getScaleY() const {
    return _useDistanceField ? Node::getScaleY() / _fontScale : Node::getScaleY();
}

const Size& Label::getContentSize() const {
    // The size depends on the layout, so reading it brings the layout up to date first.
    ensureContentLaidOut();
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    ensureContentLaidOut();
    return Node::getBoundingBox();
}

void Label::addChild(Node*, int, int) {}

void Label::addChild(Node* child) {
    if (child != nullptr) {
        // Children added with only a node or a z-order keep their name and go through the batch
        // node.
        SpriteBatchNode::addChild(child, child->getLocalZOrder(), child->getName());
    }
}

void Label::addChild(Node* child, int localZOrder) {
    if (child != nullptr) {
        SpriteBatchNode::addChild(child, localZOrder, child->getName());
    }
}

void Label::removeChild(Node* child, bool cleanup) {
    // The text and shadow sprites are cleared from their fields before removal, so the label never
    // keeps a pointer to a removed sprite.
    for (Sprite** sprite : {&_textSprite, &_shadowNode}) {
        if (child != nullptr && child == *sprite) {
            *sprite = nullptr;
            Node::removeChild(child, cleanup);
            return;
        }
    }
    auto* letter = dynamic_cast<Sprite*>(child);
    if (letter != nullptr && child->getParent() == this && isLetterSprite(letter)) {
        // Its quad is the letter's own and stays.
        letter->setBatchNode(nullptr);
        Node::removeChild(child, cleanup);
        return;
    }
    // The search starts after entry 0, which is the label itself. A removed page marks the layout
    // dirty so addPageBatchNodes recreates it.
    const auto page = std::find(_batchNodes.begin() + 1, _batchNodes.end(), child);
    if (page != _batchNodes.end()) {
        _batchNodes.erase(page);
        Node::removeChild(child, cleanup);
        _contentDirty = true;
        return;
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    // The fields are cleared first because the removal below takes those sprites with the other
    // children.
    _textSprite = nullptr;
    _shadowNode = nullptr;
    // Letter sprites are detached first so any still held elsewhere stop writing into this label's
    // pages.
    for (Node* child : getChildren()) {
        if (auto* letter = dynamic_cast<Sprite*>(child); letter != nullptr && isLetterSprite(letter)) {
            letter->setBatchNode(nullptr);
        }
    }
    _batchNodes.assign(1, this);
    // Before a font gives the label its atlas only the base node's removal applies.
    if (getTextureAtlas() == nullptr) {
        Node::removeAllChildrenWithCleanup(cleanup);
        return;
    }
    SpriteBatchNode::removeAllChildrenWithCleanup(cleanup);
    _contentDirty = true; // the batch node emptied the letter quads too
}

// ---- drawing ----

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An empty source string draws nothing and skips the layout entirely.
    if (!isVisible() || _originalUTF8String.empty() || !isVisitableByVisitingCamera()) {
        return;
    }
    ensureContentLaidOut();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The shadow transform is rebuilt only when the shadow settings or the transform changed.
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & kVisitFlagDirtyMask) != 0)) {
        // As if the label stood at its position moved by the offset, without moving it.
        Mat4 offset;
        Mat4::createTranslation(_shadowOffset.width, _shadowOffset.height, 0.0f, &offset);
        Mat4::multiply(parentTransform, offset, &_shadowTransform);
        // The result is parent × offset × node-to-parent, which places the shadow at the label's
        // position moved by the offset.
        Mat4::multiply(_shadowTransform, getNodeToParentTransform(), &_shadowTransform);
        _shadowDirty = false;
    }
    MatrixStack& stack = MatrixStack::shared();
    // The modelview is pushed and loaded so that drawing of the text sprites and children sees
    // this label's transform, and it is popped afterwards.
    stack.push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    stack.load(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, getModelViewTransform());
    if (_textSprite != nullptr) {
        drawTextSprite(renderer, flags);
    } else {
        draw(renderer, getModelViewTransform(), flags);
    }
    stack.pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if ((flags & kVisitFlagTransformDirty) != 0) {
        // Visibility is recomputed only when the transform changed. Otherwise the previous result
        // is reused.
        _insideBounds = renderer->checkVisibility(transform, Node::getContentSize());
    }
    if (!_insideBounds) {
        return;
    }
    _customCommand.init(getGlobalZOrder());
    _drawTransform = transform;
    _drawTransformUpdated = (flags & kVisitFlagTransformDirty) != 0;
    renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool) {
    TextureAtlas* ownQuads = getTextureAtlas();
    GLProgram* program = getGLProgram();
    if (ownQuads == nullptr || program == nullptr ||
        (_batchNodes.size() == 1 && ownQuads->getTotalQuads() == 0)) {
        return;
    }
    program->use();
    GL::blendFunc(getBlendFunc().src, getBlendFunc().dst);
    if (_currentLabelType == LabelType::TTF) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    }
    if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) {
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                          _effectColorF.b, _effectColorF.a);
    }
    // Letter sprites write their changes into their quads before the pages are drawn.
    updateLetterTransforms();
    if (_shadowEnabled && _shadowBlurRadius <= 0) {
        // The shadow is drawn first, with the quads recoloured to the shadow colour and the shadow
        // transform. updateColor then restores the text colour before the main pass.
        drawShadowWithoutBlur();
    }
    program->setUniformsForBuiltins(transform);
    drawAllBatchNodes();
}

void Label::updateLetterTransforms() {
    for (Node* child : getChildren()) {
        if (child->getTag() >= 0) {
            child->updateTransform();
        }
    }
}

void Label::drawShadowWithoutBlur() {
    const auto shadowOpacity =
        truncateSaturating<uint8_t>(_shadowOpacity * static_cast<float>(getDisplayedOpacity()));
    colorQuads(_shadowColor, shadowOpacity);
    getGLProgram()->setUniformsForBuiltins(_shadowTransform);
    drawAllBatchNodes();
    updateColor();
}

void Label::drawAllBatchNodes() {
    for (SpriteBatchNode* batchNode : _batchNodes) {
        // Index 0 is the label's own page, so every page's quads are drawn with the program
        // already in use.
        batchNode->getTextureAtlas()->drawQuads();
    }
}

} // namespace kovra
