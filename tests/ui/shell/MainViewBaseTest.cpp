/*
 * Tests the credits parser and formatter, the account view and the main view base that stacks
 * floating panels above its other children. Credits text is parsed into sections, turned into
 * styled text and measured against the scrolling area, and the same list is passed through the
 * main view to the account view. Most view tests build a processor in scratch folders, construct a
 * view on its interface, post bus messages and read the resulting state straight away; only button
 * clicks need the message loop. The last test repeats the main checks on the product's own editor
 * instead of the small test views.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVVersion.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "support/CreditsFixtures.h"
#include "ui/instrument/QXVCredits.h"
#include "ui/instrument/QXVOnboardingViewBase.h"
#include "ui/shell/QXVMainViewBase.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// Three sections: the first in the order given, the others to be sorted.
const char* const fixtureText = "Internal team\n"
                                "Zed\n"
                                "Amy\n"
                                "Name 10\n"
                                "\n"
                                "Sound designers\n"
                                "Name 10\n"
                                "abc\n"
                                "Name 2\n"
                                "ABC\n"
                                "\n"
                                "Special thanks\n"
                                "item 10\n"
                                "Item 9\n";

QXVCredits::CreditsList fixtureList()
{
    return QXVCredits::parseCreditsText(fixtureText);
}

// Joining with a bar lets one string comparison check names, count and order together; Zed, Amy
// and Name 10 become "Zed|Amy|Name 10".
juce::String namesOf(const QXVCredits::Section& section)
{
    return section.names.joinIntoString("|");
}

// A plug-in instance in the test's own folders, its processor the views' interface.
struct ViewInstance
{
    // Declared before the processor, so the folders exist when it is constructed and are released
    // only after it has been destroyed.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVProcessorInterface* interface() { return &processor; }
    QXVActionableIssueManagerInterface& issues() { return *processor.getActionableIssueManager(); }
    // Only the first of the four message values can be set; the other three go out void. Delivery
    // is immediate, so callers check the effect on the next line without running the message loop.
    void post(const char* name, juce::var value1 = {})
    {
        processor.getMessageManager()->postMessage(name, value1, {}, {}, {});
    }
};

// A main view as a product builds one: the base, three children of its own,
// then the panels raised again.
struct TestMainView : QXVMainViewBase
{
    // The base constructor runs before the three children exist, so adding them here puts them
    // above the panels.
    TestMainView(QXVProcessorInterface* processorInterface, const QXVCredits::CreditsList& credits)
        : QXVMainViewBase(processorInterface, QXVBinaryData::Tessaly_Logo_No_Icon_svg,
                          QXVBinaryData::Tessaly_Logo_No_Icon_svgSize, credits)
    {
        for (auto& child : own)
            addAndMakeVisible(child);
        // Without this call the three children would cover the panels. With it they take places 0
        // to 2 and the panels 3 and 4, which the stacking test relies on.
        bringFloatingPanelsToFront();
        setBounds(0, 0, 1100, 720);
    }
    using QXVMainViewBase::bringFloatingPanelsToFront;
    // Destroyed before the base, as derived members are; each juce::Component takes itself out of
    // its parent on destruction, so the base is left with no dangling child.
    juce::Component own[3];
};

// An onboarding view that writes down when the walkthrough starts.
struct TestOnboardingView : QXVOnboardingViewBase
{
    // The journal is kept by reference and has to outlive this view.
    TestOnboardingView(QXVProcessorInterface* processorInterface, Journal& j)
        : QXVOnboardingViewBase(processorInterface), journal(j)
    {
    }
    // Replaces the real walkthrough with one journal entry, so step 3 reads "start 3" and can be
    // ordered against other entries in the same journal.
    void startWalkthrough(int startStep) override { journal.add("start " + juce::String(startStep)); }
    void addSteps() override {}
    std::string getExitStepName() override { return {}; }
    Journal& journal;
};

// The children in z-order, lowest first, without the drop-shadow companions
// that sit right behind every editor component.
std::vector<juce::Component*> contentChildren(const juce::Component& parent)
{
    std::vector<juce::Component*> children;
    // Shadow companions are recognised by their type, so an index counted here differs from
    // getIndexOfChildComponent, which counts them too.
    for (auto* child : parent.getChildren())
        if (dynamic_cast<QXVComponentShadow*>(child) == nullptr)
            children.push_back(child);
    return children;
}

int numContentChildren(const juce::Component& parent)
{
    return static_cast<int>(contentChildren(parent).size());
}

// The place among those children; -1 when it is not one of them.
int indexOf(const juce::Component& parent, const juce::Component& child)
{
    const auto children = contentChildren(parent);
    const auto found = std::find(children.begin(), children.end(), &child);
    // The iterator distance is the place from the back: 0 is the lowest child, and the child count
    // minus 1 is the topmost.
    return found == children.end() ? -1 : static_cast<int>(found - children.begin());
}
} // namespace

TEST(Credits, ParsingKeepsTheFirstSectionAndSortsTheOthersNaturally)
{
    const auto list = fixtureList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].heading, "Internal team");
    EXPECT_EQ(namesOf(list[0]), "Zed|Amy|Name 10") << "the first section keeps its order";
    EXPECT_EQ(list[1].heading, "Sound designers");
    // 2 before 10; "abc" and "ABC" compare equal and keep the order they came in.
    EXPECT_EQ(namesOf(list[1]), "abc|ABC|Name 2|Name 10");
    EXPECT_EQ(namesOf(list[2]), "Item 9|item 10");
    // The tie behind the order above: ignoring case, the two names compare as 0, so only a stable
    // sort keeps "abc" before "ABC".
    EXPECT_EQ(juce::String("abc").compareNatural("ABC", false), 0);

    // In the first case "  Team:  " is trimmed and then loses its colon, giving the heading
    // "Team"; the colon in the expected text is put back by the loop below. The run of blank lines
    // before "More" adds no empty section. In the second case both "Alone" and "Last heading"
    // vanish because no name follows them.
    const struct
    {
        const char* name;
        const char* text;
        const char* expected; // heading: names; sections parted by " / "
    } cases[] = {
        {"blank lines, CRLF, blanks around and a heading's colon",
         "\r\n\r\n  Team:  \r\nB\r\n\r\n\r\n\r\nMore\r\nb2\r\nb10\r\n\r\n", "Team: B / More: b2|b10"},
        {"a heading without names is no section", "Alone\n\nTeam\nA\n\nLast heading\n", "Team: A"},
        {"one section", "Team\nB\nA", "Team: B|A"},
        {"nothing", "", ""},
        {"only blank lines", "\n \n\t\n", ""},
    };
    // Flattens the parsed sections into one string per case, so a missing, extra or misplaced
    // section shows up as a plain text difference. An empty list flattens to an empty string.
    for (const auto& c : cases)
    {
        juce::StringArray sections;
        for (const auto& section : QXVCredits::parseCreditsText(c.text))
            sections.add(section.heading + ": " + namesOf(section));
        EXPECT_EQ(sections.joinIntoString(" / "), c.expected) << c.name;
    }
}

TEST(Credits, TheTextHasHeadingsWithColonsAndNamesJoinedInTheirStyles)
{
    const auto text = QXVCredits::makeCreditsText(fixtureList());
    EXPECT_EQ(text.getText(),
              "Internal team:\nZed, Amy, Name 10\n\nSound designers:\nabc, ABC, Name 2, Name 10\n\n"
              "Special thanks:\nItem 9, item 10");
    EXPECT_EQ(text.getLineSpacing(), 2.0f);
    EXPECT_EQ(text.getJustification(), juce::Justification(juce::Justification::topLeft));
    EXPECT_EQ(text.getWordWrap(), juce::AttributedString::byWord);

    // Every character is styled: line breaks and headings as headings, names as names.
    int covered = 0;
    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& attribute = text.getAttribute(i);
        // The attribute's end is exclusive, as is the end of substring, so the range can be passed
        // on unchanged.
        const auto part = text.getText().substring(attribute.range.getStart(), attribute.range.getEnd());
        covered += attribute.range.getLength();
        // A run counts as heading style if it holds a colon or nothing but whitespace, which
        // covers the line breaks. This works only because no name in the fixture contains a colon.
        const bool heading = part.containsChar(':') || part.trim().isEmpty();
        SCOPED_TRACE(part);
        EXPECT_EQ(attribute.font.getHeightInPoints(), heading ? 12.0f : 10.0f);
        EXPECT_NEAR(attribute.font.getExtraKerningFactor(), heading ? 0.0167f : 0.02f, 1e-6f);
        EXPECT_EQ(attribute.font.getTypefaceName(), "Inter");
        EXPECT_EQ(attribute.font.getTypefaceStyle(), "SemiBold");
        EXPECT_EQ(attribute.colour.getARGB(), heading ? 0xffe4e4ebu : 0xffa6aec0u);
    }
    // The run lengths have to add up to the length of the text; a stretch left without a style
    // would make the sum too small.
    EXPECT_EQ(covered, text.getText().length());

    // One section: no empty line in front.
    const auto one = QXVCredits::makeCreditsText(QXVCredits::parseCreditsText("Team\nB\nA"));
    EXPECT_EQ(one.getText(), "Team:\nB, A");
    EXPECT_TRUE(QXVCredits::makeCreditsText({}).getText().isEmpty());
}

TEST(Credits, TheProductsListIsEmbeddedAndWellFormed)
{
    QXVCredits::CreditsList list;
    QXVCredits::buildCreditsList(list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].heading, "Internal team");
    for (const auto& section : list)
    {
        EXPECT_TRUE(section.heading.isNotEmpty());
        EXPECT_FALSE(section.heading.endsWithChar(':'));
        EXPECT_FALSE(section.names.isEmpty()) << section.heading;
        for (const auto& name : section.names)
            EXPECT_EQ(name, name.trim()) << section.heading;
    }
    // The builder appends.
    QXVCredits::buildCreditsList(list);
    EXPECT_EQ(list.size() % 2, 0u);
}

TEST(AccountView, TheCreditsScrollInTheirAreaAtTheTextsHeight)
{
    ViewInstance instance;
    // Runs the same geometry checks with a short list and a long one: the card and the scrolling
    // area keep their size, and only the height of the text inside changes.
    for (const auto& credits : {fixtureList(), tessaly::test::sixtyCreditNames()})
    {
        QXVAccountView view(instance.interface(), QXVViewSizeDefines::Large, credits,
                            QXVBinaryData::Tessaly_Logo_No_Icon_svg,
                            QXVBinaryData::Tessaly_Logo_No_Icon_svgSize);
        view.setBounds(0, 0, 1100, 720);
        EXPECT_EQ(view.getCredits(), credits);
        const auto card = view.getPanelBounds();
        // The card is centred in the 1100 by 720 view: (1100 - 340) / 2 = 380 and (720 - 378) / 2
        // = 171.
        EXPECT_EQ(card, juce::Rectangle<int>(380, 171, 340, 378));
        EXPECT_EQ(view.getAccountInfoBounds(), juce::Rectangle<int>(406, 274, 288, 14));
        // Ten pixels in from the card's top right corner: 686 + 24 + 10 = 720, the card's right
        // edge, and 171 + 10 = 181.
        EXPECT_EQ(view.getCloseButton().getBounds(), juce::Rectangle<int>(686, 181, 24, 24));

        auto* viewport = view.getCreditsViewport();
        ASSERT_NE(viewport, nullptr);
        // The area is 302 wide and the text 288, which leaves 14 pixels at the right for the 4
        // pixel scroll bar, so the bar doesn't cover the names.
        EXPECT_EQ(viewport->getBounds(), juce::Rectangle<int>(406, 411, 302, 68));
        EXPECT_EQ(viewport->getScrollBarThickness(), 4);
        EXPECT_EQ(viewport->getVerticalScrollBar().findColour(juce::ScrollBar::backgroundColourId).getARGB(),
                  0xffe4e4ebu);
        EXPECT_EQ(viewport->getVerticalScrollBar().findColour(juce::ScrollBar::thumbColourId).getARGB(),
                  0xff6f788au);

        auto* component = view.getCreditsComponent();
        ASSERT_NE(component, nullptr);
        juce::TextLayout measured;
        // Measured at the component's own width, since the width decides where names wrap and so
        // how tall the text gets.
        measured.createLayout(QXVCredits::makeCreditsText(credits), 288.0f);
        EXPECT_EQ(component->getWidth(), 288) << "as wide as the account information";
        // Rounded up, because rounding down would cut off a fraction of the last line.
        EXPECT_EQ(component->getHeight(), static_cast<int>(std::ceil(measured.getHeight())));
        EXPECT_EQ(viewport->canScrollVertically(), component->getHeight() > 68);
    }
    // The long list is taller than its area.
    QXVAccountView view(instance.interface(), QXVViewSizeDefines::Large, tessaly::test::sixtyCreditNames(),
                        nullptr, 0);
    view.setBounds(0, 0, 1100, 720);
    EXPECT_TRUE(view.getCreditsViewport()->canScrollVertically());
    // A SafePointer turns null when its component is deleted, so it can show that taking the
    // component out of the viewport also destroyed it. A raw pointer could not tell.
    juce::Component::SafePointer<juce::Component> credits(view.getCreditsComponent());
    view.getCreditsViewport()->setViewedComponent(nullptr);
    EXPECT_EQ(credits.getComponent(), nullptr) << "deleted with the viewport's ownership";
}

TEST(AccountView, TheCardFollowsTheWindowSizeAndTheCredits)
{
    ViewInstance instance;
    // Sizes 2 and 1 share a card, and size 0 is 76 pixels shorter (378 - 302). Leaving out the
    // credits takes off 106 pixels at either size: 378 - 272 and 302 - 196. Sizes outside 0 to 2
    // give an empty card at the view's centre, 550, 360. The card stays centred, so a height of
    // 302 puts its top at (720 - 302) / 2 = 209.
    const struct
    {
        int windowSize;
        bool withCredits;
        juce::Rectangle<int> card;
    } cases[] = {
        {2, true, {380, 171, 340, 378}},  {1, true, {380, 171, 340, 378}},  {0, true, {380, 209, 340, 302}},
        {2, false, {380, 224, 340, 272}}, {0, false, {380, 262, 340, 196}}, {7, true, {550, 360, 0, 0}},
        {-1, false, {550, 360, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.windowSize) + (c.withCredits ? " with credits" : " without credits"));
        QXVAccountView view(instance.interface(), c.windowSize,
                            c.withCredits ? fixtureList() : QXVCredits::CreditsList{}, nullptr, 0);
        view.setBounds(0, 0, 1100, 720);
        EXPECT_EQ(view.getPanelBounds(), c.card);
        // Without credits no viewport is created at all, so callers must expect null from this
        // getter.
        EXPECT_EQ(view.getCreditsViewport() != nullptr, c.withCredits);
        // The outline is the card's rounded rectangle and the shadow is style 21.
        EXPECT_EQ(view.getOutline().getBounds(), c.card.toFloat());
        EXPECT_EQ(view.getShadowRenderer().getStyle(), 21);
        EXPECT_EQ(view.getPanelCornerSize(), 8.0f);
        (void)snapshotOf(view); // an empty card paints the backdrop only
    }
}

TEST(AccountView, PaintsTheCardWithTheWordMarkAndClosesByItsButtonOrTheBus)
{
    ViewInstance instance;
    QXVAccountView view(instance.interface(), QXVViewSizeDefines::Large, fixtureList(),
                        QXVBinaryData::Tessaly_Logo_No_Icon_svg, QXVBinaryData::Tessaly_Logo_No_Icon_svgSize);
    view.setBounds(0, 0, 1100, 720);
    view.setVisible(true);
    // Making the view visible directly does not fill in the version; the open message just below
    // does.
    EXPECT_TRUE(view.getVersionValue().isEmpty()) << "read when the view is opened";
    instance.post(QXVMessageNames::OPEN_ACCOUNT_VIEW);
    EXPECT_TRUE(view.getVersionValue().startsWith(getVersionText() + " ("));

    // Painted at single and double scale. The helper takes positions in view coordinates and
    // multiplies them, so the same points serve both images.
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto image = snapshotOf(view, scale);
        const auto at = [&](int x, int y)
        { return pixelAt(image, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        EXPECT_TRUE(colourIs(at(10, 10), QXVFloatingPanelBase::backdropColour)) << "the half-dark backdrop";
        // The card's fill at a quarter of its height, away from text and lines.
        const double t = (171 + 94 + 0.5 - 171) / 378.0;
        // Row 265 lies 94 rows into the card; with half a pixel for the row's centre, 94.5 / 378 =
        // 0.25. The expected colour is therefore a quarter of the way from the first to the
        // second, for example red from 78 to about 72.
        const auto fill =
            juce::Colour(0xff4e5765).interpolatedWith(juce::Colour(0xff353d47), static_cast<float>(t));
        // Ten pixels inside the left edge, clear of the 8 pixel corner. The tolerance of 3 absorbs
        // rounding in the gradient and the slightly different row centre at double scale.
        EXPECT_TRUE(colourIs(at(390, 265), fill.getARGB(), 3));
        // The word mark's first bar (its T), recoloured to the heading grey.
        EXPECT_TRUE(colourIs(at(380 + 170 - 65 + 8, 171 + 25), 0xffe4e4eb));
        // Below the card the shadow darkens the backdrop (alpha 0x80 alone).
        const auto below = juce::Colour(at(550, 171 + 378 + 6));
        // Sampled 6 pixels under the card. The backdrop alone has alpha 128, so a value above 136
        // needs the shadow painted over it.
        EXPECT_GT(below.getAlpha(), 0x88);
    }

    view.getCloseButton().triggerClick();
    // triggerClick only queues the click, so the message loop has to run before the view can hide;
    // a bus message, as below, acts at once.
    tessaly::test::dispatchUntil([&] { return !view.isVisible(); }, 1000);
    EXPECT_FALSE(view.isVisible());
    view.setVisible(true);
    instance.post(QXVMessageNames::HIDE_ALL_FLOATING_PANELS);
    EXPECT_FALSE(view.isVisible());
    view.setVisible(true);
    instance.post("hide_all_floating_panels");
    EXPECT_TRUE(view.isVisible()) << "the name is compared exactly";
}

TEST(MainViewBase, KeepsTheFloatingPanelsOnTopWithTheirVisibilityAndSize)
{
    ViewInstance instance;
    TestMainView view(instance.interface(), fixtureList());
    auto& account = view.getAccountView();
    auto& issues = view.getActionableIssueView();
    // Three children of the test view plus the two panels.
    ASSERT_EQ(numContentChildren(view), 5);
    EXPECT_EQ(indexOf(view, account), 3);
    EXPECT_EQ(indexOf(view, issues), 4);
    EXPECT_EQ(view.getFloatingPanels(), (std::vector<QXVFloatingPanelBase*>{&account, &issues}));
    EXPECT_FALSE(account.isVisible());
    EXPECT_EQ(account.getCredits(), fixtureList()) << "a copy of the list";

    juce::Component later;
    view.addAndMakeVisible(later);
    EXPECT_EQ(indexOf(view, later), 5) << "above the panels until they are raised again";

    // The panels get opposite visibilities here and swapped ones in the next round, so a raise
    // that showed or hid either of them would be caught.
    issues.setVisible(true);
    account.setVisible(false);
    view.bringFloatingPanelsToFront();
    // Places 0 to 2 belong to the view's own children, so the late one drops to 3 and the panels
    // move up to 4 and 5 in their former order.
    EXPECT_EQ(indexOf(view, later), 3);
    EXPECT_EQ(indexOf(view, account), 4);
    EXPECT_EQ(indexOf(view, issues), 5);
    EXPECT_FALSE(account.isVisible());
    EXPECT_TRUE(issues.isVisible());

    account.setVisible(true);
    issues.setVisible(false);
    view.bringFloatingPanelsToFront();
    EXPECT_TRUE(account.isVisible());
    EXPECT_FALSE(issues.isVisible());

    for (const auto size : {juce::Rectangle<int>(0, 0, 900, 500), juce::Rectangle<int>(0, 0, 1, 1)})
    {
        // The view is moved to 30, 40 while the panels are expected at 0, 0, because a child's
        // bounds are relative to its parent. Panels given the view's bounds unchanged would sit
        // off by that offset.
        view.setBounds(size.withPosition(30, 40));
        EXPECT_EQ(account.getBounds(), size);
        EXPECT_EQ(issues.getBounds(), size);
    }
    view.removeChildComponent(&later);
}

TEST(MainViewBase, TheIssueViewShowsAtOnceExactlyWhenANoticeAsksForIt)
{
    ViewInstance instance;
    {
        TestMainView view(instance.interface(), {});
        // Compared with the manager's answer, not with a fixed value, so the check holds whether
        // or not start-up has already queued a notice.
        EXPECT_EQ(view.getActionableIssueView().isVisible(), instance.issues().hasIssueToShowOnOpen());
    }
    instance.issues().addIssue(
        std::make_shared<QXVIssues::Notification>(instance.interface(), "Hello", "World"), true, false);
    ASSERT_TRUE(instance.issues().hasIssueToShowOnOpen());
    // Built after the notice was added: the panel's visibility is settled during construction,
    // with no message posted in between.
    TestMainView view(instance.interface(), {});
    auto& issues = view.getActionableIssueView();
    EXPECT_TRUE(issues.isVisible());
    EXPECT_EQ(issues.getShownTitle(), "Hello");
    const auto image = snapshotOf(view);
    EXPECT_NE(paintedBounds(image, 0, [](juce::Colour c) { return c.getARGB() == 0xffe4e4ebu; }),
              juce::Rectangle<int>())
        << "the notice's title is drawn";

    instance.post(QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP);
    EXPECT_FALSE(issues.isVisible());
    instance.post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    EXPECT_TRUE(issues.isVisible());
    issues.getCloseButton().triggerClick();
    tessaly::test::dispatchUntil([&] { return !issues.isVisible(); }, 1000);
    EXPECT_FALSE(issues.isVisible()) << "its close button hides it";
}

TEST(MainViewBase, OpensAndClosesTheAccountViewOnTheBus)
{
    ViewInstance instance;
    TestMainView view(instance.interface(), fixtureList());
    auto& account = view.getAccountView();
    instance.post(QXVMessageNames::CLOSE_ACCOUNT_VIEW);
    EXPECT_FALSE(account.isVisible()) << "closing a hidden view changes nothing";

    // The second round opens a view that is already open, which must leave it visible and in
    // front.
    for (int i = 0; i < 2; ++i)
    {
        instance.post(QXVMessageNames::OPEN_ACCOUNT_VIEW);
        EXPECT_TRUE(account.isVisible());
        // Uses the raw child index, shadow companions included, so nothing at all may lie above
        // the account view.
        EXPECT_EQ(view.getIndexOfChildComponent(&account), view.getNumChildComponents() - 1)
            << "in front of all its siblings";
        // Passing true includes the view's children, so neither the view nor anything in it may
        // have taken the focus.
        EXPECT_FALSE(account.hasKeyboardFocus(true));
    }
    instance.post(QXVMessageNames::CLOSE_ACCOUNT_VIEW);
    EXPECT_FALSE(account.isVisible());
}

TEST(MainViewBase, BeginOnboardingHidesThePanelsAndStartsTheWalkthroughOfTheOnboardingView)
{
    // The message value becomes the start step as an integer: void gives 0, 3.0 gives 3, and 1e300
    // is held at the largest int, 2147483647. An empty expectation means that neither the hide
    // request nor the walkthrough happened.
    const struct
    {
        const char* name;
        juce::var value;
        int child; // 0 none, 1 an onboarding view, 2 a plain component with its ID
        const char* expected;
    } cases[] = {
        {"step 3", 3, 1, "hide, start 3"},
        {"no value", juce::var(), 1, "hide, start 0"},
        {"step 3 as a double", 3.0, 1, "hide, start 3"},
        {"a huge number", 1e300, 1, "hide, start 2147483647"},
        {"no onboarding view", 3, 0, ""},
        {"a plain component with the ID", 3, 2, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ViewInstance instance;
        Journal journal;
        TestMainView view(instance.interface(), fixtureList());
        RecordingBusListener hides(instance.interface(), {QXVMessageNames::HIDE_ALL_FLOATING_PANELS});
        // Writes into the same journal as the onboarding view, so "hide, start 3" proves the
        // order: the panels are asked to hide before the walkthrough starts.
        hides.onMessage = [&](const QXVMessage&) { journal.add("hide"); };

        std::unique_ptr<juce::Component> child;
        if (c.child == 1)
            child = std::make_unique<TestOnboardingView>(instance.interface(), journal);
        else if (c.child == 2)
        {
            // Carries the expected ID but not the onboarding type, so a match on the ID alone must
            // not count.
            child = std::make_unique<juce::Component>();
            child->setComponentID("OnboardingView");
        }
        // Added without being made visible, so the walkthrough has to start even on a hidden
        // onboarding view.
        if (child != nullptr)
            view.addChildComponent(*child);

        // Opened first so that a panel is showing; otherwise the visibility check below could not
        // tell hiding from doing nothing.
        instance.post(QXVMessageNames::OPEN_ACCOUNT_VIEW);
        instance.post(QXVMessageNames::BEGIN_ONBOARDING, c.value);
        EXPECT_EQ(journal.joined(), c.expected);
        EXPECT_EQ(view.getAccountView().isVisible(), juce::String(c.expected).isEmpty())
            << "the panels hide only when the walkthrough starts";
        // The view does not own this child; the unique_ptr deletes it at the end of the round,
        // after it has been detached here.
        if (child != nullptr)
            view.removeChildComponent(child.get());
    }
}

TEST(MainViewBase, TheProductsMainViewHoldsThePanelsWithItsCredits)
{
    ScopedTestFolders folders;
    // Written after the folders are set up and before the instance is created, so the instance
    // starts with this setting.
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    auto& editor = instance.openEditor();
    auto* mainView = editor.getMainView();
    ASSERT_NE(mainView, nullptr);
    auto& account = mainView->getAccountView();
    // The two panels take the last two places, whatever number of children the product's view puts
    // below them.
    EXPECT_EQ(indexOf(*mainView, account), numContentChildren(*mainView) - 2);
    EXPECT_EQ(indexOf(*mainView, mainView->getActionableIssueView()), numContentChildren(*mainView) - 1);
    EXPECT_EQ(account.getBounds(), juce::Rectangle<int>(0, 0, 1100, 720));
    EXPECT_FALSE(account.isVisible());
    QXVCredits::CreditsList credits;
    QXVCredits::buildCreditsList(credits);
    EXPECT_EQ(account.getCredits(), credits);
    EXPECT_NE(account.getCreditsViewport(), nullptr);

    // A notice queued at start-up may already show this panel; hiding it leaves the account view
    // as the only floating panel in the picture.
    mainView->getActionableIssueView().setVisible(false);
    instance.processor->getMessageManager()->postMessage(QXVMessageNames::OPEN_ACCOUNT_VIEW, {}, {}, {}, {});
    EXPECT_TRUE(account.isVisible());
    const auto image = snapshotOf(editor);
    // The pixel at 493, 196, the same point as in the card test: the account view fills the 1100
    // by 720 editor from its origin, so its coordinates carry over.
    EXPECT_TRUE(colourIs(pixelAt(image, 380 + 170 - 65 + 8, 171 + 25), 0xffe4e4eb)) << "the word mark";
}
