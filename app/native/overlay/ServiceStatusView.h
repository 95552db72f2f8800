// The page behind the address "gamecenter:": where the game service is expected, why it cannot be
// reached, and a way to try again.
#pragma once

#include "app/native/overlay/GameServiceView.h"

#include <string>

namespace kovra {

// RETRY connects now (starting the service where that is allowed); once signed in, the page closes
// with a notice, and when the service asks for the player's name it gives way to the sign-in view.
// CLOSE closes. A service switched off offers no RETRY.
class ServiceStatusView : public GameServiceView {
public:
    static constexpr std::string_view kTitle = "KOVRA ONLINE";

    void update(float dt) override;
    bool build(GameServiceClient& service);

private:
    void retry();
    std::string errorLine() const;

    std::string _shownError;
};

} // namespace kovra
