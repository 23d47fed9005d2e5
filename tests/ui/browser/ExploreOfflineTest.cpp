// The Explore page when the back-end cannot be reached: the start-up check
// settles the connection offline, the browser goes local and its list shows
// instead of a spinner that would turn for ever.

#include "ui/browser/ExploreTestSupport.h"

#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "support/BackendAddressSetting.h"
#include "support/FakeBackend.h"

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
