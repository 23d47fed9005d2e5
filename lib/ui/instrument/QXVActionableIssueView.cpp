#include "QXVActionableIssueView.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/QXVActionableIssueManager.h"
#include "managers/QXVIssues.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

namespace
{
constexpr juce::uint32 textColour = 0xffe4e4eb;
constexpr juce::uint32 emptyQueueColour = 0xffa6aec0;

QXVActionableIssueManagerInterface* issueManagerOf(QXVProcessorInterface* processorInterface)
{
    return processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
}
} // namespace

QXVActionableIssueView::QXVActionableIssueView(QXVProcessorInterface* processorInterface)
    : QXVFloatingPanelBase(processorInterface), closeButton(processorInterface)
{
    addCloseButton(closeButton);

    listenForMessage(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
    listenForMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    listenForMessage(QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP);

    readPresentIssue();
    const auto* issues = issueManagerOf(processorInterface);
    setVisible(issues != nullptr && issues->hasIssueToShowOnOpen());
}

QXVActionableIssueView::~QXVActionableIssueView() = default;

juce::Rectangle<int> QXVActionableIssueView::getCardBounds() const
{
    return {getWidth() / 2 - cardWidth / 2, getHeight() / 2 - cardHeight / 2, cardWidth, cardHeight};
}

void QXVActionableIssueView::resized()
{
    QXVFloatingPanelBase::resized();
    const auto card = getCardBounds();
    closeButton.setBounds(card.getRight() - 34, card.getY() + 10, 24, 24);
}

void QXVActionableIssueView::paint(juce::Graphics& g)
{
    paintPanel(g);
    const auto card = getCardBounds();
    drawGradientPanel(g, card, getPanelCornerSize());
    const auto inner = card.reduced(24, 0);
    g.setColour(juce::Colour(title.isNotEmpty() ? textColour : emptyQueueColour));
    g.setFont(QXVFonts::inter14());
    g.drawText(title.isNotEmpty() ? title : juce::String("No notices"),
               inner.withY(card.getY() + 14).withHeight(20), juce::Justification::centredLeft, true);
    g.setColour(juce::Colour(textColour));
    g.setFont(QXVFonts::inter10());
    g.drawFittedText(text, inner.withY(card.getY() + 46).withHeight(card.getHeight() - 62),
                     juce::Justification::topLeft, 7, 1.0f);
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
        readPresentIssue();
        setVisible(true);
    }
    else if (message->name == QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED)
    {
        readPresentIssue();
        repaint();
    }
}

void QXVActionableIssueView::readPresentIssue()
{
    title.clear();
    text.clear();
    if (auto* issues = issueManagerOf(processorInterface))
        if (const auto issue = issues->getPresentIssue())
        {
            title = issue->getTitle();
            text = issue->getDescription();
        }
}
