// The Explore page when the back-end cannot be reached: the start-up check
// settles the connection state, the browser goes local and the list shows.

#include "ui/browser/ExploreTestSupport.h"

#include "managers/QXVGlobalInfo.h"
#include "managers/QXVActionableIssueManager.h"
#include "managers/QXVIssues.h"
#include "support/FakeBackend.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

TEST(ExploreOffline, AnUnreachableBackendShowsTheLocalListInsteadOfTheSpinner)
{
    struct Case
    {
        const char* name;
        bool refusedByTheClient; // else nothing listens at the back-end's port
    };
    const Case cases[] = {{"address refused (loopback-only run)", true}, {"back-end not there", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        TessalyAudioProcessor processor;
        if (!c.refusedByTheClient)
            processor.getGlobalInfo()->setProperty(globalSettingsKeys().BACKEND_URL,
                                                   "http://127.0.0.1:" +
                                                       juce::String(tessaly::test::FakeBackend::closedPort()));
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
        EXPECT_FALSE(view.getLoadingAnimation().isCallingVBlankCallback());
        auto& shown = view.getPackList().isVisible() ? static_cast<juce::Component&>(view.getPackList())
                                                     : static_cast<juce::Component&>(view.getContentList());
        EXPECT_TRUE(shown.isVisible());
        EXPECT_TRUE(shown.isEnabled());
        const auto issues = processor.getActionableIssueManager()->getIssues();
        EXPECT_TRUE(std::none_of(issues.begin(), issues.end(),
                                 [](const auto& issue)
                                 { return dynamic_cast<QXVIssues::ConnectionFailed*>(issue.get()) != nullptr; }))
            << "the start-up check raises no connection issue";
    }
}
