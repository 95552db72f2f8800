// Queuing a screen's popup.
#include "game/shell/PopupContent.h"

#include "engine/scene/ActionInstant.h"
#include "game/shell/AppDelegate.h"

KovraPopup* queuePopup(kovra::Node* layer, const PopupContent& content, kovra::CallFunc* first,
                       kovra::CallFunc* second) {
    // A null layer returns null before any popup is made; a failed create also returns null here.
    KovraPopup* popup = layer != nullptr ? KovraPopup::create() : nullptr;
    if (popup == nullptr) {
        return nullptr;
    }
    popup->setCallback(first);
    popup->setCallback2(second);
    if (content.purchaseMode) {
        popup->setPurchaseMode();
    }
    popup->showPopup(content.config, content.tint, true, content.title, content.message, content.iconShown,
                     content.iconFrame, content.caption);
    // Kept hidden until the queue brings it to the front. It is added at kPopupDepth to draw above
    // the layer's other children.
    popup->setVisible(false);
    layer->addChild(popup, kPopupDepth);
    // The popup is already on the layer when queued, since it takes itself out of the queue when
    // it leaves the scene.
    AppDelegate::get()->addPopupToQueue(popup);
    return popup;
}
