// The platform's matchmaker view, shown over the game while a match is being found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Main thread only.
class MatchmakerViews {
public:
    virtual ~MatchmakerViews() = default;

    // Shows the matchmaker. `presented` runs once it is on screen, at a frame after this call;
    // `cancelled` when the player closes it. Neither runs once it is dismissed.
    virtual void present(std::function<void()> presented, std::function<void()> cancelled) = 0;
    // How many players are about, once the service has said.
    virtual void showActivePlayers(std::uint32_t players) = 0;
    virtual void dismiss() = 0;
};

// No view: presented at the next frame, never cancelled.
class NullMatchmakerViews : public MatchmakerViews {
public:
    void present(std::function<void()> presented, std::function<void()> cancelled) override;
    void showActivePlayers(std::uint32_t) override {}
    void dismiss() override;

private:
    // Counts presentations, so that a dismissed one is not reported presented; shared with the posted
    // report, which must not outlive this object.
    std::shared_ptr<std::uint64_t> _shown = std::make_shared<std::uint64_t>(0);
};
