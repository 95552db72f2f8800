// The overlay host: modal views, their input, and toasts.
#include "app/native/overlay/SystemOverlayHost.h"

#include "app/native/overlay/OverlayStyle.h"
#include "app/native/overlay/OverlayView.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"

#include <new>

namespace kovra {
namespace {

const std::string kHostName = "system-overlay-host";
constexpr int kViewZ = 10;
constexpr int kToastZ = 20;
constexpr float kToastTopShare = 0.88f; // of the window's height, the first toast's middle
constexpr float kToastGapShare = 0.02f;
constexpr float kToastPadding = 12.0f;
const Color3B kToastTint{40, 40, 48};

bool isBackKey(EventKeyboard::KeyCode code) {
    return code == EventKeyboard::KeyCode::KEY_ESCAPE || code == EventKeyboard::KeyCode::KEY_BACK;
}

// A toast: its text on a dark plate.
Node* makeToast(std::string_view text) {
    Label* label = overlay::makeLabel(text, overlay::kSmallTextHeight,
                                      Director::getInstance()->getWinSize().width * 0.8f);
    Node* toast = Node::create();
    toast->setName(std::string(text));
    if (label == nullptr) {
        return toast;
    }
    const Size size(label->getContentSize().width * label->getScaleX() + 2 * kToastPadding,
                    label->getContentSize().height * label->getScaleY() + 2 * kToastPadding);
    toast->setContentSize(size);
    toast->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    if (DrawNode* plate = DrawNode::create()) {
        const Vec2 corners[] = {Vec2::ZERO, Vec2(size.width, 0), Vec2(size.width, size.height),
                                Vec2(0, size.height)};
        plate->drawPolygon(corners, 4, overlay::shade(kToastTint, 0.0f, 0.9f), 1.5f,
                           overlay::shade(kToastTint, 0.6f));
        toast->addChild(plate);
    }
    label->setPosition(Vec2(size.width / 2, size.height / 2));
    toast->addChild(label, 1);
    return toast;
}

} // namespace

SystemOverlayHost* SystemOverlayHost::existing() {
    if (!Director::hasInstance()) {
        return nullptr;
    }
    Scene* root = Director::getInstance()->existingOverlayRoot();
    return root != nullptr ? dynamic_cast<SystemOverlayHost*>(root->getChildByName(kHostName)) : nullptr;
}

SystemOverlayHost* SystemOverlayHost::shared() {
    if (SystemOverlayHost* host = existing()) {
        return host;
    }
    auto* host = new (std::nothrow) SystemOverlayHost();
    if (host == nullptr || !host->init()) {
        delete host;
        return nullptr;
    }
    host->autorelease();
    host->setName(kHostName);
    Director::getInstance()->getOverlayRoot()->addChild(host);
    return host;
}

SystemOverlayHost::~SystemOverlayHost() {
    if (_touchListener != nullptr) {
        _touchListener->release();
    }
    if (_keyListener != nullptr) {
        _keyListener->release();
    }
}

bool SystemOverlayHost::init() {
    if (!Node::init()) {
        return false;
    }
    _toasts = Node::create();
    addChild(_toasts, kToastZ);

    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->retain();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event*) {
        if (_current == nullptr) {
            return false;
        }
        _current->touchBegan(touch->getLocation());
        return true;
    };
    _touchListener->onTouchMoved = [this](Touch* touch, Event*) {
        if (_current != nullptr) {
            _current->touchMoved(touch->getLocation());
        }
    };
    _touchListener->onTouchEnded = [this](Touch* touch, Event*) {
        if (_current != nullptr) {
            _current->touchEnded(touch->getLocation());
        }
    };
    _touchListener->onTouchCancelled = [this](Touch*, Event*) {
        if (_current != nullptr) {
            _current->touchCancelled();
        }
    };

    _keyListener = EventListenerKeyboard::create();
    _keyListener->retain();
    _keyListener->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        if (_current == nullptr) {
            return;
        }
        event->stopPropagation();
        _keysTaken.insert(code);
        if (isBackKey(code)) {
            _current->cancel();
        }
    };
    // A key whose press a view took is released after the view may have gone; the page under it must
    // not take that release for a press of its own (Escape would go back twice).
    _keyListener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        if (_keysTaken.erase(code) > 0 || _current != nullptr) {
            event->stopPropagation();
        }
    };
    return true;
}

void SystemOverlayHost::onEnter() {
    Node::onEnter();
    getEventDispatcher()->addEventListenerWithFixedPriority(_touchListener, kInputPriority);
    getEventDispatcher()->addEventListenerWithFixedPriority(_keyListener, kInputPriority);
}

void SystemOverlayHost::onExit() {
    getEventDispatcher()->removeEventListener(_touchListener);
    getEventDispatcher()->removeEventListener(_keyListener);
    Node::onExit();
}

// ---- Views ----

void SystemOverlayHost::present(OverlayView* view) {
    if (view == nullptr || view == _current || _waiting.contains(view)) {
        return;
    }
    if (_current == nullptr) {
        show(view);
        return;
    }
    _waiting.pushBack(view);
}

void SystemOverlayHost::show(OverlayView* view) {
    _current = view;
    addChild(view, kViewZ);
}

void SystemOverlayHost::dismiss(OverlayView* view) {
    if (view == nullptr) {
        return;
    }
    if (view != _current) {
        _waiting.eraseObject(view);
        return;
    }
    _current = nullptr;
    view->removeFromParent();
    if (!_waiting.empty()) {
        OverlayView* next = _waiting.front();
        next->retain();
        _waiting.erase(0);
        show(next);
        next->release();
    }
}

// ---- Toasts ----

void SystemOverlayHost::toast(std::string_view text, float seconds) {
    Node* toast = makeToast(text);
    _toasts->addChild(toast);
    toast->runAction(Sequence::create(DelayTime::create(seconds), CallFunc::create([this, toast] {
                                          toast->removeFromParent();
                                          restackToasts();
                                      }),
                                      nullptr));
    restackToasts();
}

void SystemOverlayHost::restackToasts() {
    const Size window = Director::getInstance()->getWinSize();
    float y = window.height * kToastTopShare;
    for (Node* toast : _toasts->getChildren()) {
        toast->setPosition(Vec2(window.width / 2, y));
        y -= toast->getContentSize().height + window.height * kToastGapShare;
    }
}

std::vector<std::string> SystemOverlayHost::getToastTexts() const {
    std::vector<std::string> texts;
    for (Node* toast : _toasts->getChildren()) {
        texts.push_back(toast->getName());
    }
    return texts;
}

} // namespace kovra
