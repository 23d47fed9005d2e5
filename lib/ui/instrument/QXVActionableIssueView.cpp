/*
 * Shows the queue of actionable issues as cards, one card per issue, plus a default card that
 * reports the version and the update state when no issue is present. The view's syncPanels
 * compares the queue with the cards it holds: it adds and drops cards, makes one of them visible
 * and places them all. A card reads its texts afresh from its issue, and layOutTexts turns them
 * into wrapped lines, boxes and a size that both placing and painting use. An answer button runs
 * the issue's action and, when that settles the issue, takes it off the queue. Queue, show and
 * hide messages drive the view.
 */
#include "QXVActionableIssueView.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVVersion.h"
#include "constants/QXVViewColours.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <optional>

namespace
{
constexpr juce::uint32 textColour = QXVPalette::actionableIssueView::text;
constexpr juce::uint32 separatorColour = QXVPalette::actionableIssueView::separator;
constexpr juce::uint32 dotColour = QXVPalette::actionableIssueView::dot;
constexpr int answerRowHeight = 39;
constexpr float cornerSize = 8.0f;

// The version an update card's notes belong to ("" for other issues).
juce::String updateVersionOf(const std::shared_ptr<QXVIssues::IssueBase>& issue)
{
    // The cast of a null pointer gives null, so a card without an issue also ends at the empty
    // string below.
    if (auto* update = dynamic_cast<QXVIssues::UpdateAvailable*>(issue.get()))
        return update->version;
    return {};
}

// True while the thread pool holds at least one QXVDownloadUpdateJob. Without an interface or a
// pool the answer is false, so callers need no null check of their own.
bool isUpdateDownloadRunning(QXVProcessorInterface* processorInterface)
{
    if (processorInterface == nullptr)
        return false;
    auto* pool = processorInterface->getThreadPoolManager();
    return pool != nullptr && !pool->getJobsOfType<QXVDownloadUpdateJob>().empty();
}

// What the version card says of updates: "up to date" only once the check
// was answered without a newer version; "could not check" when a server is
// set but gave no usable answer; "not checked" when nothing was asked (no
// server set, or no check made).
juce::String updateStateText(QXVProcessorInterface* processorInterface)
{
    // A download in progress is asked first and hides the check's state, which would otherwise
    // still say that a newer version is available.
    if (isUpdateDownloadRunning(processorInterface))
        return "Downloading update...";
    auto* requests = processorInterface != nullptr ? processorInterface->getRequestManager() : nullptr;
    // Without a request manager the state counts as notRun, so the card says that updates are not
    // checked.
    const auto state = requests != nullptr ? requests->getUpdateCheckState() : QXVUpdateCheckState::notRun;
    switch (state)
    {
    case QXVUpdateCheckState::running:
        return "Checking for updates...";
    case QXVUpdateCheckState::failed:
        return "Could not check for updates";
    case QXVUpdateCheckState::upToDate:
        return "You're up to date!";
    case QXVUpdateCheckState::newerVersion:
        return "Tessaly v" + QXVProcessorInterface::getLastKnownVersion(processorInterface) + " is available";
    case QXVUpdateCheckState::noServer:
    case QXVUpdateCheckState::notRun:
        break;
    }
    return "Updates are not checked";
}

using TextLayout = QXVActionableIssueView::Panel::TextLayout;

// A text's lines centred in its box, one font height apart (never cut
// there: the layout made each line fit its box).
void drawLines(juce::Graphics& g, const juce::StringArray& lines, const juce::Font& font,
               juce::Rectangle<int> box)
{
    if (lines.isEmpty())
        return;
    g.setFont(font);
    const float lineHeight = font.getHeight();
    const auto area = box.toFloat();
    // The block of lines is centred as a whole: three lines of 12 pixels in a 48-pixel box at y
    // 172 start at 172 + (48 - 36) / 2 = 178. Lines higher than the box would give a negative
    // offset and stick out equally above and below.
    float y = area.getY() + (area.getHeight() - lineHeight * static_cast<float>(lines.size())) / 2.0f;
    for (const auto& line : lines)
    {
        g.drawText(line, juce::Rectangle<float>(area.getX(), y, area.getWidth(), lineHeight),
                   juce::Justification::centred, false);
        y += lineHeight;
    }
}

// The height that the lines need, rounded up to whole pixels and never under least. With a font
// height of 12.5 and least 48, two lines need 25 and give 48, five need 62.5 and give 63.
int heightOf(const juce::StringArray& lines, const juce::Font& font, int least)
{
    return juce::jmax(least,
                      static_cast<int>(std::ceil(font.getHeight() * static_cast<float>(lines.size()))));
}

// Boxes, grid and height from the lines: the plain card's places, the text's
// box and the question's grown by the lines beyond theirs, all below moved down.
void placeTexts(TextLayout& layout)
{
    // With the least heights of 48 and 24 the text box ends at 220, the grid starts at 228, the
    // question box runs from 256 to 280 and the card is 340 high. The fixed parts add up to 268
    // (172 + 8 + 28 + 60); grownLayout's heightWith repeats that sum and must change together with
    // these places.
    const int w = layout.width;
    const int textHeight = heightOf(layout.textLines, layout.textFont, 48);
    const int questionHeight = heightOf(layout.questionLines, layout.questionFont, 24);
    layout.titleBox = {12, 146, w - 24, 22};
    layout.textBox = {24, 172, w - 48, textHeight};
    layout.gridTop = layout.textBox.getBottom() + 8;
    layout.questionBox = {12, layout.gridTop + 28, w - 24, questionHeight};
    layout.height = layout.questionBox.getBottom() + 60;
}

// Moves wrapped lines into the list that target points at and merges their flags. The flags are
// only ever raised here, so each attempt has to start from a fresh TextLayout, or it would inherit
// the losses of an earlier one.
void addLines(TextLayout& layout, QXVWrappedText::Lines lines, juce::StringArray TextLayout::*target)
{
    layout.*target = std::move(lines.lines);
    layout.elided = layout.elided || lines.elided;
    layout.cut = layout.cut || lines.cut;
}

// Ranks what a layout loses, lower being better: 0 for whole texts, 1 for a shortened word, 2 for
// lines left out. A layout with both losses counts as 2.
int badnessOf(const TextLayout& layout)
{
    return layout.cut ? 2 : layout.elided ? 1 : 0;
}

// The text's lines in the plain card's 48-pixel box: at most four.
int plainTextLines(const juce::Font& font)
{
    // The division is truncated, so only whole lines count: a font height of 14.5 gives 3 lines
    // (3.3), and a height of 10 gives 4 (4.8).
    return juce::jmin(4, static_cast<int>(48.0f / font.getHeight()));
}

// The largest face whose lines hold the whole text in the plain card's box;
// where none does, the face that fits it on one line (or the smallest).
const juce::Font& plainTextFont(const juce::String& text, int width, bool breakPaths)
{
    for (const auto* font : {&QXVFonts::inter12(), &QXVFonts::inter10(), &QXVFonts::inter8()})
    {
        const auto lines =
            QXVWrappedText::wrap(text, *font, static_cast<float>(width), plainTextLines(*font), breakPaths);
        if (!lines.cut && !lines.elided)
            return *font;
    }
    return QXVActionableIssueView::Panel::chooseFittingFont(text, width);
}

// The plain card: the text in the largest face that holds it in at most four
// lines of its 48-pixel box; the question on one line.
TextLayout plainLayout(const juce::String& title, const juce::String& text, const juce::String& question,
                       int width, bool breakPaths)
{
    TextLayout layout;
    layout.width = width;
    layout.titleFont = QXVFonts::inter14();
    // The widths match the boxes that placeTexts sets: 48 less than the card for the text, 24 less
    // for the title and the question. A change on one side alone would wrap lines to a width other
    // than the one they are drawn in.
    layout.textFont = plainTextFont(text, width - 48, breakPaths);
    layout.questionFont = QXVActionableIssueView::Panel::chooseFittingFont(question, width - 24);
    addLines(layout, QXVWrappedText::fitOneLine(title, layout.titleFont, static_cast<float>(width - 24)),
             &TextLayout::titleLines);
    // The row limit is worked out again from the chosen face, since a smaller face can hold more
    // lines in the same 48 pixels.
    const int textLines = plainTextLines(layout.textFont);
    addLines(
        layout,
        QXVWrappedText::wrap(text, layout.textFont, static_cast<float>(width - 48), textLines, breakPaths),
        &TextLayout::textLines);
    addLines(layout,
             QXVWrappedText::fitOneLine(question, layout.questionFont, static_cast<float>(width - 24)),
             &TextLayout::questionLines);
    placeTexts(layout);
    return layout;
}

// A grown card: the text and the question wrapped in one face; with
// maxHeight given, the lines beyond it are left out.
TextLayout grownLayout(const juce::String& title, const juce::String& text, const juce::String& question,
                       int width, const juce::Font& font, int maxHeight, bool breakPaths)
{
    TextLayout layout;
    layout.width = width;
    layout.titleFont = QXVFonts::inter14();
    layout.textFont = layout.questionFont = font;
    addLines(layout, QXVWrappedText::fitOneLine(title, layout.titleFont, static_cast<float>(width - 24)),
             &TextLayout::titleLines);
    // This first wrap gives the full row counts, from which the loop below starts taking rows
    // away. With maxHeight 0 that loop is passed over and the card becomes as high as its texts
    // need.
    auto textLines = QXVWrappedText::wrap(text, font, static_cast<float>(width - 48), 0, breakPaths);
    auto questionLines = QXVWrappedText::wrap(question, font, static_cast<float>(width - 24), 0, breakPaths);
    if (maxHeight > 0)
    {
        // Lines are given up, one at a time from the longer text, until the card fits.
        const float lineHeight = font.getHeight();
        // Predicts the height that placeTexts will set for given row counts, with the same
        // rounding and the same least heights, so that the loop can try counts without wrapping
        // again.
        const auto heightWith = [lineHeight](int textRows, int questionRows)
        {
            const auto rows = [lineHeight](int n, int least)
            { return juce::jmax(least, static_cast<int>(std::ceil(lineHeight * static_cast<float>(n)))); };
            return 268 + rows(textRows, 48) + rows(questionRows, 24);
        };
        int keptText = textLines.lines.size(), keptQuestion = questionLines.lines.size();
        // With lines of 10 pixels, 30 text rows, 3 question rows and maxHeight 400, the height
        // starts at 268 + 300 + 30 = 598; the text gives up rows until 10 are left, which makes
        // 398. On a tie the text loses the row. The loop takes neither count below one, so it can
        // end with a card still higher than maxHeight.
        while (heightWith(keptText, keptQuestion) > maxHeight && (keptText > 1 || keptQuestion > 1))
        {
            if (keptText >= keptQuestion && keptText > 1)
                --keptText;
            else
                --keptQuestion;
        }
        // The text is wrapped again with the smaller row limit instead of having its last entries
        // removed, so that the elided and cut flags passed on to addLines belong to the lines
        // really kept.
        if (keptText < textLines.lines.size())
            textLines =
                QXVWrappedText::wrap(text, font, static_cast<float>(width - 48), keptText, breakPaths);
        if (keptQuestion < questionLines.lines.size())
            questionLines = QXVWrappedText::wrap(question, font, static_cast<float>(width - 24), keptQuestion,
                                                 breakPaths);
    }
    addLines(layout, std::move(textLines), &TextLayout::textLines);
    addLines(layout, std::move(questionLines), &TextLayout::questionLines);
    placeTexts(layout);
    return layout;
}

// The first layout, in the order of growth, that shows the most: whole
// texts (a path broken over lines) before a word shortened in its middle
// before lines left out.
TextLayout chooseLayout(const juce::String& title, const juce::String& text, const juce::String& question,
                        int maxHeight, int givenWidth)
{
    // A given width replaces both the narrow and the wide one. Painting uses this to lay the texts
    // out for the width the card already has, while placing passes 0 and leaves the choice open.
    const int narrow = givenWidth > 0 ? givenWidth : QXVActionableIssueView::cardWidth;
    const int wide = givenWidth > 0 ? givenWidth : QXVActionableIssueView::updateCardWidth;
    const std::pair<int, const juce::Font*> grown[] = {{narrow, &QXVFonts::inter12()},
                                                       {wide, &QXVFonts::inter12()},
                                                       {wide, &QXVFonts::inter10()},
                                                       {wide, &QXVFonts::inter8()}};
    std::optional<TextLayout> best;
    // Takes a candidate if it fits the height and loses less than the best so far. The comparison
    // is strict, so among equals the earlier one stays, which is what makes the order of growth
    // count. The limit is never under cardHeight, so a smaller maxHeight doesn't rule out a card
    // of that height. Returns true once the best shows its texts whole, which ends the search.
    const auto consider = [&best, maxHeight](TextLayout candidate)
    {
        if (candidate.height <= juce::jmax(maxHeight, QXVActionableIssueView::cardHeight) &&
            (!best || badnessOf(candidate) < badnessOf(*best)))
            best = std::move(candidate);
        return best && badnessOf(*best) == 0;
    };
    // Paths broken over lines first, then paths shortened.
    for (const bool breakPaths : {true, false})
    {
        if (consider(plainLayout(title, text, question, narrow, breakPaths)))
            return *best;
        for (const auto& [width, font] : grown)
            if (consider(grownLayout(title, text, question, width, *font, 0, breakPaths)))
                return *best;
    }
    if (best && badnessOf(*best) < 2)
        return *best;
    // Texts beyond the largest card: its smallest face, the lines it holds.
    return grownLayout(title, text, question, wide, QXVFonts::inter8(), maxHeight, false);
}

void drawIconCentredOn(juce::Graphics& g, QXVSvg& icon, float centreX, float centreY)
{
    if (!icon.hasData())
        return;
    // The box is symmetrical about the given point: for centreX 120 and centreY 45 it spans x 0 to
    // 240 and y -55 to 145.
    icon.drawAt(g, {0.0f, centreY - 100.0f, 2.0f * centreX, 200.0f},
                juce::Justification::horizontallyCentred);
}
} // namespace

//==============================================================================
QXVActionableIssueView::Panel::IssueNavigator::IssueNavigator(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), previousButton(processorInterface), nextButton(processorInterface)
{
    const auto setUp = [this](QXVButton& button, const char* data, int size, bool backwards)
    {
        button.setClickingTogglesState(false);
        button.setStyle(QXVButtonLook::FlatSVG);
        button.style->icon = QXVSvg(data, static_cast<size_t>(size));
        // The manager is looked up at each click instead of being kept, and the button only steps
        // the queue; it changes no card itself.
        button.onClick = [this, backwards]
        {
            if (auto* pi = this->processorInterface)
                if (auto* issues = pi->getActionableIssueManager())
                    issues->stepIssue(backwards);
        };
        addAndMakeVisible(button);
    };
    setUp(previousButton, QXVBinaryData::Arrow_Icon_Left_svg, QXVBinaryData::Arrow_Icon_Left_svgSize, true);
    setUp(nextButton, QXVBinaryData::Arrow_Icon_Right_svg, QXVBinaryData::Arrow_Icon_Right_svgSize, false);
}

QXVActionableIssueView::Panel::IssueNavigator::~IssueNavigator() = default;

void QXVActionableIssueView::Panel::IssueNavigator::resized()
{
    previousButton.setBounds(0, 3, 7, 11);
    nextButton.setBounds(31, 3, 7, 11);
}

void QXVActionableIssueView::Panel::IssueNavigator::paint(juce::Graphics& g)
{
    // The count is read at paint time, so the navigator follows the queue whenever its card is
    // repainted, as syncPanels does for the displayed one. Under two issues there is nothing to
    // step through: the arrows are hidden and the text is emptied. For the second of three issues
    // it reads "2/3".
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    const int count = issues != nullptr ? issues->getNumIssues() : 0;
    const bool shown = count >= 2;
    previousButton.setVisible(shown);
    nextButton.setVisible(shown);
    if (!shown)
    {
        shownText.clear();
        return;
    }
    shownText = juce::String(issues->getPresentIssueNumber()) + "/" + juce::String(count);
    g.setColour(juce::Colour(textColour));
    g.setFont(QXVFonts::inter10());
    g.drawText(shownText, juce::Rectangle<int>(6, 0, 27, getHeight()), juce::Justification::centred, true);
}

//==============================================================================
QXVActionableIssueView::Panel::Panel(QXVProcessorInterface* processorInterface, IssuePtr issueToShow)
    : QXVComponent(processorInterface), closeButton(processorInterface), navigator(processorInterface),
      issue(std::move(issueToShow))
{
    closeButton.setClickingTogglesState(false);
    closeButton.setStyle(QXVButtonLook::FlatSVGAlt);
    closeButton.style->icon =
        QXVSvg(QXVBinaryData::Floating_Panel_Exit_Icon_svg, QXVBinaryData::Floating_Panel_Exit_Icon_svgSize);
    closeButton.onClick = [this] { hideView(); };
    addAndMakeVisible(closeButton);
    addAndMakeVisible(navigator);
    setWantsKeyboardFocus(true);

    // The changelog exists only if the card is an update card at this moment, and it is made once,
    // for the version the issue carries now. The other methods that use it have to check it for
    // null.
    if (isUpdateCard())
    {
        changelog = std::make_unique<QXVChangelogViewport>(processorInterface, updateVersionOf(issue));
        addAndMakeVisible(*changelog);
    }

    // A card with an issue takes its buttons from it, and their order here is the index that
    // runAnswer receives. The default card gets a single "Close" without an action, which hides
    // the view and leaves the queue alone.
    if (issue != nullptr)
        answers = issue->getButtonDescriptions();
    else
        answers.push_back({"Close", nullptr});
    for (size_t i = 0; i < answers.size(); ++i)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::ActionableIssuePanelButton);
        button->setClickingTogglesState(false);
        addAndMakeVisible(*button);
        button->setButtonText(answers[i].label);
        if (issue != nullptr)
            button->onClick = [this, i] { runAnswer(i); };
        else
            button->onClick = [this] { hideView(); };
        actionButtons.push_back(std::move(button));
    }

    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVFloatingPanelBase::shadowStyle);
    refreshTexts();
    // The card is kept as an image: whatever repaints beneath it (a knob the
    // host automates) blits the card over it instead of drawing it again. It
    // is drawn again when it or a child repaints, on a new size or scale, and
    // when its texts change (checkTexts).
    QXVComponent::setCachedImageEnabled(*this, true);
}

void QXVActionableIssueView::Panel::checkTexts()
{
    // Copies are needed because refreshTexts overwrites the shown texts in place; they are the
    // only record of what the card displayed before.
    const auto title = shownTitle, text = shownText, question = shownQuestion;
    refreshTexts();
    if (title == shownTitle && text == shownText && question == shownQuestion)
        return;
    repaint();
    // Texts of another size make the view place its cards again (after this paint).
    const auto before = juce::Point<int>(layout.width, layout.height);
    // A positive laidMaxHeight means that the card has been laid out before, so there is an old
    // size to compare with. Update cards are left out because their size doesn't depend on their
    // texts.
    if (!isUpdateCard() && laidMaxHeight > 0 && getCardSize(laidMaxHeight) != before)
        if (auto* view = getParentComponent())
        {
            const juce::Component::SafePointer<juce::Component> safeView(view);
            // This runs inside the view's paint, where changing bounds would disturb the painting
            // under way, so the placing waits for the message loop. The safe pointer covers a view
            // deleted in the meantime.
            juce::MessageManager::callAsync(
                [safeView]
                {
                    if (safeView != nullptr)
                        safeView->resized();
                });
        }
}

QXVActionableIssueView::Panel::~Panel() = default;

bool QXVActionableIssueView::Panel::isUpdateCard() const
{
    // Both conditions count: an issue that asks for a changelog but has no version is shown as an
    // ordinary card, with its question and the text-dependent size.
    return issue != nullptr && issue->shouldShowChangelog() && updateVersionOf(issue).isNotEmpty();
}

// A blocking card has neither close button nor navigator (see refreshTexts), so on the card itself
// only the answers are left to click.
bool QXVActionableIssueView::Panel::isBlockingCard() const
{
    return issue != nullptr && issue->shouldShowAsPopup();
}

void QXVActionableIssueView::Panel::hideView()
{
    // Hides the whole view, not just this card. The issue stays in the queue, so the card can come
    // back when the view is shown again.
    if (auto* parent = getParentComponent())
        parent->setVisible(false);
}

void QXVActionableIssueView::Panel::runAnswer(size_t index)
{
    // The busy flag stops a second click from starting another answer while the action is still
    // running, for instance if the action runs a message loop of its own.
    if (busy || index >= answers.size())
        return;
    // A copy: the action may change the issue's own list (a retry that
    // queues its successor), and this card stays alive while it runs.
    const auto answer = answers[index].action;
    // This shared pointer keeps the issue alive until removeIssue has been called with it, even if
    // the action drops the queue's own reference.
    const auto keptIssue = issue;
    const juce::Component::SafePointer<Panel> self(this);
    // While this is set, syncPanels keeps the card even if its issue has left the queue, so a
    // queue message sent by the action doesn't delete the card under its own click.
    busy = true;
    // A missing action counts as settled. When an action returns false, the issue stays in the
    // queue and the card can be answered again.
    const bool settled = answer ? answer() : true;
    if (self == nullptr)
        return;
    if (settled && processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->removeIssue(keptIssue);
    // Removing the issue can also set off other code, so the card is checked a second time before
    // a member is written.
    if (self == nullptr)
        return;
    busy = false;
    // The sync its own action caused kept this card; one more removes it
    // once the issue has left the queue.
    if (settled)
        if (auto* view = dynamic_cast<QXVActionableIssueView*>(getParentComponent()))
        {
            const juce::Component::SafePointer<QXVActionableIssueView> safeView(view);
            // Deferred because syncPanels may delete this card, while its button's click handler
            // is still on the call stack here.
            juce::MessageManager::callAsync(
                [safeView]
                {
                    if (safeView != nullptr)
                        safeView->syncPanels();
                });
        }
}

const juce::Font& QXVActionableIssueView::Panel::chooseFittingFont(const juce::String& text, int width)
{
    // The width is rounded up before the comparison: 191.2 counts as 192 and doesn't fit 191.
    // inter8 is returned even if the text is too wide for it too, so callers still have to shorten
    // the line.
    if (std::ceil(QXVFonts::inter12().getStringWidthFloat(text)) <= static_cast<float>(width))
        return QXVFonts::inter12();
    if (std::ceil(QXVFonts::inter10().getStringWidthFloat(text)) <= static_cast<float>(width))
        return QXVFonts::inter10();
    return QXVFonts::inter8();
}

void QXVActionableIssueView::Panel::refreshTexts()
{
    if (issue != nullptr)
    {
        shownTitle = issue->getTitle();
        shownText = issue->getDescription();
        // An update card has no question, as the changelog takes that room.
        shownQuestion = isUpdateCard() ? juce::String() : issue->getQuestion();
        const auto iconData = issue->getIcon();
        icon.setData(iconData.svg, iconData.size);
    }
    else
    {
        shownTitle = "Tessaly v" + getVersionText();
        shownText = updateStateText(processorInterface);
        shownQuestion.clear();
        icon.setData(QXVBinaryData::actionable_issue_panel_logo_icon_svg,
                     static_cast<size_t>(QXVBinaryData::actionable_issue_panel_logo_icon_svgSize));
    }
    // Worked out at every refresh, so the two controls follow the issue if it starts or stops
    // being a popup.
    const bool blocking = isBlockingCard();
    closeButton.setVisible(!blocking);
    navigator.setVisible(!blocking);
}

void QXVActionableIssueView::Panel::layOutTexts(int maxHeight, int width)
{
    // The kept layout is reused while texts and height limit are the same. Width 0 means that the
    // caller accepts the width already laid out; any other width has to match. This makes the call
    // cheap enough for every paint.
    if (laidOut && laidTitle == shownTitle && laidText == shownText && laidQuestion == shownQuestion &&
        laidMaxHeight == maxHeight && (width == 0 || width == laidWidth))
        return;
    if (isUpdateCard())
    {
        // One line each under the icon, in the title's face.
        const int w = width > 0 ? width : updateCardWidth;
        layout = {};
        layout.width = w;
        // An update card takes the full height offered, whatever its texts, so the caller's
        // maxHeight is its height and not just a limit.
        layout.height = maxHeight;
        layout.titleFont = layout.textFont = QXVFonts::inter14();
        layout.titleBox = {12, 79, w - 24, 22};
        layout.textBox = {24, 113, w - 48, 22};
        addLines(layout, QXVWrappedText::fitOneLine(shownTitle, layout.titleFont, static_cast<float>(w - 24)),
                 &TextLayout::titleLines);
        addLines(layout, QXVWrappedText::fitOneLine(shownText, layout.textFont, static_cast<float>(w - 48)),
                 &TextLayout::textLines);
    }
    else
        layout = chooseLayout(shownTitle, shownText, shownQuestion, maxHeight, width);
    laidTitle = shownTitle;
    laidText = shownText;
    laidQuestion = shownQuestion;
    laidMaxHeight = maxHeight;
    laidWidth = layout.width;
    laidOut = true;
}

// The size the card would like for its present texts, at most maxHeight where they allow it. It
// only updates the layout; the bounds are set by the view's resized.
juce::Point<int> QXVActionableIssueView::Panel::getCardSize(int maxHeight)
{
    refreshTexts();
    layOutTexts(maxHeight, 0);
    return {layout.width, layout.height};
}

void QXVActionableIssueView::Panel::resized()
{
    const int w = getWidth(), h = getHeight();
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(w) - 1.0f, static_cast<float>(h) - 1.0f,
                                cornerSize);
    getShadow().setShadowPath(outline);

    const int n = static_cast<int>(actionButtons.size());
    if (n > 0)
    {
        // Each button has one pixel on either side, so neighbours are two apart: with w 240 and
        // two buttons a cell is (240 - 4) / 2 = 118 wide, at x 1 to 119 and 121 to 239. The row is
        // 39 high from h - 40, which leaves the last pixel row free.
        const int cell = juce::jmax(0, (w - 2 * n) / n);
        for (int i = 0; i < n; ++i)
        {
            auto& button = *actionButtons[static_cast<size_t>(i)];
            button.setBounds(1 + i * (cell + 2), h - 40, cell, answerRowHeight);
            if (auto* style = dynamic_cast<QXVBS_ActionableIssuePanelButton*>(button.style.get()))
            {
                // Only the outer corners of the row are rounded, to follow the card's corners; a
                // single button gets both.
                style->roundBottomLeft = i == 0;
                style->roundBottomRight = i == n - 1;
            }
        }
    }
    closeButton.setBounds(w - 30, 10, 20, 20);
    navigator.setBounds(8, 4, 39, 16);
    if (changelog != nullptr)
        changelog->setBounds(h <= shortViewHeight ? juce::Rectangle<int>(8, 164, w - 16, 165)
                                                  : juce::Rectangle<int>(8, 170, w - 16, 214));
}

juce::Rectangle<int> QXVActionableIssueView::Panel::getOpaqueCover() const
{
    // The 1-pixel outline is blended over the fill: a margin of the corner's size leaves it out.
    const int corner = static_cast<int>(std::ceil(cornerSize)) + 1;
    // With a corner size of 8 the margin is 9, so a card of 240 x 340 reports 222 x 322 at (9, 9).
    return getLocalBounds().reduced(corner);
}

void QXVActionableIssueView::Panel::paint(juce::Graphics& g)
{
    ++paints;
    const int w = getWidth();
    const float wf = static_cast<float>(w);
    drawGradientPanel(g, getLocalBounds(), cornerSize);
    refreshTexts();
    g.setColour(juce::Colour(textColour));

    if (isUpdateCard())
    {
        drawIconCentredOn(g, icon, wf / 2.0f, 45.0f);
        // Passes the card's own height and width, the same values that its placing used, so the
        // kept layout is normally reused here.
        layOutTexts(getHeight(), w);
        g.setColour(juce::Colour(textColour));
        drawLines(g, layout.titleLines, layout.titleFont, layout.titleBox);
        drawLines(g, layout.textLines, layout.textFont, layout.textBox);
        g.setColour(juce::Colour(separatorColour));
        g.fillRect(0, 154, w, 1);
        textFontHeight = QXVFonts::inter14().getHeight();
        questionFontHeight = 0.0f;
        return;
    }

    drawIconCentredOn(g, icon, wf / 2.0f, 89.0f);
    // The limit from the last placing is used again, so that paint and placing agree; the tall
    // height serves only before a first layout. Passing w keeps the lines within the present
    // bounds even when checkTexts has just found another size and the view hasn't placed the card
    // yet.
    layOutTexts(laidMaxHeight > 0 ? laidMaxHeight : tallUpdateCardHeight, w);
    g.setColour(juce::Colour(textColour));
    // A text is drawn only when the paint reaches its box (grown for the ink
    // of the glyphs).
    const auto reaches = [&g](juce::Rectangle<int> box) { return g.clipRegionIntersects(box.expanded(4)); };
    if (reaches(layout.titleBox))
        drawLines(g, layout.titleLines, layout.titleFont, layout.titleBox);
    textFontHeight = layout.textFont.getHeight();
    if (reaches(layout.textBox))
        drawLines(g, layout.textLines, layout.textFont, layout.textBox);
    questionFontHeight = layout.questionFont.getHeight();
    if (reaches(layout.questionBox))
        drawLines(g, layout.questionLines, layout.questionFont, layout.questionBox);

    // The dot grid between the text and the question, filled as one path
    // (the dots do not touch: the same pixels as one ellipse per dot).
    const float left = wf / 2.0f - 38.0f;
    // 19 columns and 4 rows, 4 pixels apart with 2-pixel dots, cover 18 * 4 + 2 = 74 by 3 * 4 + 2
    // = 14 pixels, the size tested below.
    const float top = static_cast<float>(layout.gridTop);
    // This return leaves the whole paint, so anything drawn after the grid would be skipped along
    // with it.
    if (!reaches(juce::Rectangle<float>(left, top, 74.0f, 14.0f).getSmallestIntegerContainer()))
        return;
    juce::Path dots;
    for (int i = 0; i < 19; ++i)
        for (int j = 0; j < 4; ++j)
            dots.addEllipse(left + 4.0f * static_cast<float>(i), top + 4.0f * static_cast<float>(j), 2.0f,
                            2.0f);
    g.setColour(juce::Colour(dotColour));
    g.fillPath(dots);
}

//==============================================================================
QXVActionableIssueView::QXVActionableIssueView(QXVProcessorInterface* processorInterface)
    : QXVFloatingPanelBase(processorInterface),
      defaultPanel(std::make_unique<Panel>(processorInterface, nullptr))
{
    addChildComponent(*defaultPanel);
    listenForMessage(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
    listenForMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    listenForMessage(QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP);

    // syncPanels can hide the view but never shows it, so whether it is open at the start is
    // decided afterwards, by the queue's answer.
    syncPanels();
    const auto* issues = queue();
    setVisible(issues != nullptr && issues->hasIssueToShowOnOpen());
}

QXVActionableIssueView::~QXVActionableIssueView()
{
    // The focus is given up while the cards still exist, so that it isn't passed around between
    // components that are being taken apart.
    if (hasKeyboardFocus(true))
        giveAwayKeyboardFocus();
    // The cards go before the view's own parts (their shadows are siblings of theirs).
    for (auto& panel : panels)
        removeChildComponent(panel.get());
    panels.clear();
    removeChildComponent(defaultPanel.get());
    defaultPanel.reset();
}

QXVActionableIssueManagerInterface* QXVActionableIssueView::queue() const
{
    return processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
}

QXVActionableIssueView::Panel* QXVActionableIssueView::findPanel(const Panel::IssuePtr& issue) const
{
    if (issue == nullptr)
        return nullptr;
    // Cards are matched by the issue object itself, not by its texts, so two issues with the same
    // wording have a card each.
    for (const auto& panel : panels)
        if (panel->getIssue() == issue)
            return panel.get();
    return nullptr;
}

void QXVActionableIssueView::syncPanels()
{
    auto* issues = queue();
    // A local copy of the queue, so a change to the queue while cards are being built can't
    // disturb the loop. Issues that already have a card keep it, and one queued twice gets a
    // single card.
    const auto queued = issues != nullptr ? issues->getIssues() : std::deque<Panel::IssuePtr>();
    for (const auto& issue : queued)
        if (issue != nullptr && findPanel(issue) == nullptr)
        {
            panels.push_back(std::make_unique<Panel>(processorInterface, issue));
            addChildComponent(*panels.back());
        }

    for (auto it = panels.begin(); it != panels.end();)
    {
        auto& panel = *it;
        // Without a manager every card that isn't busy goes. A busy card is passed over and
        // removed by the later sync that runAnswer posts.
        if (panel->getIssue() != nullptr && !panel->isBusy() &&
            (issues == nullptr || !issues->containsIssue(panel->getIssue())))
        {
            removeChildComponent(panel.get());
            it = panels.erase(it);
        }
        else
            ++it;
    }

    const auto displayed = issues != nullptr ? issues->getPresentIssue() : nullptr;
    auto* shown = findPanel(displayed);
    for (auto& panel : panels)
        if (panel.get() != shown)
            panel->setVisible(false);
    // The default card stands in when no issue is present or the present one has no card, so
    // exactly one card is left visible.
    if (shown == nullptr)
        shown = defaultPanel.get();
    else
        defaultPanel->setVisible(false);
    shown->setVisible(true);
    shown->repaint();
    focusDisplayedPanel();

    // With no issue present the view closes. A caller that wants the default card on screen must
    // therefore make the view visible after this call.
    if (displayed == nullptr)
        setVisible(false);
    // Cards made above have no bounds yet, and the displayed one may have new texts, so all are
    // placed again.
    resized();
    repaint();
}

QXVActionableIssueView::Panel& QXVActionableIssueView::getDisplayedPanel()
{
    // Looks at each card's own visible flag, which stays set while the view is hidden, so the
    // answer holds for a closed view as well.
    for (auto& panel : panels)
        if (panel->isVisible())
            return *panel;
    return *defaultPanel;
}

juce::String QXVActionableIssueView::getShownTitle()
{
    auto& panel = getDisplayedPanel();
    return panel.getIssue() != nullptr ? panel.getIssue()->getTitle() : juce::String();
}

void QXVActionableIssueView::focusDisplayedPanel()
{
    auto& panel = getDisplayedPanel();
    // JUCE gives the keyboard focus only to a component that is on screen, so nothing is grabbed
    // while the view or one of its parents is hidden; visibilityChanged tries again when the view
    // is shown.
    if (isVisible() && panel.isShowing())
        panel.grabKeyboardFocus();
}

void QXVActionableIssueView::visibilityChanged()
{
    focusDisplayedPanel();
}

void QXVActionableIssueView::resized()
{
    const int height = getHeight();
    const auto place = [](Panel& panel, int w, int h) {
        panel.setBounds(juce::Rectangle<int>(w, h).withCentre({centreX, centreY}));
    };
    // A card grows for its texts at most to the update card's height in this view.
    const int tallest = height <= shortViewHeight ? updateCardHeight : tallUpdateCardHeight;
    const auto placeForTexts = [&place, tallest](Panel& panel)
    {
        const auto size = panel.getCardSize(tallest);
        place(panel, size.x, size.y);
    };
    for (auto& panel : panels)
    {
        if (panel->isUpdateCard())
            place(*panel, updateCardWidth, tallest);
        else
            placeForTexts(*panel);
    }
    placeForTexts(*defaultPanel);
}

void QXVActionableIssueView::paint(juce::Graphics& g)
{
    paintPanel(g);
    // The displayed card's texts can change without a message (the default
    // card's download state): each paint of the view checks them, and a
    // change draws the card again.
    if (auto& panel = getDisplayedPanel(); panel.isVisible())
        panel.checkTexts();
}

void QXVActionableIssueView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS ||
        message->name == QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP)
        setVisible(false);
    else if (message->name == QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP)
    {
        // The order matters: syncPanels hides the view when no issue is present, so showing it
        // first would close it again and the default card could never be opened.
        syncPanels();
        setVisible(true);
    }
    else if (message->name == QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED)
        syncPanels();
}
