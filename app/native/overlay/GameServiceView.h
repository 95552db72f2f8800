// What the game service's views share: the service they show, a guard for answers that arrive after
// the view is gone, and how each is made.
#pragma once

#include "app/native/overlay/OverlayView.h"
#include "game/shell/GameServiceClient.h"

#include <memory>
#include <new>
#include <utility>

namespace kovra {

class GameServiceView : public OverlayView {
public:
    // An autoreleased view of the type, built with the arguments; null when it cannot be built.
    template <class View, class... Arguments> static View* make(Arguments&&... arguments) {
        auto* view = new (std::nothrow) View();
        if (view != nullptr && view->build(std::forward<Arguments>(arguments)...)) {
            view->autorelease();
            return view;
        }
        delete view;
        return nullptr;
    }

protected:
    bool initWithService(GameServiceClient& service, std::string_view title, float heightShare = 0.74f);
    GameServiceClient& service() const { return *_service; }
    // A handler that runs only while this view exists.
    template <class Work> auto whileShown(Work work) {
        return [alive = std::weak_ptr<bool>(_alive), work = std::move(work)](const auto&... arguments) {
            if (alive.lock()) {
                work(arguments...);
            }
        };
    }
    // Closes from inside the view's own update or a button's action: the view lives to the frame's end.
    void closeSoon();
    // Closes with a notice once the service has signed the player in; true when it did.
    bool closeWhenSignedIn();

private:
    GameServiceClient* _service = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kovra
