// The service's default data folder: under the user's own home, never a folder others share.
#include "svc/proto/DataFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kovra::svc {
namespace {

// Sets or unsets a variable for one test, and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { _old ? ::setenv(_name, _old->c_str(), 1) : ::unsetenv(_name); }

private:
    const char* _name;
    std::optional<std::string> _old;
};

std::string passwordFileHome() {
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

TEST(DataFolder, ComesFromTheUsersOwnHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/x", "/home/a", "/data/x/kovra2-svc"},
        {nullptr, "/home/a", "/home/a/.local/share/kovra2-svc"},
        {"relative/xdg", "/home/a", "/home/a/.local/share/kovra2-svc"},
        {"", "/home/a", "/home/a/.local/share/kovra2-svc"},
        // No HOME: the password file's home, never the working folder or /.
        {nullptr, nullptr, passwordFileHome().empty() ? "" : passwordFileHome() + "/.local/share/kovra2-svc"},
    };
    for (const Case& c : cases) {
        ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(defaultDataFolder(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

} // namespace
} // namespace kovra::svc
