#pragma once

#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/toolkit/QXVButton.h"

// The pop-up of the queued notices: over a dimmed editor, a card with the
// present notice's title and text and a close button. It opens on
// SHOW_ACTIONABLE_ISSUE_POPUP, closes on HIDE_ACTIONABLE_ISSUE_POPUP and
// follows ACTIONABLE_ISSUE_QUEUE_CHANGED; it is shown from the start when a
// queued notice asks to be shown at once. The answer buttons and the queue's
// navigator are not drawn yet. Message thread only.
class QXVActionableIssueView : public QXVFloatingPanelBase
{
public:
    static constexpr int cardWidth = 340;
    static constexpr int cardHeight = 160;

    explicit QXVActionableIssueView(QXVProcessorInterface* processorInterface);
    ~QXVActionableIssueView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // The card's rectangle, centred in the view.
    juce::Rectangle<int> getCardBounds() const;
    const juce::String& getShownTitle() const noexcept { return title; }
    QXVButton& getCloseButton() noexcept { return closeButton; }

private:
    void readPresentIssue();

    QXVButton closeButton;
    juce::String title;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE(QXVActionableIssueView)
};
