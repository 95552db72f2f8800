// Layout: the background colour or gradient layer and the background image.
#include "engine/scene/Layer.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Scale9Sprite.h"

namespace kovra::ui {
namespace {

// Z orders and tag of the background's protected children: the colour below the image, both below
// every child from Z order 0.
constexpr int kBackGroundImageZ = -1;
// The colour layer sits one Z order below the image, so a solid or gradient colour always shows
// beneath the image and both sit beneath every ordinary child.
constexpr int kBackGroundColorZ = -2;
constexpr int kBackGroundTag = -1;

} // namespace

// ---- image ----

void Layout::addBackGroundImage() {
    // The new image starts with scale9 off; callers switch it on afterwards from
    // _backGroundScale9Enabled. It is centred in the content rectangle at the layout's current
    // size.
    _backGroundImage = Scale9Sprite::create();
    _backGroundImage->setScale9Enabled(false);
    addProtectedChild(_backGroundImage, kBackGroundImageZ, kBackGroundTag);
    const Size& size = getContentSize();
    _backGroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (enabled == _backGroundScale9Enabled) {
        return;
    }
    _backGroundScale9Enabled = enabled;
    // With no image yet, one is made and the stored file name is loaded into it; an empty stored
    // name leaves the new image without a texture, because setBackGroundImage returns at once.
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
        setBackGroundImage(_backGroundImageFileName, _backGroundImageResType);
    }
    _backGroundImage->setScale9Enabled(enabled);
    // Re-applies the stored insets, which setBackGroundImageCapInsets passes on to the image only
    // while scale9 is on.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType type) {
    if (fileName.empty()) {
        return;
    }
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    // The name and resource type are kept so that a later scale9 switch can reload the same image.
    _backGroundImageFileName = fileName;
    _backGroundImageResType = type;
    // LOCAL loads a file; any other type looks the name up as a sprite frame.
    if (type == TextureResType::LOCAL) {
        _backGroundImage->initWithFile(fileName);
    } else {
        _backGroundImage->initWithSpriteFrameName(fileName);
    }
    const Size& size = getContentSize();
    // Only a nine-sliced image is stretched to the layout's size; otherwise it keeps whatever size
    // the init gave it.
    if (_backGroundScale9Enabled) {
        _backGroundImage->setPreferredSize(size);
    }
    _backGroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    // The stored colour and opacity are applied after loading, so values set before the image
    // existed still reach it.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

// The insets are kept even when scale9 is off or no image exists, and reach the image on the next
// setBackGroundImageScale9Enabled(true).
void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage != nullptr) {
        _backGroundImage->setCapInsets(capInsets);
    }
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setOpacity(opacity);
    }
}

// ---- colour layers ----

void Layout::removeColorLayers(BackGroundColorType type) {
    // NONE removes both layers, while SOLID or GRADIENT removes only the matching one. Example:
    // going from GRADIENT to SOLID, setBackGroundColorType passes GRADIENT, so only
    // _gradientRender goes.
    if ((type == BackGroundColorType::NONE || type == BackGroundColorType::SOLID) &&
        _colorRender != nullptr) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if ((type == BackGroundColorType::NONE || type == BackGroundColorType::GRADIENT) &&
        _gradientRender != nullptr) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (type == _colorType) {
        return;
    }
    // Only the old type's layer is removed. The new one is built from the stored size, opacity and
    // colours, so settings made while another type was active carry over; NONE builds nothing.
    removeColorLayers(_colorType);
    _colorType = type;
    const Size& size = getContentSize();
    if (type == BackGroundColorType::SOLID) {
        _colorRender = LayerColor::create();
        _colorRender->setContentSize(size);
        _colorRender->setOpacity(_backGroundOpacity);
        _colorRender->setColor(_color);
        addProtectedChild(_colorRender, kBackGroundColorZ, kBackGroundTag);
    } else if (type == BackGroundColorType::GRADIENT) {
        _gradientRender = LayerGradient::create();
        _gradientRender->setContentSize(size);
        _gradientRender->setOpacity(_backGroundOpacity);
        _gradientRender->setStartColor(_gradientStartColor);
        _gradientRender->setEndColor(_gradientEndColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, kBackGroundColorZ, kBackGroundTag);
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    _color = color;
    if (_colorRender != nullptr) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& start, const Color3B& end) {
    _gradientStartColor = start;
    _gradientEndColor = end;
    if (_gradientRender != nullptr) {
        _gradientRender->setStartColor(start);
        _gradientRender->setEndColor(end);
    }
}

// The opacity is stored for any type but pushed only to the layer of the current type.
void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _backGroundOpacity = opacity;
    if (_colorType == BackGroundColorType::SOLID && _colorRender != nullptr) {
        _colorRender->setOpacity(opacity);
    } else if (_colorType == BackGroundColorType::GRADIENT && _gradientRender != nullptr) {
        _gradientRender->setOpacity(opacity);
    }
}

// The vector is stored even without a gradient layer and is used when one is made.
void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender != nullptr) {
        _gradientRender->setVector(vector);
    }
}

} // namespace kovra::ui
