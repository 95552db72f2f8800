// The application object: how the host starts the engine and reports the application's life, and
// how the engine reaches the frame caller and the system's language and browser.
#pragma once

#include <functional>
#include <string>

namespace kovra {

enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
};

// The operations the game's delegate and the engine's Application supply.
class ApplicationProtocol {
public:
    enum class Platform : int {
        PHONE = 4,
        TABLET = 5,
    };

    // Destroys the script engine manager and the autorelease pool manager.
    virtual ~ApplicationProtocol();

    // Prepares the first scene; false leaves the engine idle.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double seconds) = 0;
    // Sets the GL context attributes before the GL view is built.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

// The engine's application; the game derives its delegate from it. The last one constructed is
// the shared instance. Main thread only.
class Application : public ApplicationProtocol {
public:
    // Answers the user's preferred locale name, such as "pt_BR.UTF-8" or "zh-Hans".
    using LanguageSource = std::function<std::string()>;
    // Opens the URL in the system's browser; true when the request could be handed on.
    using UrlOpener = std::function<bool(const std::string& url)>;

    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The shared instance; null before one is constructed.
    static Application* getInstance();

    // Launches the game and, when it is ready, starts the frame caller. Does not block: the host's
    // run loop drives the frames. Returns 0.
    int run();
    // Hands the interval to the frame caller.
    void setAnimationInterval(double seconds) override;
    LanguageType getCurrentLanguage() override;
    // The two-letter language code in a static buffer that every call overwrites; empty when the
    // code does not fit.
    const char* getCurrentLanguageCode() override;
    // TABLET when the environment says KOVRA_DEVICE=tablet, else PHONE.
    Platform getTargetPlatform() override;
    // Through the installed opener; false (logged) when none is installed.
    bool openURL(const std::string& url) override;
    virtual void applicationScreenSizeChanged(int width, int height);

    // Replaces the locale source; an empty one restores the environment (LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG).
    static void setLanguageSource(LanguageSource source);
    // Installs the opener the host provides and returns the previous one.
    static UrlOpener setUrlOpener(UrlOpener opener);

protected:
    static Application* sm_pSharedApplication;
};

} // namespace kovra
