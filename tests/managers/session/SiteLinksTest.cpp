/*
 * Checks which addresses the product may open or talk to, where its base URLs come from, and which
 * folder is shown for a file. RecordedStarts collects the argument list of each program start, so
 * a test can compare what xdg-open would receive or see that nothing was started. Settings live in
 * a QXVGlobalInfo, and the tests open ScopedTestFolders before they create one.
 */
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "support/RecordedStarts.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <vector>

using tessaly::test::linesContaining;
using tessaly::test::RecordedStarts;
using tessaly::test::ScopedEnvironmentVariable;
using tessaly::test::ScopedTestFolders;

TEST(SiteLinks, OpensWebPagesWithXdgOpenAndOneArgument)
{
    RecordedStarts recorded;
    // The space, the semicolon and the text after it must stay inside one argument, as no shell
    // may split them. The upper-case scheme is accepted too.
    for (const char* page : {"https://www.brenvik.example/support", "http://localhost:8080/a?b=c d",
                             "HTTPS://example.org/x;rm -rf ~"})
    {
        recorded.starts.clear();
        EXPECT_TRUE(QXVSiteLinks::openWebPage(juce::URL(page))) << page;
        ASSERT_EQ(recorded.starts.size(), 1u) << page;
        const auto& arguments = recorded.starts[0];
        ASSERT_EQ(arguments.size(), 2) << page;
        EXPECT_EQ(arguments[0], "xdg-open");
        // Compared with juce::URL's own rendering including parameters, because the class parses
        // the query and may escape it differently from the text above.
        EXPECT_EQ(arguments[1], juce::URL(page).toString(true));
    }
}

TEST(SiteLinks, RefusesEverythingButWebPages)
{
    RecordedStarts recorded;
    // Besides other schemes the list has a bare path, text that a program would read as an option,
    // and http and https addresses without a host.
    for (const char* page : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x", "",
                             "/usr/bin/xterm", "--help", "mailto:a@example.org", "https://", "http:///path"})
        EXPECT_FALSE(QXVSiteLinks::openWebPage(juce::URL(page))) << page;
    // A line break is refused even though scheme and host are fine.
    EXPECT_FALSE(QXVSiteLinks::openWebPage(juce::URL("https://example.org/a\nb")));
    EXPECT_TRUE(recorded.starts.empty());
}

TEST(SiteLinks, ServiceUrlsAreHttpsOrLoopbackHttp)
{
    const struct
    {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://api.brenvik.example", true},
        {"https://10.0.0.1:8443/api", true},
        {"http://localhost:8080", true},
        {"http://127.0.0.1", true},
        {"http://127.255.0.9:1234/x", true},
        {"http://[::1]", true},
        {"http://api.brenvik.example", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://128.0.0.1", false},
        {"http://user@localhost", false},
        {"ftp://localhost", false},
        {"https://", false},
        {"api.brenvik.example", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QXVSiteLinks::isAllowedServiceUrl(c.url), c.allowed) << c.url;
}

TEST(SiteLinks, BaseUrlsComeFromTheSettingsWhenUsable)
{
    ScopedTestFolders folders;
    QXVGlobalInfo settings(nullptr);
    EXPECT_EQ(QXVSiteLinks::supportPage(nullptr).toString(false), "https://www.brenvik.example/support");
    EXPECT_EQ(QXVSiteLinks::accountPage(&settings).toString(false),
              "https://www.brenvik.example/account/products");
    EXPECT_EQ(QXVSiteLinks::backendBaseUrl(&settings), QXVSiteLinks::defaultBackendUrl());

    settings.setProperty("SITE_URL", "http://127.0.0.1:9000/");
    // The stored base ends in a slash and the page path is still joined with a single one.
    EXPECT_EQ(QXVSiteLinks::supportPage(&settings).toString(false), "http://127.0.0.1:9000/support");
    settings.setProperty("SITE_URL", "http://www.brenvik.example");
    EXPECT_EQ(QXVSiteLinks::siteBaseUrl(&settings), QXVSiteLinks::defaultSiteUrl()) << "plain http elsewhere";

    settings.setProperty("BACKEND_URL", "https://api.test.example");
    settings.setProperty("STAGING_BACKEND_URL", "http://localhost:7000");
    // A staging address alone changes nothing; it takes effect once POINT_TO_STAGING is set.
    EXPECT_EQ(QXVSiteLinks::backendBaseUrl(&settings), "https://api.test.example");
    settings.setProperty("POINT_TO_STAGING", true);
    EXPECT_EQ(QXVSiteLinks::backendBaseUrl(&settings), "http://localhost:7000");
    settings.setProperty("STAGING_BACKEND_URL", "http://staging.example");
    // An unusable staging address falls back to the staging default, not to the BACKEND_URL stored
    // above, so staging never turns into the regular backend.
    EXPECT_EQ(QXVSiteLinks::backendBaseUrl(&settings), QXVSiteLinks::defaultStagingBackendUrl());
}

TEST(SiteLinks, TheInstallerPageIsTheAccountPage)
{
    // Unset for this scope, so a value in the environment of the test run cannot change the
    // result.
    ScopedEnvironmentVariable noOverride("TESSALY_INSTALLER_URL", std::nullopt);
    EXPECT_EQ(QXVIssues::NoDiskAccess::installerDownloadUrl(),
              "https://www.brenvik.example/account/products");
}

// No installer exists on Linux: the missing-folder issue reveals the nearest existing folder instead.
TEST(SiteLinks, TheMissingFolderIssueRevealsTheNearestExistingFolder)
{
    ScopedTestFolders folders;
    RecordedStarts recorded;
    // None of a, a/b and a/b/c exists, so the search upwards ends at the test root, which is the
    // folder expected in the start.
    QXVIssues::NoDiskAccess issue(nullptr, folders.root().getChildFile("a/b/c").getFullPathName());
    const auto buttons = issue.getButtonDescriptions();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1].label, "Reveal folder");
    EXPECT_TRUE(buttons[1].action());
    ASSERT_EQ(recorded.starts.size(), 1u);
    EXPECT_EQ(recorded.starts[0][0], "xdg-open");
    EXPECT_EQ(recorded.starts[0][1], folders.root().getFullPathName());
}

TEST(SiteLinks, TheProductPageIsOnTheSiteInForce)
{
    ScopedTestFolders folders;
    EXPECT_EQ(getProductPageUrl(nullptr).toString(false), "https://www.brenvik.example/products/tessaly");
    QXVGlobalInfo settings(nullptr);
    EXPECT_EQ(getProductPageUrl(&settings).toString(false), "https://www.brenvik.example/products/tessaly");
    settings.setProperty("SITE_URL", "http://127.0.0.1:9000/");
    EXPECT_EQ(getProductPageUrl(&settings).toString(false), "http://127.0.0.1:9000/products/tessaly");
    // Plain http to a host that is not loopback is unusable, so the product page returns to the
    // default site instead of staying on the previous setting.
    settings.setProperty("SITE_URL", "http://www.elsewhere.example");
    EXPECT_EQ(getProductPageUrl(&settings).toString(false), "https://www.brenvik.example/products/tessaly");
}

TEST(SiteLinks, RevealShowsTheFolderOfAnExistingItem)
{
    ScopedTestFolders folders;
    RecordedStarts recorded;
    const auto folder = folders.root().getChildFile("Presets");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Pad.tessaly");
    ASSERT_TRUE(file.replaceWithText("x"));

    EXPECT_TRUE(QXVSiteLinks::revealInFileBrowser(folder));
    // A file is shown by opening the folder that holds it, hence the same argument as for the
    // folder itself. The missing item adds no third start.
    EXPECT_TRUE(QXVSiteLinks::revealInFileBrowser(file));
    EXPECT_FALSE(QXVSiteLinks::revealInFileBrowser(folder.getChildFile("missing")));
    ASSERT_EQ(recorded.starts.size(), 2u);
    EXPECT_EQ(recorded.starts[0], juce::StringArray("xdg-open", folder.getFullPathName()));
    EXPECT_EQ(recorded.starts[1], juce::StringArray("xdg-open", folder.getFullPathName()));
}

TEST(SiteLinks, RevealWithoutADisplayStartsNothingAndSaysSo)
{
    ScopedTestFolders folders;
    // Both variables go, as either an X11 or a Wayland display would be enough to start a program.
    ScopedEnvironmentVariable display("DISPLAY", std::nullopt);
    ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    const auto folder = folders.root().getChildFile("Samples");
    ASSERT_TRUE(folder.createDirectory());
    EXPECT_FALSE(QXVSiteLinks::revealInFileBrowser(folder));
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "No display: xdg-open is not started").size(),
              1u);
}

TEST(SiteLinks, RevealRefusesAFolderPathWithControlCharactersButNotSuchAFileName)
{
    ScopedTestFolders folders;
    RecordedStarts recorded;
    const auto odd = folders.root().getChildFile("line\nbreak");
    ASSERT_TRUE(odd.createDirectory());
    const auto file = folders.root().getChildFile("new\nline.wav");
    ASSERT_TRUE(file.replaceWithText("x"));
    // What counts is the text handed to xdg-open. This folder's own path has the line break, while
    // for the file below just the parent's path is passed and its odd name never gets there.
    EXPECT_FALSE(QXVSiteLinks::revealInFileBrowser(odd));
    EXPECT_TRUE(QXVSiteLinks::revealInFileBrowser(file));
    ASSERT_EQ(recorded.starts.size(), 1u);
    EXPECT_EQ(recorded.starts[0], juce::StringArray("xdg-open", folders.root().getFullPathName()));
}
