// The web view on a desktop: requests routed by scheme, pages opened through the host's URL opener,
// and what needs an embedded browser refused.
#include "engine/widgets/native/UIWebViewWrapper.h"

#include "engine/platform/Application.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

// Launch and background hooks that do nothing, so the test can hold an Application.
class QuietApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class UIWebViewWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Swaps in a recorder of opened URLs. The previous opener is kept so TearDown can put it
        // back for the tests that follow.
        previousOpener = Application::setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // All three callbacks write to one journal, so their order across kinds can be checked.
        web.didFinishLoading = [this](const std::string& url) {
            journal.push_back("finished " + url);
        };
        web.didFailLoading = [this](const std::string& url) {
            journal.push_back("failed " + url);
        };
        web.onJsCallback = [this](const std::string& url) {
            journal.push_back("script " + url);
        };
    }
    void TearDown() override { Application::setUrlOpener(previousOpener); }

    test::LogCapture capture;
    QuietApplication application;
    Application::UrlOpener previousOpener;
    UIWebViewWrapper web;
    std::vector<std::string> opened;
    std::vector<std::string> journal;
};

TEST_F(UIWebViewWrapperTest, ScriptSchemeRequestsReachTheScriptCallbackAndAreNotOpened) {
    web.setJavascriptInterfaceScheme("kovra");
    web.loadUrl("KOVRA://share?text=hi");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(journal, std::vector<std::string>{"script KOVRA://share?text=hi"});
}

TEST_F(UIWebViewWrapperTest, OtherRequestsAskShouldStartAndOpenInTheBrowser) {
    std::vector<std::string> asked;
    // Every request is asked about, including file loads. A refusal means no opening and no
    // journal entry at all.
    web.shouldStartLoading = [&asked](const std::string& url) {
        asked.push_back(url);
        return url.find("blocked") == std::string::npos;
    };
    web.loadUrl("https://example.org/a");
    web.loadUrl("https://example.org/blocked");
    web.loadFile("/tmp/page.html");
    EXPECT_EQ(asked, (std::vector<std::string>{"https://example.org/a", "https://example.org/blocked",
                                               "file:///tmp/page.html"}));
    // A load is journalled as finished only once the opener has accepted it.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "file:///tmp/page.html"}));
    EXPECT_EQ(journal,
              (std::vector<std::string>{"finished https://example.org/a", "finished file:///tmp/page.html"}));
}

TEST_F(UIWebViewWrapperTest, AddressesTheBrowserShouldNotGetAreRefusedAsFailedLoads) {
    for (const char* url :
         {"javascript:alert(1)", "ftp://example.org/x", "mailto:a@b", "no scheme at all", ""}) {
        SCOPED_TRACE(url);
        web.loadUrl(url);
    }
    web.loadFile("relative/page.html");
    EXPECT_TRUE(opened.empty());
    // All six refused addresses are journalled as failed loads. The log counts only five "refused
    // to open" lines, so one of the six fails without that line.
    EXPECT_EQ(journal.size(), 6u);
    EXPECT_EQ(capture.count("refused to open"), 5);
}

TEST_F(UIWebViewWrapperTest, PagesGivenAsTextNeedAViewAndAreThenRefused) {
    // Before a frame is set there is no view. Text pages are then dropped without any log line.
    web.loadHTMLString("<p>hi</p>", "");
    web.loadData("x", "text/plain", "utf-8", "");
    EXPECT_FALSE(web.hasWebView());
    EXPECT_TRUE(capture.lines().empty());
    // Setting a frame creates the view. After that, the text page and the script are each refused
    // with one log line.
    web.setFrameWithX(0, 0, 100, 100);
    EXPECT_TRUE(web.hasWebView());
    web.loadHTMLString("<p>hi</p>", "");
    web.evaluateJS("1 + 1");
    EXPECT_EQ(capture.lines().size(), 2u);
    EXPECT_FALSE(web.canGoBack());
    EXPECT_TRUE(opened.empty());
}

} // namespace
} // namespace kovra
