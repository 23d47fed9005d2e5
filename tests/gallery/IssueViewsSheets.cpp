/*
 * Puts one floating panel of the editor, the issue pop-up, a walkthrough step or the account view,
 * into the state that Content names, over a painted plate. The constructor switches on the content
 * twice: the first switch queues the issue for a card, the second builds the panel, so the pop-up
 * is created when its issue is already waiting. The default cards go the other way and need the
 * queue emptied once start-up work has ended. Whatever is built ends up in the one panel member,
 * which the sheet owns and shows.
 */
#include "IssueViewsSheets.h"

#include "GallerySheets.h"
#include "core/QXVSupportFolders.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "services/QXVProcessorInterface.h"
#include "support/CreditsFixtures.h"
#include "support/MessageLoop.h"
#include "ui/instrument/QXVAccountView.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/instrument/QXVOnboardingViewBase.h"

#include <QXVBinaryData.h>

#include <gtest/gtest.h>

#include <optional>

namespace tessaly::gallery
{
namespace
{
constexpr int viewWidth = 1100, viewHeight = 720;

// One step on show, of the layout kind given.
class SheetOnboardingView : public QXVOnboardingViewBase
{
public:
    SheetOnboardingView(QXVProcessorInterface* processorInterface, int kind)
        : QXVOnboardingViewBase(processorInterface), layoutKind(kind)
    {
    }
    void addSteps() override
    {
        // The kind goes straight into headerKind. Kind 1 dims everything and offers two buttons,
        // while kinds 0 and 2 share the other branch, with highlighted areas and a callout gap.
        QXVWalkthroughStep step;
        step.headerKind = layoutKind;
        step.title = layoutKind == 1 ? "Welcome to Tessaly" : "Choose a preset";
        step.body = "Browse the packs on the left, then pick a preset to hear it. The arrows step through "
                    "the list.";
        if (layoutKind == 1)
        {
            step.dimAll = true;
            step.primaryButtonText = "Explore presets";
            step.secondaryButtonText = "Design sounds";
            step.showSecondaryButton = true;
        }
        else
        {
            // Both areas match shapes that paint draws: this one lies within the bounds of the
            // ellipse at 262, 3, and the extra one is exactly the rectangle at 40, 200. Move the
            // shapes and the areas together.
            step.highlightArea = {267, 3, 30, 30};
            step.calloutGap = 60;
            step.extraHighlights.push_back({{40, 200, 120, 60}, 6.0f});
        }
        getWalkthroughFlow().addStep(0, step);
    }
    std::string getExitStepName() override { return {}; }

private:
    int layoutKind;
};

void queue(QXVProcessorInterface* processorInterface, std::shared_ptr<QXVIssues::IssueBase> issue)
{
    // Leaves just the given issue in the queue, so that a notice from start-up cannot take the
    // place of the wanted card. A null issue leaves the queue empty, and without an issue manager
    // nothing happens.
    if (auto* issues = processorInterface->getActionableIssueManager())
    {
        for (const auto& queued : issues->getIssues())
            issues->removeIssue(queued);
        if (issue != nullptr)
            issues->addIssue(std::move(issue), true, false);
    }
}
// An empty queue once the instance's start-up jobs have ended (and their
// notices arrived), its update check having come to the state given (none:
// the instance's own, with no server set).
void showDefaultCard(QXVProcessorInterface* processorInterface, std::optional<QXVUpdateCheckState> state)
{
    if (auto* pools = processorInterface->getThreadPoolManager())
    {
        // A time-out fails the test but does not stop it, so the sheet is still built and drawn.
        EXPECT_TRUE(tessaly::test::waitUntilNoJobs(*pools, 20000));
    }
    // The order matters: a job may post its notice as it ends, and the notice arrives only while
    // the message loop runs. If the queue were emptied before this, a late notice could fill it
    // again.
    tessaly::test::runMessageLoopFor(20);
    queue(processorInterface, nullptr);
    if (auto* requests = processorInterface->getRequestManager())
    {
        // Checked before the state is replaced, as the override below would hide an unexpected
        // result of the instance's own check.
        EXPECT_EQ(requests->getUpdateCheckState(), QXVUpdateCheckState::noServer);
        if (state.has_value())
            requests->setUpdateCheckState(*state);
    }
}
} // namespace

IssueViewsSheet::IssueViewsSheet(QXVProcessorInterface* processorInterface, Content content)
{
    using namespace QXVIssues;
    // The first switch only fills the queue.
    switch (content)
    {
    case Content::noticeCard:
        queue(processorInterface,
              std::make_shared<Notification>(processorInterface, "Empty pack name",
                                             "Enter a name for your pack, and try again."));
        break;
    case Content::questionCard:
        // The two callbacks are empty because the card is only drawn and no button is pressed.
        queue(processorInterface, std::make_shared<CancelConfirm>(
                                      processorInterface, "Overwrite existing pack",
                                      "This will overwrite \"Keys\", including all its presets.",
                                      "Would you like to continue?", [] {}, [] {}, "Overwrite", "Keep"));
        break;
    case Content::updateCard:
    {
        // The notes go into the file for 2.3.0, the same version the issue is given, and are
        // written before the issue is made. The folder is created first, since writing the text
        // would fail without it.
        const auto notes = getChangelogFile("2.3.0");
        notes.getParentDirectory().createDirectory();
        juce::String text = "2.3.0\n";
        for (int i = 1; i <= 12; ++i)
            text << "- Change " << i << ": a line of the release notes that wraps in the card's area\n";
        // A section for an older version follows the twelve changes, so the file holds more than
        // the notes of the version on offer.
        text << "\n2.2.9\n- An older fix";
        notes.replaceWithText(text);
        queue(processorInterface, std::make_shared<DownloadNewVersion>(processorInterface, "2.3.0", false));
        break;
    }
    case Content::supportFolderCard:
        // The path has no spaces, so text that wraps only between words could not break it.
        queue(processorInterface,
              std::make_shared<NoDiskAccess>(processorInterface, "/home/jacqueline-vandermeulen/.local/share/"
                                                                 "Brenvik/Tessaly"));
        break;
    case Content::writeAccessCard:
        queue(processorInterface,
              noWriteAccessNotice(processorInterface,
                                  juce::File("/home/jacqueline-vandermeulen/.local/share/Brenvik/Tessaly")));
        break;
    case Content::keptFilesCard:
    {
        // Five paths are listed and the "and 3 more" below is fixed text, so the card speaks of
        // eight files though only five names exist.
        juce::StringArray files;
        for (int i = 1; i <= 5; ++i)
            files.add("/home/jacqueline-vandermeulen/.local/share/Brenvik/Tessaly/Samples/User/Field "
                      "Recordings/Rain take " +
                      juce::String(i) + ".wav");
        queue(processorInterface,
              std::make_shared<Notification>(
                  processorInterface, "Files kept",
                  "These files could not be moved to the trash, so they stay where they are and in your "
                  "library:\n" +
                      files.joinIntoString("\n") + "\nand 3 more",
                  "Remove them yourself if you no longer need them.", warningTriangleIcon()));
        break;
    }
    case Content::damagedLibraryCard:
        // A repair stopped for room.
        queue(processorInterface,
              damagedLibraryOnFullDiskNotice(
                  processorInterface,
                  juce::File("/home/jacqueline-vandermeulen/.local/share/Brenvik/Tessaly"), 5472256));
        break;
    case Content::presetNotListedCard:
        queue(processorInterface,
              presetNotListedNotice(processorInterface,
                                    juce::File("/home/jacqueline-vandermeulen/.local/share/"
                                               "Brenvik/Tessaly/Presets/User/Slow Bloom.xml")));
        break;
    case Content::noServerCard:
        queue(processorInterface, std::make_shared<NoServerSet>(processorInterface));
        break;
    case Content::factoryFolderCard:
        queue(processorInterface, std::make_shared<FactoryFolderNotFound>(processorInterface));
        break;
    // The default cards, the walkthrough steps and the account view queue nothing at this point.
    default:
        break;
    }

    // This switch has no default: each Content value has a case that sets panel. A new value needs
    // one too, because panel is dereferenced right after the switch.
    switch (content)
    {
    case Content::defaultCard:
    case Content::defaultCardCouldNotCheck:
    case Content::defaultCardUpToDate:
    case Content::noticeCard:
    case Content::questionCard:
    case Content::updateCard:
    case Content::supportFolderCard:
    case Content::writeAccessCard:
    case Content::keptFilesCard:
    case Content::damagedLibraryCard:
    case Content::presetNotListedCard:
    case Content::noServerCard:
    case Content::factoryFolderCard:
    {
        // The empty optional in the last arm gives the whole expression its type, so the two plain
        // states convert to it. Empty means that the check's own result is kept.
        if (content == Content::defaultCard || content == Content::defaultCardCouldNotCheck ||
            content == Content::defaultCardUpToDate)
            showDefaultCard(processorInterface,
                            content == Content::defaultCardCouldNotCheck ? QXVUpdateCheckState::failed
                            : content == Content::defaultCardUpToDate    ? QXVUpdateCheckState::upToDate
                                                                      : std::optional<QXVUpdateCheckState>());
        auto view = std::make_unique<QXVActionableIssueView>(processorInterface);
        view->setBounds(0, 0, viewWidth, viewHeight);
        // Synced by hand once the queue has its final content and the view has its size.
        view->syncPanels();
        view->setVisible(true);
        // Calls that need the concrete type have to come before this move, as panel is only a
        // juce::Component.
        panel = std::move(view);
        break;
    }
    case Content::walkthroughTitled:
    case Content::walkthroughLogo:
    case Content::walkthroughPlain:
    {
        const int kind = content == Content::walkthroughTitled ? 0
                         : content == Content::walkthroughLogo ? 1
                                                               : 2;
        auto view = std::make_unique<SheetOnboardingView>(processorInterface, kind);
        view->setBounds(0, 0, viewWidth, viewHeight);
        // The bounds are set first, so the step starts at the size it is drawn at.
        view->startWalkthrough(0);
        panel = std::move(view);
        break;
    }
    case Content::accountView:
    {
        auto view = std::make_unique<QXVAccountView>(processorInterface, 2, tessaly::test::sixtyCreditNames(),
                                                     QXVBinaryData::Auth_Header_Tessaly_svg,
                                                     QXVBinaryData::Auth_Header_Tessaly_svgSize);
        view->setBounds(0, 0, viewWidth, viewHeight);
        // Posted after the view is made, since a message sent earlier could not reach it.
        processorInterface->getMessageManager()->postMessage("OPEN_ACCOUNT_VIEW", {}, {}, {}, {});
        view->setVisible(true);
        panel = std::move(view);
        break;
    }
    }
    addAndMakeVisible(*panel);
    setSize(viewWidth, viewHeight);
}

IssueViewsSheet::~IssueViewsSheet() = default;

void IssueViewsSheet::paint(juce::Graphics& g)
{
    // A plate of light bands and controls stands for the editor behind the panel.
    g.fillAll(juce::Colour(0xff353d47));
    g.setColour(juce::Colour(0xff4e5765));
    // Bands start at 10, 130 and so on up to 1090; the tenth and last is cut off by the right edge
    // after 10 pixels.
    for (int x = 0; x < viewWidth; x += 120)
        g.fillRoundedRectangle(static_cast<float>(x + 10), 60.0f, 100.0f, 600.0f, 8.0f);
    g.setColour(juce::Colour(0xff8d7aff));
    g.fillEllipse(262.0f, 3.0f, 40.0f, 30.0f);
    g.fillRect(40, 200, 120, 60);
}
} // namespace tessaly::gallery
