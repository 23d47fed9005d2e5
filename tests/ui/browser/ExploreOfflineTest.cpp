// The Explore page when the back-end cannot be reached: the start-up check
// settles the connection offline, the browser goes local and its list shows
// instead of a spinner that would turn for ever.

#include "ui/browser/ExploreTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "support/BackendAddressSetting.h"
#include "support/FakeBackend.h"
#include "ui/browser/QXVBrowserOnlineIndicator.h"
#include "ui/toolkit/QXVTopBarButtons.h"

#include <memory>
#include <optional>

using namespace tessaly::test::ui;
using tessaly::test::BackendAddressSetting;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeBackend;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

TEST(ExploreOffline, AnUnreachableBackEndShowsTheLocalListInsteadOfTheSpinner)
{
    enum class Address
    {
        builtIn,     // the built-in address, a host this test process may not contact
        closedPort,  // nothing listening at the address
        stoppedFake, // a back-end that went away before the start
    };
    const struct
    {
        const char* name;
        Address address;
    } cases[] = {{"the built-in host, refused here", Address::builtIn},
                 {"nothing listening", Address::closedPort},
                 {"a back-end gone", Address::stoppedFake}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        FakeBackend gone;
        gone.stop();
        std::optional<BackendAddressSetting> address;
        if (c.address == Address::closedPort)
            address.emplace("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
        else if (c.address == Address::stoppedFake)
            address.emplace(gone.baseUrl());
        TessalyAudioProcessor processor;
        juce::Component parent;
        parent.setBounds(0, 0, 994, 635);
        parent.setVisible(true);
        QXVContentView<QXVDBPreset> view(&processor);
        view.setBounds(parent.getLocalBounds());
        parent.addAndMakeVisible(view);

        auto* requests = processor.getRequestManager();
        auto* content = processor.getBackendContentManager();
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                return requests->isConnectionStateKnown() && content->isCloudModeResolved() &&
                       !content->isAnySearchBusy();
            },
            8000));
        runMessageLoopFor(30);
        EXPECT_FALSE(requests->isConnected());
        EXPECT_FALSE(content->isCloudMode());
        EXPECT_FALSE(view.getLoadingAnimation().isVisible());
        EXPECT_FALSE(view.getLoadingAnimation().isCallingVBlankCallback()) << "no frames while offline";
        auto& shown = view.isPacksShown() ? static_cast<juce::Component&>(view.getPackList())
                                          : static_cast<juce::Component&>(view.getContentList());
        EXPECT_TRUE(shown.isVisible());
        EXPECT_TRUE(shown.isEnabled());
        const auto issues = processor.getActionableIssueManager()->getIssues();
        EXPECT_TRUE(
            std::none_of(issues.begin(), issues.end(),
                         [](const auto& issue)
                         { return dynamic_cast<QXVIssues::ConnectionFailed*>(issue.get()) != nullptr; }))
            << "the start-up check raises no connection issue";
    }
}

// The Cloud switch pressed while the back-end cannot be asked: its notice
// says why. With no server set nothing is sent, so it says that no server is
// set and how one is set, and the switch's tooltip (and the top bar's cloud
// button's) says so too, not that a click retries the connection; with one
// set that does not answer, that the connection failed. Either way the
// browser stays on the content of this computer.
TEST(ExploreOffline, TheCloudSwitchSaysWhetherNoServerIsSetOrTheConnectionFailed)
{
    const struct
    {
        const char* name;
        bool serverSet;
        const char* title;
        const char* text;
        const char* question;
    } cases[] = {
        {"no server set", false, "No server set",
         "Cloud content needs a server address, and none is set. To set one, close every host and add "
         "BACKEND_URL=\"https://...\" to global.settings.",
         "Explore shows the content on this computer."},
        {"a server set, nothing listening there", true, "Connection failed",
         "Please check your internet connection.", "Once online, reconnect in Explore."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        std::optional<BackendAddressSetting> address;
        if (c.serverSet)
            address.emplace("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
        TessalyAudioProcessor processor;
        QXVBrowserOnlineIndicator indicator(&processor);
        auto& button = indicator.getButton();
        auto* content = processor.getBackendContentManager();
        ASSERT_TRUE(dispatchUntil([&] { return button.isEnabled(); }, 8000)) << "the start-up check settles";
        EXPECT_FALSE(button.getToggleState()) << "local";
        const auto& help = QXVHelpTexts::browserFilters().cloudMode;
        QXVTopBarCloudStatusButton topBarButton(&processor);
        for (const auto& tip : {button.getTooltip(), topBarButton.getTooltip()})
        {
            EXPECT_TRUE(tip.startsWith(help.upToLastOccurrenceOf("\n\n", true, false))) << tip;
            if (c.serverSet)
                EXPECT_EQ(tip, help);
            else
                EXPECT_TRUE(
                    tip.endsWith("\n\nNo server is set, so the online library cannot be reached: Explore "
                                 "shows the content stored on your computer."))
                    << tip;
            EXPECT_EQ(tip.contains("back online"), c.serverSet) << tip;
        }

        auto& queue = *processor.getActionableIssueManager();
        const auto titled = [&](const juce::String& title)
        {
            std::shared_ptr<QXVIssues::IssueBase> found;
            for (const auto& issue : queue.getIssues())
                if (issue->getTitle() == title)
                    found = issue;
            return found;
        };
        ASSERT_EQ(titled(c.title), nullptr) << "the start-up check raises none";
        const auto at = juce::Point<float>(150.0f, 11.0f);
        button.mouseDown(juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), at,
            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button,
            &button, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
        ASSERT_TRUE(dispatchUntil([&] { return titled(c.title) != nullptr; }, 8000));
        runMessageLoopFor(50);
        const auto notice = titled(c.title);
        EXPECT_EQ(notice->getDescription(), c.text);
        EXPECT_EQ(notice->getQuestion(), c.question);
        EXPECT_EQ(titled(c.serverSet ? "No server set" : "Connection failed"), nullptr);
        EXPECT_FALSE(content->isCloudMode());
        EXPECT_FALSE(button.getToggleState());
    }
}
