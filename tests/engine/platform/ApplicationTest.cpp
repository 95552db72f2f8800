// The application object: shared instance, launch, frame interval, language, platform and URLs.
#include "engine/platform/Application.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Ref.h"
#include "engine/core/ScriptEngine.h"
#include "engine/platform/DirectorCaller.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

// `launches` decides what applicationDidFinishLaunching returns, and launchCalls counts how often
// it was called.
class TestApplication : public Application {
public:
    explicit TestApplication(bool launches = true) : launches(launches) {}

    bool applicationDidFinishLaunching() override {
        ++launchCalls;
        return launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launches;
    int launchCalls = 0;
};

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
public:
    // Each name touched in this scope gets back the value it had before its first set, or is unset
    // if it had none.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : _saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    // Null unsets the variable.
    void set(const std::string& name, const char* value) {
        // Only the first set of a name saves the old value. Setting "LANG" twice therefore
        // restores the value from before the scope, not the one this object wrote first.
        if (!_saved.contains(name)) {
            const char* old = std::getenv(name.c_str());
            _saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> _saved;
};

// Both hooks destroy the director caller, so each test starts without one. TearDown also clears
// the static language source and URL opener, which would otherwise outlive the test's application
// and its captured variables.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { KVDirectorCaller::destroy(); }
    void TearDown() override {
        Application::setLanguageSource(nullptr);
        Application::setUrlOpener(nullptr);
        KVDirectorCaller::destroy();
    }

    // Replaces the language source with one that always answers this locale.
    void speak(const std::string& locale) {
        Application::setLanguageSource([locale] { return locale; });
    }
};

TEST_F(ApplicationTest, TheLastConstructedApplicationIsShared) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication first;
        EXPECT_EQ(Application::getInstance(), &first);
        {
            TestApplication second;
            EXPECT_EQ(Application::getInstance(), &second);
        }
        // Destroying the inner application leaves no shared instance at all; the outer one is not
        // restored.
        EXPECT_EQ(Application::getInstance(), nullptr);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

// Destroying the application must destroy the installed script engine, leaving none installed. It
// must also drain the autorelease pool, which releases the autoreleased probe.
TEST_F(ApplicationTest, DestroyingTheApplicationDestroysTheScriptEngineAndThePools) {
    struct Engine : ScriptEngineProtocol {
        explicit Engine(bool* destroyed) : destroyed(destroyed) {}
        ~Engine() override { *destroyed = true; }
        ScriptType getScriptType() const override { return ScriptType::LUA; }
        void removeScriptObjectByObject(Ref*) override {}
        int sendEvent(ScriptEvent*) override { return 0; }
        void setCalledFromScript(bool) override {}
        bool isCalledFromScript() const override { return false; }
        bool* destroyed;
    };
    struct Probe : Ref {
        explicit Probe(bool* released) : released(released) {}
        ~Probe() override { *released = true; }
        bool* released;
    };
    bool engineDestroyed = false;
    bool objectReleased = false;
    {
        TestApplication application;
        ScriptEngineManager::getInstance()->setScriptEngine(std::make_unique<Engine>(&engineDestroyed));
        (new Probe(&objectReleased))->autorelease();
    }
    EXPECT_TRUE(engineDestroyed);
    EXPECT_TRUE(objectReleased);
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
}

TEST_F(ApplicationTest, RunStartsTheFrameCallerOnlyWhenTheGameLaunched) {
    for (const bool launches : {false, true}) {
        SCOPED_TRACE(launches);
        // The caller is destroyed at the start of each pass, so a caller started in the first pass
        // cannot make the second pass's check true.
        KVDirectorCaller::destroy();
        TestApplication application(launches);
        EXPECT_EQ(application.run(), 0);
        EXPECT_EQ(application.launchCalls, 1);
        // run returns 0 either way and calls the launch hook once, but the frame caller runs only
        // when the hook returned true.
        EXPECT_EQ(KVDirectorCaller::sharedDirectorCaller()->isRunning(), launches);
    }
}

TEST_F(ApplicationTest, TheAnimationIntervalGoesToTheFrameCallerInSeconds) {
    TestApplication application;
    // The interval is in seconds and reaches the caller unchanged. Setting it also starts the
    // caller, without any call to run.
    application.setAnimationInterval(0.25);
    EXPECT_DOUBLE_EQ(KVDirectorCaller::sharedDirectorCaller()->getAnimationInterval(), 0.25);
    EXPECT_TRUE(KVDirectorCaller::sharedDirectorCaller()->isRunning());
}

TEST_F(ApplicationTest, LocaleNamesGiveTheLanguageCodeAndNumber) {
    struct Case {
        const char* locale;
        const char* code;
        LanguageType language;
    };
    // The code is the two ASCII letters before "-", "_", ".", "@" or the end. A longer or
    // non-ASCII first part gives an empty code. "C", "POSIX" and the empty locale give "en". A
    // code outside the list, such as "sv", is still returned but counts as English.
    const Case cases[] = {
        {"pt-BR", "pt", LanguageType::PORTUGUESE},
        {"zh-Hans", "zh", LanguageType::CHINESE},
        {"sv", "sv", LanguageType::ENGLISH},
        {"fil", "", LanguageType::ENGLISH}, // does not fit the buffer; nothing of "sv" or "fi" stays
        {"en_US.UTF-8", "en", LanguageType::ENGLISH},
        {"de_DE@euro", "de", LanguageType::GERMAN},
        {"nb_NO.UTF-8", "nb", LanguageType::NORWEGIAN},
        {"C", "en", LanguageType::ENGLISH},
        {"C.UTF-8", "en", LanguageType::ENGLISH},
        {"POSIX", "en", LanguageType::ENGLISH},
        {"", "en", LanguageType::ENGLISH},
        {"ру", "", LanguageType::ENGLISH}, // two letters, but not ASCII
    };
    TestApplication application;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        speak(c.locale);
        EXPECT_STREQ(application.getCurrentLanguageCode(), c.code);
        EXPECT_EQ(application.getCurrentLanguage(), c.language);
    }
}

TEST_F(ApplicationTest, EveryListedCodeHasItsNumber) {
    const char* codes[] = {"en", "zh", "fr", "it", "de", "es", "nl", "ru",
                           "ko", "ja", "hu", "pt", "ar", "nb", "pl"};
    TestApplication application;
    // Each language's number is its position in this list, from "en" = 0 to "pl" = 14.
    for (int number = 0; number < 15; ++number) {
        SCOPED_TRACE(codes[number]);
        speak(codes[number]);
        EXPECT_EQ(static_cast<int>(application.getCurrentLanguage()), number);
    }
}

TEST_F(ApplicationTest, TheCodeBufferIsSharedByEveryCall) {
    TestApplication application;
    speak("fr_FR");
    const char* first = application.getCurrentLanguageCode();
    speak("ja_JP");
    const char* second = application.getCurrentLanguageCode();
    // Every call returns the same buffer, so a later call overwrites what an earlier pointer
    // shows; a caller must copy the code before asking again.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "ja");
}

TEST_F(ApplicationTest, TheEnvironmentIsReadInGettextOrder) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    };
    // LANGUAGE wins over LC_ALL, which wins over LC_MESSAGES, which wins over LANG. LANGUAGE is a
    // colon-separated list whose first entry is used. Empty values are skipped, as in the ja_JP
    // case, and with all four unset the code is "en".
    const Case cases[] = {
        {"pt_BR:en", "fr_FR.UTF-8", "de_DE", "it_IT", "pt"}, {"", "fr_FR.UTF-8", "de_DE", "it_IT", "fr"},
        {":de", "fr_FR.UTF-8", "de_DE", "it_IT", "fr"}, // an empty first entry counts as unset
        {nullptr, nullptr, "ru_RU.UTF-8", "it_IT", "ru"},    {nullptr, "", "", "ja_JP.UTF-8", "ja"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
    };
    TestApplication application;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Declared inside the loop, so each case's variables are restored before the next case
        // sets its own.
        ScopedEnvironment environment;
        environment.set("LANGUAGE", c.language);
        environment.set("LC_ALL", c.lcAll);
        environment.set("LC_MESSAGES", c.lcMessages);
        environment.set("LANG", c.lang);
        EXPECT_STREQ(application.getCurrentLanguageCode(), c.code);
    }
}

TEST_F(ApplicationTest, TheDeviceSettingChoosesPhoneOrTablet) {
    struct Case {
        const char* device;
        ApplicationProtocol::Platform platform;
    };
    // Only the exact value "tablet" gives TABLET. Unset, "phone" and "Tablet-ish" all give PHONE.
    const Case cases[] = {
        {nullptr, ApplicationProtocol::Platform::PHONE},
        {"tablet", ApplicationProtocol::Platform::TABLET},
        {"phone", ApplicationProtocol::Platform::PHONE},
        {"Tablet-ish", ApplicationProtocol::Platform::PHONE},
    };
    TestApplication application;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device != nullptr ? c.device : "(unset)");
        ScopedEnvironment environment;
        environment.set("KOVRA_DEVICE", c.device);
        EXPECT_EQ(application.getTargetPlatform(), c.platform);
    }
    EXPECT_EQ(static_cast<int>(ApplicationProtocol::Platform::PHONE), 4);
    EXPECT_EQ(static_cast<int>(ApplicationProtocol::Platform::TABLET), 5);
}

TEST_F(ApplicationTest, UrlsGoToTheInstalledOpener) {
    TestApplication application;
    {
        test::LogCapture capture;
        // With no opener installed, the URL is refused and logged once in full.
        EXPECT_FALSE(application.openURL("https://example.org/none"));
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_NE(capture.lines()[0].find("https://example.org/none"), std::string::npos);
    }

    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        std::vector<std::string> opened;
        Application::setUrlOpener([&opened, answer](const std::string& url) {
            opened.push_back(url);
            return answer;
        });
        // The URL reaches the opener exactly as given, spaces and quotes included, and the
        // opener's answer is returned.
        EXPECT_EQ(application.openURL("https://example.org/a b?c=1&d='2'"), answer);
        EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a b?c=1&d='2'"});
        // The opener captures this pass's local vector, so it is removed before that vector is
        // destroyed.
        Application::setUrlOpener(nullptr);
    }
}

} // namespace
} // namespace kovra
