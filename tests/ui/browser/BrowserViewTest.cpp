// The Explore page's tab switching: selectTab, the tab messages with and
// without a list choice, and the preview stops it posts.

#include "ui/UiTestSupport.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/browser/QXVContentView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
namespace Names = QXVMessageNames;

namespace
{
// The view is built on a real processor and the message loop runs briefly, so messages queued
// during construction are delivered before a test takes its first count.
class BrowserViewTest : public ::testing::Test
{
protected:
    BrowserViewTest()
    {
        view = std::make_unique<QXVBrowserView>(&processor);
        view->setBounds(0, 0, 994, 667);
        runMessageLoopFor(10);
    }
    ~BrowserViewTest() override { view.reset(); }

    juce::ValueTree session() { return processor.getSessionInfo()->tree; }
    // Returns after the loop has run, so callers can check the result of a message on the next
    // line. Omitted values arrive as void, which the view tells apart from false.
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        processor.getMessageManager()->postMessage(name, v1, v2, {}, {});
        runMessageLoopFor(20);
    }
    // The order matches the tab numbers: 0 sounds, 1 wavetables, 2 presets.
    std::array<bool, 3> shown()
    {
        return {view->getSoundsView().isVisible(), view->getWavetablesView().isVisible(),
                view->getPresetsView().isVisible()};
    }

    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    std::unique_ptr<QXVBrowserView> view;
};
} // namespace

TEST_F(BrowserViewTest, SelectTabStoresItShowsItsViewAloneAndRefreshesIt)
{
    const int before = view->getWavetablesView().getRefreshCount();
    view->selectTab(1);
    EXPECT_EQ(static_cast<int>(session()[BROWSER_VIEW_TAB_CLICKED()]), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view->getTabBar().getTab(i).getButton().getToggleState(), i == 1) << i;
    EXPECT_EQ(shown(), (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(view->getWavetablesView().getRefreshCount(), before + 1);
    // The top 32 pixels stay outside the content view, which takes the remaining 667 - 32 = 635.
    EXPECT_EQ(view->getWavetablesView().getBounds(), juce::Rectangle<int>(0, 32, 994, 635))
        << "its bars 8 pixels in from every edge";
    view->selectTab(7);
    EXPECT_EQ(view->getSelectedTab(), 1) << "other numbers change nothing";
}

TEST_F(BrowserViewTest, TabMessagesChooseTheTabAndTheListAndStopThePreview)
{
    // Registered before the first selection, so the counts below cover the whole test.
    RecordingBusListener stops(&processor, {Names::AUDIO_PREVIEW_NODE_STOP});
    // Switches the presets view to its packs beforehand, so the later message without a choice can
    // be seen to leave that setting alone.
    view->getPresetsView().setPacksShown(true);

    // A content view's "Packs": its tab with its pack list.
    view->selectTab(2);
    // The first value is the tab and the second the list: true for packs, false for the other
    // list, void for no choice.
    post(Names::BROWSER_VIEW_TAB_CLICKED, 0, true);
    EXPECT_EQ(view->getSelectedTab(), 0);
    EXPECT_EQ(shown(), (std::array<bool, 3>{true, false, false}));
    EXPECT_TRUE(view->getSoundsView().isPacksShown());
    // The list choice is stored per tab, with the tab number at the end of the key.
    EXPECT_TRUE(static_cast<bool>(session()[juce::Identifier("BROWSER_IN_PACK_VIEW_0")]));

    // A tab with no list choice keeps the view's own.
    post(Names::BROWSER_VIEW_TAB_CLICKED, 2, {});
    EXPECT_EQ(view->getSelectedTab(), 2);
    EXPECT_TRUE(view->getPresetsView().isPacksShown());

    // Tab 2 is already selected here, yet the list choice must still take effect.
    post(Names::BROWSER_VIEW_TAB_CLICKED, 2, false);
    EXPECT_FALSE(view->getPresetsView().isPacksShown());
    EXPECT_EQ(stops.messages.size(), 3u) << "every tab change stops the preview";

    // A finished preset load adds one more stop without a tab message.
    post(Names::PRESET_LOAD_FINISHED, true);
    EXPECT_EQ(stops.messages.size(), 4u);
}

TEST_F(BrowserViewTest, ASuccessfulSignInSelectsTheStoredTab)
{
    view->selectTab(0);
    // The stored tab is set directly in the session, not through selectTab, so the sign-in message
    // has to leave the view showing 2 although 0 was selected last.
    session().setProperty(BROWSER_VIEW_TAB_CLICKED(), 2, nullptr);
    post(Names::LOGIN_FINISHED_WITH_SUCCESS);
    EXPECT_EQ(view->getSelectedTab(), 2);
    EXPECT_EQ(shown(), (std::array<bool, 3>{false, false, true}));
}
