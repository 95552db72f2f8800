// A player for the program in a real window: an X server of the test's own (Xvfb) and a bot that
// looks at the window's pixels and clicks the enemies it sees there through the XTest extension, as
// a person with a mouse would.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kovra::test {

// An Xvfb server on a display number it picks itself; stopped with the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return;
        }
        const std::string fd = std::to_string(pipe[1]);
        // -noreset: a server that resets when its last client leaves refuses connections meanwhile.
        std::vector<std::string> arguments{"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                           "1280x720x24", "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawnp(&_pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
            _pid = -1;
        }
        ::close(pipe[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (_pid > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(pipe[0]);
        if (!number.empty()) {
            _name = ":" + number;
        }
    }
    ~VirtualDisplay() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
};

// Clicks every enemy that shows on one of the round's six panels, once, until it has clicked as many
// as it was asked to; then it only watches. An enemy is a patch of the enemies' red in the panel's
// cell of the window; a panel clicked is left alone until its red has gone (the death played out),
// so that no click lands on a dying enemy.
class PanelPlayer {
public:
    // The points clicked, in window pixels (origin top left): the six panels' centres at 1136×640.
    static constexpr std::array<std::array<int, 2>, 6> kPanels{
        {{227, 107}, {227, 320}, {227, 533}, {909, 107}, {909, 320}, {909, 533}}};

    PanelPlayer(const std::string& display, int clicks) : _clicksLeft(clicks) {
        _display = XOpenDisplay(display.c_str());
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~PanelPlayer() {
        if (_display != nullptr) {
            XCloseDisplay(_display);
        }
    }
    PanelPlayer(const PanelPlayer&) = delete;
    PanelPlayer& operator=(const PanelPlayer&) = delete;

    bool connected() const {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        return _display != nullptr && XTestQueryExtension(_display, &event, &error, &major, &minor);
    }

    // Plays while `running` says the program runs; the number of clicks made.
    int play(const std::function<bool()>& running) {
        int clicks = 0;
        while (running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::optional<Window> window = findWindow();
            if (!window || _clicksLeft == 0) {
                continue;
            }
            XImage* image = XGetImage(_display, *window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
            if (image == nullptr) {
                continue;
            }
            for (std::size_t panel = 0; panel < kPanels.size() && _clicksLeft > 0; ++panel) {
                const int red = redPixels(image, kPanels[panel]);
                if (_waitingForClear[panel]) {
                    _waitingForClear[panel] = red > kClearPixels;
                } else if (red >= kEnemyPixels) {
                    click(*window, kPanels[panel]);
                    _waitingForClear[panel] = true;
                    --_clicksLeft;
                    ++clicks;
                }
            }
            XDestroyImage(image);
        }
        return clicks;
    }

private:
    static constexpr int kWidth = 1136;
    static constexpr int kHeight = 640;
    static constexpr int kCellHalfWidth = 300;
    static constexpr int kCellHalfHeight = 100;
    static constexpr int kEnemyPixels = 200;
    static constexpr int kClearPixels = 20;

    // The program's window: the top-level window of the program's size that is shown.
    std::optional<Window> findWindow() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(_display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && attributes.width == kWidth &&
                attributes.height == kHeight) {
                found = children[i];
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    // The enemies' red (their skin and bandanas) in the panel's cell, every other pixel.
    static int redPixels(XImage* image, const std::array<int, 2>& centre) {
        int red = 0;
        for (int y = std::max(0, centre[1] - kCellHalfHeight);
             y < std::min(kHeight, centre[1] + kCellHalfHeight); y += 2) {
            for (int x = std::max(0, centre[0] - kCellHalfWidth);
                 x < std::min(kWidth, centre[0] + kCellHalfWidth); x += 2) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const unsigned r = (pixel & image->red_mask) >> 16;
                const unsigned g = (pixel & image->green_mask) >> 8;
                const unsigned b = pixel & image->blue_mask;
                red += r >= 100 && g < 60 && b < 60 ? 1 : 0;
            }
        }
        return red;
    }

    void click(Window window, const std::array<int, 2>& point) const {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(_display, window, DefaultRootWindow(_display), point[0], point[1], &x, &y,
                              &child);
        XTestFakeMotionEvent(_display, DefaultScreen(_display), x, y, CurrentTime);
        XTestFakeButtonEvent(_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(_display, 1, False, CurrentTime);
        XFlush(_display);
    }

    Display* _display = nullptr;
    int _clicksLeft;
    std::array<bool, 6> _waitingForClear{};
};

} // namespace kovra::test
