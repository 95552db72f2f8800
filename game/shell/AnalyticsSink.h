// Where the game's usage analytics go: events and screen views. No identifiers, no network.
#pragma once

#include <string_view>

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;

    virtual void event(std::string_view category, std::string_view action, std::string_view label,
                       int value) = 0;
    virtual void screen(std::string_view name) = 0;
};

// Analytics switched off: nothing is kept.
class NullAnalyticsSink : public AnalyticsSink {
public:
    void event(std::string_view, std::string_view, std::string_view, int) override {}
    void screen(std::string_view) override {}
};
