#include "QXVActionableIssueView.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVVersion.h"
#include "constants/QXVViewColours.h"
#include "managers/jobs/QXVActionableIssueManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/jobs/QXVUpdateIssues.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"

#include <QXVBinaryData.h>

#include <cmath>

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
    if (auto* update = dynamic_cast<QXVIssues::UpdateAvailable*>(issue.get()))
        return update->version;
    return {};
}

bool isUpdateDownloadRunning(QXVProcessorInterface* processorInterface)
{
    if (processorInterface == nullptr)
        return false;
    auto* pool = processorInterface->getThreadPoolManager();
    return pool != nullptr && !pool->getJobsOfType<QXVDownloadUpdateJob>().empty();
}

void drawIconCentredOn(juce::Graphics& g, QXVSvg& icon, float centreX, float centreY)
{
    if (!icon.hasData())
        return;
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

    if (isUpdateCard())
    {
        changelog = std::make_unique<QXVChangelogViewport>(processorInterface, updateVersionOf(issue));
        addAndMakeVisible(*changelog);
    }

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
    const auto title = shownTitle, text = shownText, question = shownQuestion;
    refreshTexts();
    if (title != shownTitle || text != shownText || question != shownQuestion)
        repaint();
}

QXVActionableIssueView::Panel::~Panel() = default;

bool QXVActionableIssueView::Panel::isUpdateCard() const
{
    return issue != nullptr && issue->shouldShowChangelog() && updateVersionOf(issue).isNotEmpty();
}

bool QXVActionableIssueView::Panel::isBlockingCard() const
{
    return issue != nullptr && issue->shouldShowAsPopup();
}

void QXVActionableIssueView::Panel::hideView()
{
    if (auto* parent = getParentComponent())
        parent->setVisible(false);
}

void QXVActionableIssueView::Panel::runAnswer(size_t index)
{
    if (busy || index >= answers.size())
        return;
    // A copy: the action may change the issue's own list (a retry that
    // queues its successor), and this card stays alive while it runs.
    const auto answer = answers[index].action;
    const auto keptIssue = issue;
    const juce::Component::SafePointer<Panel> self(this);
    busy = true;
    const bool settled = answer ? answer() : true;
    if (self == nullptr)
        return;
    if (settled && processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->removeIssue(keptIssue);
    if (self == nullptr)
        return;
    busy = false;
    // The sync its own action caused kept this card; one more removes it
    // once the issue has left the queue.
    if (settled)
        if (auto* view = dynamic_cast<QXVActionableIssueView*>(getParentComponent()))
        {
            const juce::Component::SafePointer<QXVActionableIssueView> safeView(view);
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
        shownQuestion = isUpdateCard() ? juce::String() : issue->getQuestion();
        const auto iconData = issue->getIcon();
        icon.setData(iconData.svg, iconData.size);
    }
    else
    {
        shownTitle = "Tessaly v" + getVersionText();
        shownText =
            isUpdateDownloadRunning(processorInterface) ? "Downloading update..." : "You're up to date!";
        shownQuestion.clear();
        icon.setData(QXVBinaryData::actionable_issue_panel_logo_icon_svg,
                     static_cast<size_t>(QXVBinaryData::actionable_issue_panel_logo_icon_svgSize));
    }
    const bool blocking = isBlockingCard();
    closeButton.setVisible(!blocking);
    navigator.setVisible(!blocking);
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
        const int cell = juce::jmax(0, (w - 2 * n) / n);
        for (int i = 0; i < n; ++i)
        {
            auto& button = *actionButtons[static_cast<size_t>(i)];
            button.setBounds(1 + i * (cell + 2), h - 40, cell, answerRowHeight);
            if (auto* style = dynamic_cast<QXVBS_ActionableIssuePanelButton*>(button.style.get()))
            {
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
    return getLocalBounds().reduced(corner);
}

void QXVActionableIssueView::Panel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const float wf = static_cast<float>(w);
    drawGradientPanel(g, getLocalBounds(), cornerSize);
    refreshTexts();
    g.setColour(juce::Colour(textColour));

    if (isUpdateCard())
    {
        drawIconCentredOn(g, icon, wf / 2.0f, 45.0f);
        g.setColour(juce::Colour(textColour));
        g.setFont(QXVFonts::inter14());
        g.drawText(shownTitle, juce::Rectangle<int>(12, 79, w - 24, 22), juce::Justification::centred, true);
        g.drawText(shownText, juce::Rectangle<int>(24, 113, w - 48, 22), juce::Justification::centred, true);
        g.setColour(juce::Colour(separatorColour));
        g.fillRect(0, 154, w, 1);
        textFontHeight = QXVFonts::inter14().getHeight();
        questionFontHeight = 0.0f;
        return;
    }

    drawIconCentredOn(g, icon, wf / 2.0f, 89.0f);
    g.setColour(juce::Colour(textColour));
    g.setFont(QXVFonts::inter14());
    // A text is drawn only when the paint reaches its box (grown for the ink
    // of the glyphs); its font is chosen either way.
    const auto reaches = [&g](juce::Rectangle<int> box) { return g.clipRegionIntersects(box.expanded(4)); };
    const juce::Rectangle<int> titleBox(12, 146, w - 24, 22), textBox(24, 172, w - 48, 48),
        questionBox(12, 256, w - 24, 24);
    if (reaches(titleBox))
        g.drawText(shownTitle, titleBox, juce::Justification::centred, true);

    const auto& textFont = chooseFittingFont(shownText, w - 48);
    textFontHeight = textFont.getHeight();
    g.setFont(textFont);
    if (reaches(textBox))
        g.drawFittedText(shownText, textBox, juce::Justification::centred, 4, 1.0f);

    const auto& questionFont = chooseFittingFont(shownQuestion, w - 24);
    questionFontHeight = questionFont.getHeight();
    g.setFont(questionFont);
    if (reaches(questionBox))
        g.drawText(shownQuestion, questionBox, juce::Justification::centred, true);

    // The dot grid, only when the paint reaches it (whatever repaints beneath
    // the card repaints the card over it), filled as one path: one edge table
    // instead of one per dot, the same pixels as the dots do not touch.
    const float left = wf / 2.0f - 38.0f;
    const auto grid = juce::Rectangle<float>(left, 228.0f, 74.0f, 14.0f).getSmallestIntegerContainer();
    if (!g.clipRegionIntersects(grid))
        return;
    ++dotGridDraws;
    juce::Path dots;
    for (int i = 0; i < 19; ++i)
        for (int j = 0; j < 4; ++j)
            dots.addEllipse(left + 4.0f * static_cast<float>(i), 228.0f + 4.0f * static_cast<float>(j), 2.0f,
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

    syncPanels();
    const auto* issues = queue();
    setVisible(issues != nullptr && issues->hasIssueToShowOnOpen());
}

QXVActionableIssueView::~QXVActionableIssueView()
{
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
    for (const auto& panel : panels)
        if (panel->getIssue() == issue)
            return panel.get();
    return nullptr;
}

void QXVActionableIssueView::syncPanels()
{
    auto* issues = queue();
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
    if (shown == nullptr)
        shown = defaultPanel.get();
    else
        defaultPanel->setVisible(false);
    shown->setVisible(true);
    shown->repaint();
    focusDisplayedPanel();

    if (displayed == nullptr)
        setVisible(false);
    resized();
    repaint();
}

QXVActionableIssueView::Panel& QXVActionableIssueView::getDisplayedPanel()
{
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
    for (auto& panel : panels)
    {
        if (panel->isUpdateCard())
            place(*panel, updateCardWidth,
                  height <= shortViewHeight ? updateCardHeight : tallUpdateCardHeight);
        else
            place(*panel, cardWidth, cardHeight);
    }
    place(*defaultPanel, cardWidth, cardHeight);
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
        syncPanels();
        setVisible(true);
    }
    else if (message->name == QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED)
        syncPanels();
}
