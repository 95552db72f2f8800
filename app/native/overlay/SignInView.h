// The view the game service hands over when it does not know the player: it asks for the name other
// players will see, typed on the keyboard.
#pragma once

#include "app/native/overlay/AliasEntry.h"
#include "app/native/overlay/GameServiceView.h"

#include <functional>
#include <string>

namespace kovra {

// SIGN IN (or return) creates the player under the name and signs in; the view closes with a notice
// once signed in, or shows why not. CANCEL (or Escape) closes. `presented` runs once, when the view
// is first on screen.
class SignInView : public GameServiceView {
public:
    static constexpr std::string_view kTitle = "SIGN IN";

    bool build(GameServiceClient& service, std::function<void()> presented);

    const std::string& getTypedName() const { return _entry.text(); }
    // The line under the name: what is wrong, or what is happening.
    const std::string& getMessage() const { return getTexts()[kMessageLine]; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

private:
    static constexpr std::size_t kNameLine = 1;
    static constexpr std::size_t kMessageLine = 2;

    void submit();
    void showName();

    AliasEntry _entry{[this] { showName(); },
                      [this] {
                          submit();
                      }};
    std::function<void()> _presented;
    bool _submitted = false;
    std::string _errorAtSubmit; // the service's last error when the name was sent
};

} // namespace kovra
