/*
 * Builds account views over a plugin instance and checks their geometry, texts and painted pixels.
 * makeView() supplies a visible view, post() sends the messages that open or hide it, and the
 * tests read the outcome through getters or from a snapshot image. Expected rectangles are
 * absolute pixels, so they hold only for the 1100 x 720 area makeView() sets. Views take a raw
 * processor pointer, so each is declared after its instance and destroyed before it.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/CreditsFixtures.h"
#include "support/EventRecorder.h"
#include "ui/instrument/QXVAccountView.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::EventRecorder;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
using R = juce::Rectangle<int>;

// A blank line parts the sections; the first line of each is its heading: "Team" with Ada and Bo,
// "Sound design" with Cy and Dee.
QXVCredits::CreditsList twoSections()
{
    return QXVCredits::parseCreditsText("Team\nAda\nBo\n\nSound design\nCy\nDee\n");
}

std::unique_ptr<QXVAccountView> makeView(QXVProcessorInterface* pi, int size, QXVCredits::CreditsList credits,
                                         bool wordMark = true)
{
    // Without the word mark the view gets a null pointer and a length of 0 together, which is the
    // case its drawn product name covers.
    auto view = std::make_unique<QXVAccountView>(pi, size, std::move(credits),
                                                 wordMark ? QXVBinaryData::Auth_Header_Tessaly_svg : nullptr,
                                                 wordMark ? QXVBinaryData::Auth_Header_Tessaly_svgSize : 0);
    view->setBounds(0, 0, 1100, 720);
    view->setVisible(true);
    return view;
}

// Callers check the view straight after this without running the message loop, so the view must
// have handled the message by the time postMessage() returns.
void post(QXVProcessorInterface* pi, const char* name)
{
    pi->getMessageManager()->postMessage(name, {}, {}, {}, {});
}
} // namespace

TEST(AccountViewLayout, TheCardAndItsAreasFollowTheWindowSizeAndTheCredits)
{
    ScopedTestFolders folders;
    Instance instance;
    auto* pi = instance.processor.get();
    struct Case
    {
        int size;
        bool credits;
        R card;
        R info;
    };
    // Each card is centred on (550, 360): 378 high starts at 360 - 189 = 171, 302 high at 209, 196
    // high at 262. The info row sits 26 right of and 103 below the card's corner, 52 narrower than
    // the card. The unknown size 7 gives an empty card at the centre, hence the width of -52.
    const Case cases[] = {{QXVViewSizeDefines::Large, true, R(380, 171, 340, 378), R(406, 274, 288, 14)},
                          {QXVViewSizeDefines::Medium, true, R(380, 171, 340, 378), R(406, 274, 288, 14)},
                          {QXVViewSizeDefines::Small, true, R(380, 209, 340, 302), R(406, 312, 288, 14)},
                          {QXVViewSizeDefines::Small, false, R(380, 262, 340, 196), R(406, 365, 288, 14)},
                          {7, true, R(550, 360, 0, 0), R(576, 463, -52, 14)}};
    for (const auto& c : cases)
    {
        auto view = makeView(pi, c.size, c.credits ? twoSections() : QXVCredits::CreditsList());
        EXPECT_EQ(view->getPanelBounds(), c.card) << c.size << c.credits;
        // An empty card has no meaningful places for its children, so for size 7 only the card
        // itself and the presence of the viewport are checked.
        if (!c.card.isEmpty())
        {
            EXPECT_EQ(view->getAccountInfo().getBounds(), c.info) << c.size << c.credits;
            EXPECT_EQ(view->getCloseButton().getBounds(),
                      R(c.card.getRight() - 34, c.card.getY() + 10, 24, 24));
        }
        EXPECT_EQ(view->getCreditsViewport() != nullptr, c.credits);
        if (c.credits && !c.card.isEmpty())
        {
            EXPECT_EQ(view->getCreditsViewport()->getBounds(), R(406, c.card.getY() + 240, 302, 68));
        }
    }

    // Without credits no second separator and no heading: the lower card is empty.
    auto bare = makeView(pi, QXVViewSizeDefines::Small, {});
    const auto image = snapshotOf(*bare);
    const auto lower = R(380, 262 + 120, 340, 60);
    // No pixel near the heading's colour may appear in rows 382 to 441, well inside the bare card,
    // which spans 262 to 457.
    EXPECT_TRUE(paintedBounds(image.getClippedImage(lower), 0,
                              [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 40); })
                    .isEmpty());
    auto full = makeView(pi, QXVViewSizeDefines::Large, twoSections());
    const auto fullImage = snapshotOf(*full);
    EXPECT_FALSE(paintedBounds(fullImage.getClippedImage(R(380, 171 + 213, 340, 16)), 0,
                               [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 40); })
                     .isEmpty())
        << "the Credits heading";
}

TEST(AccountViewLayout, TheVersionRowNamesTheFormatAndTheTitleTheBackEnd)
{
    ScopedTestFolders folders;
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        const char* format;
    };
    const Case cases[] = {{juce::AudioProcessor::wrapperType_VST3, "VST3"},
                          {juce::AudioProcessor::wrapperType_VST, "VST"},
                          {juce::AudioProcessor::wrapperType_Standalone, "Standalone"}};
    for (const auto& c : cases)
    {
        // JUCE hands the pending type to the next processor constructed on this thread, so it must
        // be set before the instance and reset after it, or later processors would inherit it.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = c.type;
        juce::AudioProcessor::setTypeOfNextNewPlugin(c.type);
        Instance instance;
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        auto* pi = instance.processor.get();
        EventRecorder events;
        auto view = makeView(pi, QXVViewSizeDefines::Large, twoSections());
        EXPECT_TRUE(view->getVersionValue().isEmpty()) << "empty until the view is opened";
        post(pi, QXVMessageNames::OPEN_ACCOUNT_VIEW);
        EXPECT_EQ(view->getVersionValue(), getVersionText() + " (" + c.format + ")");
        EXPECT_EQ(view->getTitle(), "Account info");
        instance.settings().setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
        // The title follows the setting without the view being opened again.
        EXPECT_EQ(view->getTitle(), "Staging account info");
        instance.settings().setProperty(globalSettingsKeys().POINT_TO_STAGING, false);
        // Gives anything sent asynchronously time to reach the recorder before it is found empty.
        runMessageLoopFor(20);
        EXPECT_TRUE(events.all().empty()) << "opening the view sends nothing";
        // Both start as true, so the check passes only if the call clears both: clicks go through
        // the info row and its children.
        bool self = true, children = true;
        view->getAccountInfo().getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self || children);
    }
    // This is a static of JUCE that outlives the test; left set, it would change the format later
    // tests see.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
}

TEST(AccountViewLayout, WithoutWordMarkBytesTheProductNameIsDrawnInItsPlace)
{
    ScopedTestFolders folders;
    Instance instance;
    auto* pi = instance.processor.get();
    // Returns bounds relative to the clipped area, not the view: the card's 340 pixels put its
    // middle at x = 170. The clip ends at x = 670, short of the close button at 686.
    const auto inkOf = [](const juce::Image& image, juce::uint32 colour)
    {
        // Left of the close cross.
        return paintedBounds(image.getClippedImage(R(380, 171, 290, 63)), 0,
                             [colour](juce::Colour c) { return coloursMatch(c.getARGB(), colour, 30); });
    };
    auto fallback = makeView(pi, QXVViewSizeDefines::Large, twoSections(), false);
    const auto text = inkOf(snapshotOf(*fallback), 0xffa6aec0);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.getCentreX(), 170, 4);
    auto wordMark = makeView(pi, QXVViewSizeDefines::Large, twoSections(), true);
    const auto mark = inkOf(snapshotOf(*wordMark), 0xffe4e4eb);
    EXPECT_NEAR(mark.getCentreX(), 170, 2);
    EXPECT_NEAR(mark.getCentreY(), 31, 2);
    EXPECT_NEAR(mark.getWidth(), 132, 4);
    post(pi, QXVMessageNames::HIDE_ALL_FLOATING_PANELS);
    EXPECT_FALSE(wordMark->isVisible());
}
