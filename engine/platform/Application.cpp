// The application object: launch, frame interval, language, target platform and URLs.
#include "engine/platform/Application.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Log.h"
#include "engine/core/ScriptEngine.h"
#include "engine/platform/DirectorCaller.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace kovra {
namespace {

struct LanguageEntry {
    const char* code;
    LanguageType language;
};

// Searched in order, and the first code that matches wins; any code not listed reads as ENGLISH in
// getCurrentLanguage.
constexpr LanguageEntry kLanguages[] = {
    {"zh", LanguageType::CHINESE},  {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},  {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},    {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE}, {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},   {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
};

// Function-local, so that a delegate built during static initialisation finds them ready.
Application::LanguageSource& installedLanguageSource() {
    // An empty source means the locale is read from the environment.
    static Application::LanguageSource source;
    return source;
}

// While this is empty, openURL logs and returns false.
Application::UrlOpener& installedUrlOpener() {
    static Application::UrlOpener opener;
    return opener;
}

// A variable that is set but empty counts as unset, so LANGUAGE="" falls through to LC_ALL.
const char* nonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The locale name the user prefers for messages, in gettext's order of precedence.
std::string localeFromEnvironment() {
    // LANGUAGE holds a colon-separated list, and only its first entry is used: "fr:en" gives "fr",
    // while ":en" gives an empty entry and falls through to LC_ALL.
    if (const char* languages = nonEmptyEnvironment("LANGUAGE")) {
        const std::string_view list = languages;
        const std::string_view first = list.substr(0, list.find(':'));
        if (!first.empty()) {
            return std::string(first);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* locale = nonEmptyEnvironment(name)) {
            return locale;
        }
    }
    // With none set, this returns an empty string, which languageCodeOf turns into "en".
    return {};
}

// "pt_BR.UTF-8", "zh-Hans", "sr@latin" → the part before the first separator; the C locale and an
// unset one read as English.
std::string_view languageCodeOf(std::string_view locale) {
    // When no separator is found, find_first_of returns npos and substr keeps the whole text.
    const std::string_view code = locale.substr(0, locale.find_first_of("_-.@"));
    if (code.empty() || code == "C" || code == "POSIX") {
        return "en";
    }
    return code;
}

bool isAsciiLetters(std::string_view text) {
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Tears down the script engine singleton before the autorelease pool manager.
ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

Application* Application::sm_pSharedApplication = nullptr;

// getInstance returns null before the first construction and after this object is destroyed.
Application::Application() {
    sm_pSharedApplication = this;
}

Application::~Application() {
    sm_pSharedApplication = nullptr;
}

Application* Application::getInstance() {
    return sm_pSharedApplication;
}

int Application::run() {
    // The main loop starts only if launching succeeded; run returns 0 in both cases.
    if (applicationDidFinishLaunching()) {
        KVDirectorCaller::sharedDirectorCaller()->startMainLoop();
    }
    return 0;
}

void Application::setAnimationInterval(double seconds) {
    KVDirectorCaller::sharedDirectorCaller()->setAnimationInterval(seconds);
}

LanguageType Application::getCurrentLanguage() {
    const std::string_view code = getCurrentLanguageCode();
    for (const LanguageEntry& entry : kLanguages) {
        if (code == entry.code) {
            return entry.language;
        }
    }
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    // A static buffer with two letters and a terminator: the pointer stays valid, but each call
    // overwrites what it points to.
    static char code[3];
    const LanguageSource& source = installedLanguageSource();
    const std::string locale = source ? source() : localeFromEnvironment();
    const std::string_view language = languageCodeOf(locale);
    // Only codes of two or fewer ASCII letters are copied, which keeps the copy inside the buffer.
    // For example, "pt_BR.UTF-8" gives "pt", while "fil_PH" gives "", which getCurrentLanguage
    // reads as ENGLISH.
    const bool fits = language.size() <= 2 && isAsciiLetters(language);
    const std::size_t length = fits ? language.copy(code, language.size()) : 0;
    code[length] = '\0';
    return code;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    // Only the exact value "tablet" selects TABLET; an unset variable or any other value gives
    // PHONE.
    const char* device = std::getenv("KOVRA_DEVICE");
    return device != nullptr && std::string_view(device) == "tablet" ? Platform::TABLET : Platform::PHONE;
}

bool Application::openURL(const std::string& url) {
    const UrlOpener& opener = installedUrlOpener();
    if (!opener) {
        log("Application: no URL opener installed to open \"%s\"", url.c_str());
        return false;
    }
    return opener(url);
}

void Application::applicationScreenSizeChanged(int, int) {}

// Passing an empty function restores the lookup in the environment.
void Application::setLanguageSource(LanguageSource source) {
    installedLanguageSource() = std::move(source);
}

// Returns the previous opener so that the caller can put it back later.
Application::UrlOpener Application::setUrlOpener(UrlOpener opener) {
    return std::exchange(installedUrlOpener(), std::move(opener));
}

} // namespace kovra
