#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVVersion.h"
#include "core/QXVSupportFolders.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/requests/QXVUpdateCheck.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "support/FakeBackend.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVWrappedText.h"

#include <QXVBinaryData.h>

#include <optional>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeAnswer;
using tessaly::test::FakeBackend;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
using R = juce::Rectangle<int>;

// An issue whose texts, answers and urgency the test chooses.
class TestIssue : public QXVIssues::IssueBase
{
public:
    TestIssue(QXVProcessorInterface* pi, juce::String titleText, int numAnswers = 1, bool urgent = false)
        : IssueBase(pi), title(std::move(titleText)), answers(numAnswers), popup(urgent)
    {
    }
    std::vector<ButtonDescription> getButtonDescriptions() override
    {
        std::vector<ButtonDescription> buttons;
        for (int i = 0; i < answers; ++i)
            buttons.push_back({"Answer " + juce::String(i + 1), [this, i]
                               {
                                   ++presses;
                                   if (onAnswer)
                                       onAnswer(i);
                                   return settles;
                               }});
        return buttons;
    }
    juce::String getTitle() override { return title; }
    juce::String getDescription() override { return text; }
    juce::String getQuestion() override { return question.isEmpty() ? IssueBase::getQuestion() : question; }
    bool shouldShowAsPopup() override { return popup; }
    bool shouldNotify() override { return false; }

    juce::String title, text = "Something happened.", question;
    int answers;
    bool popup;
    bool settles = true;
    int presses = 0;
    std::function<void(int)> onAnswer;
};

// An update download that runs until the test lets it end.
class HeldDownload : public QXVDownloadUpdateJob
{
public:
    using QXVDownloadUpdateJob::QXVDownloadUpdateJob;
    JobStatus runJob() override
    {
        started = true;
        while (!release && !shouldExit())
            juce::Thread::sleep(1);
        finished = true;
        return jobHasFinished;
    }
    std::atomic<bool> started{false}, release{false}, finished{false};
};

class ActionableIssueViewTest : public ::testing::Test
{
protected:
    // The instance's own start-up notices (a missing factory folder, found by
    // the start-up jobs) are not the test's: they are cleared once those jobs
    // have ended and what they posted has arrived.
    void SetUp() override
    {
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
        runMessageLoopFor(20);
        clear();
    }
    void clear()
    {
        for (const auto& issue : queue().getIssues())
            queue().removeIssue(issue);
    }
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVActionableIssueManagerInterface& queue() { return *pi()->getActionableIssueManager(); }
    std::shared_ptr<TestIssue> add(const juce::String& title, int answers = 1, bool urgent = false)
    {
        auto issue = std::make_shared<TestIssue>(pi(), title, answers, urgent);
        queue().addIssue(issue, false, false);
        return issue;
    }
    std::unique_ptr<QXVActionableIssueView> makeView(int height = 720)
    {
        auto view = std::make_unique<QXVActionableIssueView>(pi());
        view->setBounds(0, 0, 1100, height);
        return view;
    }
    void post(const char* name) { pi()->getMessageManager()->postMessage(name, {}, {}, {}, {}); }
    // Clicks arrive as messages.
    void press(juce::Button& button)
    {
        button.triggerClick();
        runMessageLoopFor(10);
    }

    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

// The same, for tests that put the view in a window.
class ActionableIssueViewOnScreen : public ActionableIssueViewTest
{
};

TEST_F(ActionableIssueViewTest, TheEmptyQueueShowsTheVersionCardWithOneCloseButton)
{
    auto view = makeView();
    EXPECT_FALSE(view->isVisible()) << "nothing asks to be shown";
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    ASSERT_TRUE(view->isVisible());
    auto& card = view->getDisplayedPanel();
    EXPECT_EQ(&card, &view->getDefaultPanel());
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.getBounds(), R(384, 125, 332, 340));
    EXPECT_EQ(card.getBounds().getCentre(), juce::Point<int>(550, 295));
    const auto image = snapshotOf(*view);
    EXPECT_EQ(card.getShownTitle(), "Tessaly v" + getVersionText());
    // The instance's own check found no server set (it never says "up to date" then).
    EXPECT_EQ(card.getShownText(), "Updates are not checked");
    ASSERT_EQ(card.getActionButtons().size(), 1u);
    auto& close = *card.getActionButtons()[0];
    EXPECT_EQ(close.getButtonText(), "Close");
    EXPECT_EQ(close.getBounds(), R(1, 300, 330, 39));
    EXPECT_TRUE(card.getNavigator().shownText.isEmpty());
    EXPECT_FALSE(card.getNavigator().previousButton.isVisible());
    // The backdrop dims the editor outside the card; the card's title is drawn.
    EXPECT_TRUE(colourIs(pixelAt(image, 5, 5), 0x801c1f24, 3));
    EXPECT_FALSE(paintedBounds(image.getClippedImage(R(384 + 12, 125 + 146, 308, 22)), 0,
                               [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 40); })
                     .isEmpty());
    press(close);
    EXPECT_FALSE(view->isVisible());

    // While an update download runs, the card says so.
    auto download = std::make_shared<HeldDownload>(pi());
    pi()->getThreadPoolManager()->addJob(download, {}, {});
    ASSERT_TRUE(dispatchUntil([&] { return download->started.load(); }, 2000));
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    snapshotOf(*view);
    EXPECT_EQ(card.getShownText(), "Downloading update...");
    download->release = true;
    ASSERT_TRUE(dispatchUntil([&] { return download->finished.load(); }, 2000));
    runMessageLoopFor(20);
    snapshotOf(*view);
    EXPECT_EQ(card.getShownText(), "Updates are not checked");
}

// The version card tells how far the update check got: "up to date" only after
// an answer without a newer version, never while offline or without a server.
TEST_F(ActionableIssueViewTest, TheVersionCardSaysUpToDateOnlyAfterTheCheckWasAnswered)
{
    auto* requests = pi()->getRequestManager();
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(requests->getUpdateCheckState(), QXVUpdateCheckState::noServer)
        << "the instance's own check (no server set) has ended";
    pi()->setGlobalSetting("LAST_KNOWN_VERSION", "2.3.0");
    auto view = makeView();
    const struct
    {
        QXVUpdateCheckState state;
        const char* text;
    } cases[] = {
        {QXVUpdateCheckState::notRun, "Updates are not checked"},
        {QXVUpdateCheckState::running, "Checking for updates..."},
        {QXVUpdateCheckState::noServer, "Updates are not checked"},
        {QXVUpdateCheckState::failed, "Could not check for updates"},
        {QXVUpdateCheckState::upToDate, "You're up to date!"},
        {QXVUpdateCheckState::newerVersion, "Tessaly v2.3.0 is available"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        requests->setUpdateCheckState(c.state);
        post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        ASSERT_TRUE(view->isVisible());
        snapshotOf(*view); // the texts are read as the card is drawn
        EXPECT_EQ(view->getDisplayedPanel().getShownText(), c.text);
    }
}

// What the instance's update check came to, as the version card tells it:
// nothing asked with no server set; "could not check" when the server set
// is not reached, does not answer in time or answers with an error; "up to
// date" or the newer version only after an answer.
TEST_F(ActionableIssueViewTest, TheVersionCardTellsWhatTheUpdateCheckCameTo)
{
    FakeBackend fake;
    const auto closed = "http://127.0.0.1:" + juce::String(FakeBackend::closedPort());
    const auto versionAnswer = [](const char* version) {
        return FakeAnswer::json({{"version", version}, {"changelog", "- A fix"}});
    };
    const struct
    {
        const char* name;
        juce::String server;
        std::optional<FakeAnswer> answer;
        const char* text;
    } cases[] = {
        {"no server set", "", std::nullopt, "Updates are not checked"},
        {"nothing listening at the server", closed, std::nullopt, "Could not check for updates"},
        {"no answer in time", fake.baseUrl(), FakeAnswer::stalled(), "Could not check for updates"},
        {"an error status", fake.baseUrl(), FakeAnswer::withStatus(503), "Could not check for updates"},
        {"answered: the running version", fake.baseUrl(), versionAnswer(versionNumberText),
         "You're up to date!"},
        {"answered: a newer version", fake.baseUrl(), versionAnswer("2.3.0"), "Tessaly v2.3.0 is available"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pi()->setGlobalSetting("BACKEND_URL", c.server);
        if (c.answer.has_value())
            fake.route("GET", "/api/v2/products/tessaly/versions/latest", *c.answer);
        QXVCheckForUpdateJob check(pi());
        check.limits.webStreamDeadlineMs = 300;
        std::thread worker([&] { check.runJob(); });
        worker.join();
        runMessageLoopFor(20);
        clear(); // the newer version's own notice
        auto view = makeView();
        post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        ASSERT_TRUE(view->isVisible());
        snapshotOf(*view); // the texts are read as the card is drawn
        ASSERT_EQ(&view->getDisplayedPanel(), &view->getDefaultPanel());
        EXPECT_EQ(view->getDefaultPanel().getShownText(), c.text);
    }
    EXPECT_EQ(fake.countExchanges("/api/v2/products/tessaly/versions/latest"), 4u)
        << "each check with the fake set as the server asked it once";
}

// Between a card's text and its question lies the 19 x 4 dot grid and nothing
// else (the default card's, with no question, and a notice's, at both
// scales): the band there is the plate with one 2-pixel dot per grid point.
// A repaint of a part of the card (whatever repaints beneath it: a knob the
// host automates) gives the pixels of the whole card's paint.
TEST_F(ActionableIssueViewTest, TheDotGridAloneLiesBetweenACardsTextAndItsQuestion)
{
    for (const bool notice : {false, true})
    {
        SCOPED_TRACE(notice ? "a notice" : "the default card");
        clear();
        if (notice)
            add("Empty pack name")->text = "Enter a name for your pack, and try again.";
        auto view = makeView();
        post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        ASSERT_TRUE(view->isVisible());
        auto& card = view->getDisplayedPanel();
        ASSERT_EQ(&card == &view->getDefaultPanel(), !notice);
        ASSERT_FALSE(card.isUpdateCard());
        snapshotOf(*view);
        EXPECT_EQ(card.getShownQuestion().isEmpty(), !notice);
        const auto at = card.getPosition();
        const auto& layout = card.getTextLayout();
        // The band below the text's lines and above the question's, the card's
        // width less its 12-pixel margins, in the view's coordinates.
        const int top = layout.textBox.getBottom() + 2, bottom = layout.questionBox.getY() - 2;
        ASSERT_GT(bottom - top, 20);
        const auto band = R(12, top, card.getWidth() - 24, bottom - top) + at;
        // The grid: centred on the card, 8 pixels below the text's box.
        const float left = static_cast<float>(card.getWidth()) / 2.0f - 38.0f;
        const float gridTop = static_cast<float>(layout.textBox.getBottom() + 8);

        for (const float scale : {1.0f, 2.0f})
        {
            const auto whole = snapshotOf(*view, scale);
            snapshotOf(*view, scale); // the card's image at this scale
            const auto pixels = (band.toFloat() * scale).getSmallestIntegerContainer();
            // The plate as the card draws it under its texts, and the dots one ellipse each.
            juce::Image reference(juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
            {
                juce::Graphics g(reference);
                g.addTransform(juce::AffineTransform::scale(scale));
                g.setOrigin(at);
                drawGradientPanel(g, card.getLocalBounds(), 8.0f);
                g.setColour(juce::Colour(0xff1c1f24));
                for (int i = 0; i < 19; ++i)
                    for (int j = 0; j < 4; ++j)
                        g.fillEllipse(left + 4.0f * static_cast<float>(i),
                                      gridTop + 4.0f * static_cast<float>(j), 2.0f, 2.0f);
            }
            EXPECT_EQ(
                countDifferingPixels(reference.getClippedImage(pixels), whole.getClippedImage(pixels), 2), 0)
                << scale;
            // The dots are there: the first and the last dot's centres are dark against the plate.
            for (const auto centre : {juce::Point<float>(left + 1.0f, gridTop + 1.0f),
                                      juce::Point<float>(left + 73.0f, gridTop + 13.0f)})
            {
                const auto dot = ((centre + at.toFloat()) * scale).toInt();
                EXPECT_TRUE(colourIs(pixelAt(whole, dot.x, dot.y), 0xff1c1f24, 40)) << scale;
            }

            // A repaint of the card's title and one of the band: the card is
            // drawn again within it, with the same pixels as the whole.
            for (const auto& area : {R(at.x + 20, at.y + 140, 120, 30), band})
            {
                card.repaint(area - at);
                const int paints = card.getPaintCount();
                juce::Image part(juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
                {
                    juce::Graphics g(part);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    g.reduceClipRegion(area);
                    view->paintEntireComponent(g, false);
                }
                EXPECT_EQ(card.getPaintCount(), paints + 1) << scale << " " << area.toString();
                const auto drawn = (area.toFloat() * scale).getSmallestIntegerContainer();
                // (a clipped paint blends the plate's gradient with rounding of
                // its own: a step or two per channel)
                EXPECT_EQ(countDifferingPixels(part.getClippedImage(drawn), whole.getClippedImage(drawn), 2),
                          0)
                    << scale << " " << area.toString();
            }
        }
    }
}

// The card is kept as an image: a paint beneath it (the view repaints there,
// the card does not) blits the card without drawing it, with the pixels of a
// paint that draws it; a text that changes (the download state) draws it again.
TEST_F(ActionableIssueViewTest, APaintBeneathTheCardBlitsItsImageWithTheDrawnPixels)
{
    auto view = makeView();
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    ASSERT_TRUE(view->isVisible());
    auto& card = view->getDisplayedPanel();
    const auto at = card.getPosition();
    const auto drawnWithoutImage = [&](float scale)
    {
        QXVComponent::setCachedImageEnabled(card, false);
        auto image = snapshotOf(*view, scale);
        QXVComponent::setCachedImageEnabled(card, true);
        return image;
    };
    // The pixels that differ by more than the rounding of a blend through an
    // image (a step or three per channel, in the antialiased edges of the icon).
    const auto matches = [](const juce::Image& a, const juce::Image& b, juce::Rectangle<int> pixels)
    {
        int differing = 0;
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                differing += coloursMatch(pixelAt(a, x, y), pixelAt(b, x, y), 3) ? 0 : 1;
        return differing;
    };
    for (const float scale : {1.0f, 2.0f})
    {
        const auto reference = drawnWithoutImage(scale);
        snapshotOf(*view, scale);
        snapshotOf(*view, scale); // the image is built at this scale
        // Beneath the title, the band below the text, the whole card with its shadow, and an edge.
        for (const auto& area : {R(at.x + 20, at.y + 140, 120, 30), R(at.x + 120, at.y + 226, 90, 18),
                                 card.getBounds().expanded(50), R(at.x - 30, at.y + 100, 60, 60)})
        {
            const int paints = card.getPaintCount();
            juce::Image part(juce::Image::ARGB, reference.getWidth(), reference.getHeight(), true);
            {
                juce::Graphics g(part);
                g.addTransform(juce::AffineTransform::scale(scale));
                g.reduceClipRegion(area);
                view->paintEntireComponent(g, false);
            }
            EXPECT_EQ(card.getPaintCount(), paints) << scale << " " << area.toString();
            const auto pixels =
                (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection(reference.getBounds());
            EXPECT_EQ(matches(part, reference, pixels), 0) << scale << " " << area.toString();
        }
    }

    // The default card's text follows a download that starts while it is shown.
    ASSERT_EQ(&card, &view->getDefaultPanel());
    auto download = std::make_shared<HeldDownload>(pi());
    pi()->getThreadPoolManager()->addJob(download, {}, {});
    ASSERT_TRUE(dispatchUntil([&] { return download->started.load(); }, 2000));
    const auto whole = snapshotOf(*view);
    EXPECT_EQ(card.getShownText(), "Downloading update...");
    const auto reference = drawnWithoutImage(1.0f);
    EXPECT_EQ(matches(whole, reference, card.getBounds()), 0);
    download->release = true;
    ASSERT_TRUE(dispatchUntil([&] { return download->finished.load(); }, 2000));
    runMessageLoopFor(20);
}

TEST_F(ActionableIssueViewTest, TheNavigatorCountsTheQueueAndSteppingWrapsAround)
{
    auto first = add("First");
    auto view = makeView();
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    snapshotOf(*view);
    EXPECT_EQ(view->getShownTitle(), "First");
    EXPECT_TRUE(view->getDisplayedPanel().getNavigator().shownText.isEmpty()) << "one issue: no navigator";
    EXPECT_FALSE(view->getDisplayedPanel().getNavigator().nextButton.isVisible());

    auto second = add("Second");
    auto third = add("Third");
    queue().selectIssue(second);
    snapshotOf(*view);
    ASSERT_EQ(view->getShownTitle(), "Second");
    auto& navigator = view->getDisplayedPanel().getNavigator();
    EXPECT_EQ(navigator.shownText, juce::String(queue().getPresentIssueNumber()) + "/3");
    EXPECT_EQ(navigator.getBounds(), R(8, 4, 39, 16));
    EXPECT_EQ(navigator.previousButton.getBounds(), R(0, 3, 7, 11));
    EXPECT_EQ(navigator.nextButton.getBounds(), R(31, 3, 7, 11));
    EXPECT_EQ(view->getPanels().size(), 3u);
    for (const auto& panel : view->getPanels())
        EXPECT_EQ(panel->isVisible(), panel->getIssue() == second);

    // Previous twice from the displayed one wraps around the queue's ends.
    const auto order = queue().getIssues();
    const auto at = [&](int index) { return order[static_cast<size_t>((index + 6) % 3)]; };
    int shownIndex = 0;
    while (order[static_cast<size_t>(shownIndex)] != second)
        ++shownIndex;
    press(navigator.previousButton);
    press(view->getDisplayedPanel().getNavigator().previousButton);
    EXPECT_EQ(view->getDisplayedPanel().getIssue(), at(shownIndex - 2));
    press(view->getDisplayedPanel().getNavigator().nextButton);
    EXPECT_EQ(view->getDisplayedPanel().getIssue(), at(shownIndex - 1));
    press(view->getDisplayedPanel().getNavigator().nextButton);
    press(view->getDisplayedPanel().getNavigator().nextButton);
    EXPECT_EQ(view->getDisplayedPanel().getIssue(), at(shownIndex + 1));
}

TEST_F(ActionableIssueViewTest, CardsLayTheirAnswersAndHideTheCrossWhenTheyBlock)
{
    struct Case
    {
        int answers;
        bool urgent;
        std::vector<R> buttons;
    };
    const Case cases[] = {{1, false, {R(1, 300, 330, 39)}},
                          {2, false, {R(1, 300, 164, 39), R(167, 300, 164, 39)}},
                          {3, true, {R(1, 300, 108, 39), R(111, 300, 108, 39), R(221, 300, 108, 39)}},
                          {0, false, {}}};
    for (const auto& c : cases)
    {
        testing::ScopedTrace trace(__FILE__, __LINE__, "answers " + std::to_string(c.answers));
        clear();
        auto issue = add("Issue", c.answers, c.urgent);
        add("Other");
        queue().selectIssue(issue);
        auto view = makeView();
        post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        snapshotOf(*view);
        auto& card = view->getDisplayedPanel();
        ASSERT_EQ(card.getIssue(), issue);
        ASSERT_EQ(card.getActionButtons().size(), c.buttons.size());
        for (size_t i = 0; i < c.buttons.size(); ++i)
        {
            EXPECT_EQ(card.getActionButtons()[i]->getBounds(), c.buttons[i]);
            EXPECT_EQ(card.getActionButtons()[i]->styleNumber, 15);
        }
        EXPECT_EQ(card.getCloseButton().isVisible(), !c.urgent);
        EXPECT_EQ(card.getNavigator().isVisible(), !c.urgent);
        EXPECT_EQ(card.getCloseButton().getBounds(), R(302, 10, 20, 20));
        EXPECT_EQ(card.getCloseButton().styleNumber, 4);
    }
}

TEST_F(ActionableIssueViewTest, AnAnswerThatSettlesShowsTheNextCardOrHidesTheView)
{
    auto first = add("First");
    auto second = add("Second");
    queue().selectIssue(first);
    auto view = makeView();
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    ASSERT_EQ(view->getShownTitle(), "First");

    // An answer that does not settle leaves the card.
    first->settles = false;
    press(*view->getDisplayedPanel().getActionButtons()[0]);
    EXPECT_EQ(first->presses, 1);
    EXPECT_TRUE(queue().containsIssue(first));
    EXPECT_EQ(view->getShownTitle(), "First");

    // The card survives the sync its own action causes.
    first->settles = true;
    QXVActionableIssueView::Panel* firstCard = &view->getDisplayedPanel();
    bool cardAliveDuringSync = false;
    first->onAnswer = [&](int)
    {
        queue().addIssue(std::make_shared<TestIssue>(pi(), "Added by the answer"), false, false);
        for (const auto& panel : view->getPanels())
            cardAliveDuringSync = cardAliveDuringSync || panel.get() == firstCard;
    };
    press(*view->getDisplayedPanel().getActionButtons()[0]);
    EXPECT_TRUE(cardAliveDuringSync);
    EXPECT_FALSE(queue().containsIssue(first));
    EXPECT_TRUE(view->isVisible());
    EXPECT_NE(view->getShownTitle(), "First");
    runMessageLoopFor(20);
    for (const auto& panel : view->getPanels())
        EXPECT_NE(panel->getIssue(), first) << "a later sync removes the settled card";

    // The last answers empty the queue: the view hides.
    while (queue().getNumIssues() > 0)
        press(*view->getDisplayedPanel().getActionButtons()[0]);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ActionableIssueViewTest, UpdateCardsCarryTheChangelogAtTheViewsHeight)
{
    const auto notes = getChangelogFile("9.1.0");
    ASSERT_TRUE(notes.getParentDirectory().createDirectory());
    ASSERT_TRUE(notes.replaceWithText("9.1.0\n- faster\n- smaller"));
    struct Case
    {
        int viewHeight;
        R card;
        R changelog;
    };
    const Case cases[] = {{432, R(340, 107, 420, 376), R(8, 164, 404, 165)},
                          {720, R(340, 75, 420, 440), R(8, 170, 404, 214)}};
    for (const auto& c : cases)
    {
        for (const auto& issue : queue().getIssues())
            queue().removeIssue(issue);
        auto update = std::make_shared<QXVIssues::DownloadNewVersion>(pi(), "9.1.0", false);
        queue().addIssue(update, false, false);
        auto view = makeView(c.viewHeight);
        post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        auto& card = view->getDisplayedPanel();
        ASSERT_EQ(card.getIssue(), update);
        EXPECT_TRUE(card.isUpdateCard());
        EXPECT_EQ(card.getBounds(), c.card) << c.viewHeight;
        ASSERT_NE(card.getChangelog(), nullptr);
        EXPECT_EQ(card.getChangelog()->getBounds(), c.changelog) << c.viewHeight;
        snapshotOf(*view);
        EXPECT_TRUE(card.getChangelog()->isBuilt());
        EXPECT_EQ(card.getChangelog()->getVersion(), "9.1.0");
        EXPECT_EQ(card.getShownTitle(), update->getTitle());
        // Its buttons are "Ignore" and "Download" across the foot.
        ASSERT_EQ(card.getActionButtons().size(), 2u);
        EXPECT_EQ(card.getActionButtons()[0]->getButtonText(), "Ignore");
        EXPECT_EQ(card.getActionButtons()[1]->getBounds().getBottom(), c.card.getHeight() - 1);
    }
}

TEST_F(ActionableIssueViewTest, LongTextsFallBackToSmallerFaces)
{
    EXPECT_EQ(QXVActionableIssueView::Panel::chooseFittingFont("Short", 308).getHeight(),
              QXVFonts::inter12().getHeight());
    const juce::String medium = "A question long enough to need the ten point face here";
    ASSERT_GT(QXVFonts::inter12().getStringWidthFloat(medium), 308.0f);
    ASSERT_LE(QXVFonts::inter10().getStringWidthFloat(medium), 308.0f);
    EXPECT_EQ(QXVActionableIssueView::Panel::chooseFittingFont(medium, 308).getHeight(),
              QXVFonts::inter10().getHeight());
    const auto longest = juce::String::repeatedString("much longer question ", 8);
    EXPECT_EQ(QXVActionableIssueView::Panel::chooseFittingFont(longest, 308).getHeight(),
              QXVFonts::inter8().getHeight());

    auto issue = add("Long");
    issue->question = longest;
    issue->text = juce::String::repeatedString("A long explanation of what went wrong. ", 30);
    auto view = makeView();
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    const auto image = snapshotOf(*view);
    auto& card = view->getDisplayedPanel();
    EXPECT_FLOAT_EQ(card.getQuestionFontHeight(), QXVFonts::inter8().getHeight());
    EXPECT_FLOAT_EQ(card.getTextFontHeight(), QXVFonts::inter8().getHeight());
    // Beyond even the largest card: the card takes that size, its text the
    // lines the card holds, the last one ending in an ellipsis, the question
    // whole; the text stays inside its box, above the dot grid.
    const auto expectInsideItsBox = [&](QXVActionableIssueView::Panel& shown, const juce::Image& picture)
    {
        const auto& layout = shown.getTextLayout();
        const auto origin = shown.getPosition();
        const auto box = layout.textBox + origin;
        const auto ink = [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 60); };
        EXPECT_TRUE(
            paintedBounds(picture.getClippedImage(R(box.getX(), box.getY() - 4, box.getWidth(), 4)), 0, ink)
                .isEmpty());
        EXPECT_TRUE(
            paintedBounds(picture.getClippedImage(R(box.getX(), box.getBottom() + 1, box.getWidth(),
                                                    origin.y + layout.gridTop + 14 - box.getBottom())),
                          0, ink)
                .isEmpty());
        EXPECT_FALSE(paintedBounds(picture.getClippedImage(box), 0, ink).isEmpty());
        EXPECT_EQ(shown.getActionButtons()[0]->getBounds().getBottom(), shown.getHeight() - 1);
        EXPECT_EQ(shown.getBounds().getCentre(), juce::Point<int>(550, 295));
    };
    {
        const auto& layout = card.getTextLayout();
        EXPECT_EQ(card.getBounds().getWidth(), QXVActionableIssueView::updateCardWidth);
        // As tall as whole lines allow.
        EXPECT_LE(card.getHeight(), QXVActionableIssueView::tallUpdateCardHeight);
        EXPECT_GT(card.getHeight(), QXVActionableIssueView::tallUpdateCardHeight -
                                        static_cast<int>(std::ceil(layout.textFont.getHeight())));
        EXPECT_TRUE(layout.cut);
        EXPECT_TRUE(layout.textLines[layout.textLines.size() - 1].endsWith(QXVWrappedText::ellipsis()));
        EXPECT_EQ(layout.questionLines.joinIntoString(" "), longest.trim());
        expectInsideItsBox(card, image);
    }

    // Too long for the plain card, short enough for a grown one: whole, in more than four lines.
    issue->text = juce::String::repeatedString("A long explanation of what went wrong. ", 18);
    clear();
    queue().addIssue(issue, false, false);
    auto grownView = makeView();
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    const auto grownImage = snapshotOf(*grownView);
    auto& grown = grownView->getDisplayedPanel();
    ASSERT_EQ(grown.getIssue(), issue);
    const auto& layout = grown.getTextLayout();
    EXPECT_FALSE(layout.cut);
    EXPECT_FALSE(layout.elided);
    EXPECT_GT(layout.textLines.size(), 4);
    EXPECT_GT(grown.getHeight(), QXVActionableIssueView::cardHeight);
    EXPECT_LE(grown.getHeight(), QXVActionableIssueView::tallUpdateCardHeight);
    expectInsideItsBox(grown, grownImage);
}

TEST_F(ActionableIssueViewTest, TheViewFollowsItsMessagesAndOpensAtOnceForAnUrgentIssue)
{
    {
        auto view = makeView();
        EXPECT_FALSE(view->isVisible());
    }
    auto urgent = add("Urgent", 1, true);
    ASSERT_TRUE(queue().hasIssueToShowOnOpen());
    auto view = makeView();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->getShownTitle(), "Urgent");
    post(QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP);
    EXPECT_FALSE(view->isVisible());
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    EXPECT_TRUE(view->isVisible());
    post(QXVMessageNames::HIDE_ALL_FLOATING_PANELS);
    EXPECT_FALSE(view->isVisible());
    post(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
    EXPECT_FALSE(view->isVisible()) << "a change of the queue leaves the visibility";
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    queue().removeIssue(urgent);
    EXPECT_FALSE(view->isVisible()) << "an empty queue hides the view";
}

TEST_F(ActionableIssueViewTest, ClosingTheEditorWithEachPanelOpenLeavesNothingBehind)
{
    for (int open = 0; open < 3; ++open)
    {
        auto issue = add("Overwrite?", 2, true);
        auto& editor = instance.openEditor();
        auto* main = editor.getMainView();
        ASSERT_NE(main, nullptr);
        if (open == 0)
            post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        else if (open == 1)
            post(QXVMessageNames::OPEN_ACCOUNT_VIEW);
        else
            post(QXVMessageNames::BEGIN_ONBOARDING);
        runMessageLoopFor(20);
        snapshotOf(*main);
        // A card whose answer is pressed just before the editor goes.
        auto& card = main->getActionableIssueView().getDisplayedPanel();
        if (!card.getActionButtons().empty())
            card.getActionButtons()[0]->triggerClick();
        instance.closeEditor();
        runMessageLoopFor(20);
        EXPECT_EQ(issue->presses, 0) << "the click's message found no button";
        clear();
    }
}

TEST_F(ActionableIssueViewOnScreen, TheDisplayedCardTakesTheKeyboardFocus)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    add("First");
    auto view = makeView();
    // Inside a window, as in the editor.
    juce::Component window;
    window.setBounds(0, 0, 1100, 720);
    window.addChildComponent(*view);
    window.setVisible(true);
    window.addToDesktop(0);
    window.toFront(true);
    runMessageLoopFor(100);
    post(QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP);
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    EXPECT_TRUE(dispatchUntil([&] { return view->getDisplayedPanel().hasKeyboardFocus(false); }, 2000));
    add("Second");
    queue().stepIssue(false);
    EXPECT_EQ(view->getShownTitle(), "Second");
    EXPECT_TRUE(dispatchUntil([&] { return view->getDisplayedPanel().hasKeyboardFocus(false); }, 2000))
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                ? typeid(*juce::Component::getCurrentlyFocusedComponent()).name()
                : "none")
        << " " << view->getDisplayedPanel().isShowing() << view->getDisplayedPanel().getBounds().toString();
    window.removeChildComponent(view.get());
    window.removeFromDesktop();
}

// The missing-factory-folder notice says what happened and what each answer
// does, in faces that fit its card, and stays one notice however often it is raised.
TEST_F(ActionableIssueViewTest, TheMissingFactoryFolderCardExplainsItselfAndItsAnswers)
{
    auto issue = std::make_shared<QXVIssues::FactoryFolderNotFound>(pi());
    EXPECT_TRUE(issue->getDescription().contains("\"Factory\""));
    EXPECT_TRUE(issue->getDescription().contains("missing"));
    EXPECT_TRUE(issue->getDescription().contains("Recreate"));
    EXPECT_TRUE(issue->getDescription().contains("Locate"));
    queue().addIssue(issue, false, false);
    queue().addIssue(std::make_shared<QXVIssues::FactoryFolderNotFound>(pi()), false, false);
    EXPECT_EQ(queue().getIssues().size(), 1u);

    auto view = makeView();
    post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    for (float scale : {1.0f, 2.0f})
    {
        const auto image = snapshotOf(*view, scale);
        if (const char* folder = std::getenv("TESSALY_TEST_PNG_DIR"))
        {
            juce::FileOutputStream out(
                juce::File(folder).getChildFile("factory-folder-card@" + juce::String(scale) + ".png"));
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }
    // The text stays inside its 48-px box and the question on its line, both whole.
    const auto image = snapshotOf(*view);
    auto& card = view->getDisplayedPanel();
    const auto origin = card.getPosition();
    const auto ink = [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 60); };
    EXPECT_TRUE(
        paintedBounds(image.getClippedImage(R(origin.x + 24, origin.y + 168, 284, 4)), 0, ink).isEmpty());
    EXPECT_TRUE(
        paintedBounds(image.getClippedImage(R(origin.x + 24, origin.y + 221, 284, 6)), 0, ink).isEmpty());
    EXPECT_GT(card.getQuestionFontHeight(), QXVFonts::inter8().getHeight())
        << "the question needs no smaller face";
}
