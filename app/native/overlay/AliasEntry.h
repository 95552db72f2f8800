// Typing a player name in a system view: text from the window system's text input (or any sender
// through the engine's text-input dispatch) with backspace and return.
#pragma once

#include "engine/platform/IMEDispatcher.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kovra {

// Keeps printable ASCII only, at most kLongest characters; return submits. Takes the keyboard while
// open. Main thread only.
class AliasEntry : public IMEDelegate {
public:
    static constexpr std::size_t kLongest = 24;
    // What the service takes as a name, for a view to say.
    static constexpr std::string_view kRules =
        "A name is 1 to 24 letters, digits or signs, with no space at either end";

    AliasEntry(std::function<void()> changed, std::function<void()> submitted);
    ~AliasEntry() override;

    // Takes the keyboard (the window system's text input starts); close gives it back.
    void open();
    void close();
    bool isOpen() const { return _open; }

    const std::string& text() const { return _text; }
    void setText(std::string text);
    // The text with a caret while open, for a label.
    std::string shownText() const;

    void insertText(const char* text, std::size_t length) override;
    void deleteBackward() override;

private:
    std::string _text;
    std::function<void()> _changed;
    std::function<void()> _submitted;
    bool _open = false;
};

} // namespace kovra
