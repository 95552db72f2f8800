// The web view widget: requests reach the URL opener (a spy here: no browser is started) or the
// script callback, each callback names the view, files are found through the search paths, and a
// callback may remove the view.
#include "engine/widgets/WebView.h"

#include "engine/platform/Application.h"
#include "tests/engine/widgets/WidgetFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kovra {
namespace {

using experimental::ui::WebView;

class QuietApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class WebViewTest : public test::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        previousOpener = Application::setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        web = WebView::create();
        web->setContentSize(Size(120, 80));
        scene->addChild(web);
        const auto record = [this](const char* what) {
            return [this, what](WebView* sender, const std::string& url) {
                EXPECT_EQ(sender, web);
                journal.push_back(what + url);
            };
        };
        web->setOnDidFinishLoading(record("finished "));
        web->setOnDidFailLoading(record("failed "));
        web->setOnJSCallback(record("script "));
    }
    void TearDown() override {
        Application::setUrlOpener(previousOpener);
        WidgetFixture::TearDown();
    }

    test::LogCapture capture;
    test::TempAssetRoot assets{"kovra-web-view"};
    QuietApplication application;
    Application::UrlOpener previousOpener;
    WebView* web = nullptr;
    std::vector<std::string> opened;
    std::vector<std::string> journal;
};

TEST_F(WebViewTest, AddressesOpenOrReachTheScriptCallbackAsTheSchemeAndShouldStartSay) {
    web->setJavascriptInterfaceScheme("game");
    web->setOnShouldStartLoading([this](WebView* sender, const std::string& url) {
        EXPECT_EQ(sender, web);
        return url.find("blocked") == std::string::npos;
    });
    web->loadURL("https://example.org/news");
    web->loadURL("https://example.org/blocked");
    web->loadURL("game://share?score=12");
    web->loadURL("javascript:alert(1)");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/news"});
    EXPECT_EQ(journal,
              (std::vector<std::string>{"finished https://example.org/news", "script game://share?score=12",
                                        "failed javascript:alert(1)"}));
}

TEST_F(WebViewTest, FilesAreFoundThroughTheSearchPathsAndPagesAsTextAreRefused) {
    assets.write("help/page.html", "<p>help</p>");
    web->loadFile("help/page.html");
    web->loadFile("help/missing.html");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + assets.fullPath("help/page.html"));
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal.back(), "failed help/missing.html");

    web->loadHTMLString("<p>hi</p>");
    web->loadData(Data(), "text/html", "UTF-8", "");
    web->evaluateJS("1 + 1");
    EXPECT_EQ(capture.count("embedded browser"), 2);
    EXPECT_EQ(capture.count("no script is evaluated"), 1);
    EXPECT_FALSE(web->canGoBack());
    EXPECT_EQ(opened.size(), 1u);
}

// A page of the game's own that vanished while it ran is named as a broken install, though the view asks
// for it before handing it on, and the load fails as for any page not found.
TEST_F(WebViewTest, AListedPageThatVanishedIsNamedAsABrokenInstall) {
    assets.write("help/page.html", "<p>help</p>");
    assets.listInInstall({"help/page.html"});
    std::filesystem::remove(assets.fullPath("help/page.html"));
    web->loadFile("help/page.html");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(journal, std::vector<std::string>{"failed help/page.html"});
    EXPECT_EQ(capture.count("The game's own file " + assets.fullPath("help/page.html") +
                            " is missing; the install is broken"),
              1);
    EXPECT_EQ(capture.count("is not found"), 0) << "one line names it";
}

TEST_F(WebViewTest, ACallbackMayRemoveTheView) {
    frame(); // the autorelease pool lets go: the scene alone keeps the view
    web->setOnDidFinishLoading([](WebView* sender, const std::string&) { sender->removeFromParent(); });
    web->loadURL("https://example.org/");
    EXPECT_EQ(web->getParent(), nullptr);
    frame();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(WebViewTest, AClonesCallbacksAndSchemeComeAlong) {
    web->setJavascriptInterfaceScheme("game");
    auto* copy = dynamic_cast<WebView*>(web->clone());
    ASSERT_NE(copy, nullptr);
    web = copy;
    copy->loadURL("game://x");
    EXPECT_EQ(journal, std::vector<std::string>{"script game://x"});
}

} // namespace
} // namespace kovra
