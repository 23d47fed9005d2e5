#pragma once

#include "managers/notices/QXVIssues.h"
#include "ui/instrument/QXVChangelogViewport.h"
#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVWrappedText.h"

#include <memory>
#include <vector>

class QXVActionableIssueManagerInterface;

// The pop-up of the queued issues: over a dimmed editor, one card per queued
// issue (icon, title, text, question and a row of answers; update offers with
// their version's release notes), the displayed one shown, and a navigator
// through the queue when it holds two or more. With nothing queued it shows a
// card with the product's logo, version and update state. It opens on
// SHOW_ACTIONABLE_ISSUE_POPUP, closes on HIDE_ACTIONABLE_ISSUE_POPUP and
// HIDE_ALL_FLOATING_PANELS, follows ACTIONABLE_ISSUE_QUEUE_CHANGED, and is
// shown from the start when a queued issue asks to be. An urgent issue (one
// that pops up by itself) blocks: its card has no close cross and no
// navigator, so it is left only through an answer. Message thread only.
class QXVActionableIssueView : public QXVFloatingPanelBase
{
public:
    static constexpr int cardWidth = 332;
    static constexpr int cardHeight = 340;
    static constexpr int updateCardWidth = 420;
    static constexpr int updateCardHeight = 376;
    static constexpr int tallUpdateCardHeight = 440;
    // Views at most this high get the short update card.
    static constexpr int shortViewHeight = 432;
    static constexpr int centreX = 550, centreY = 295;

    // One issue's card (or the card of the empty queue).
    class Panel : public QXVComponent
    {
    public:
        using IssuePtr = std::shared_ptr<QXVIssues::IssueBase>;

        // "2/5" and the arrows that step through the queue.
        class IssueNavigator : public QXVComponent
        {
        public:
            explicit IssueNavigator(QXVProcessorInterface* processorInterface);
            ~IssueNavigator() override;
            void paint(juce::Graphics& g) override;
            void resized() override;

            QXVButton previousButton;
            QXVButton nextButton;
            // The text drawn at the last paint ("" when fewer than two are queued).
            juce::String shownText;
        };

        // Where the card's texts go, in which faces and lines. A card whose
        // texts fit the plain 332 x 340 layout keeps it; one whose do not grows,
        // first in height, then to the update card's width, then to smaller
        // faces, up to the height it is allowed (the tall update card's at
        // most): it wraps every line and shortens only a word too wide for a
        // line (in its middle). Only texts beyond the largest card lose lines.
        struct TextLayout
        {
            int width = cardWidth, height = cardHeight;
            juce::Font titleFont, textFont, questionFont;
            juce::StringArray titleLines, textLines, questionLines;
            // Each text's lines are centred, one font height apart, in its box.
            juce::Rectangle<int> titleBox, textBox, questionBox;
            // The top of the dot grid (19 x 4 dots, 74 x 14), 8 below the text's box
            // and 28 above the question's.
            int gridTop = 228;
            bool elided = false; // a word shortened in its middle
            bool cut = false;    // lines left out or a line cut at its end
        };

        Panel(QXVProcessorInterface* processorInterface, IssuePtr issue);
        ~Panel() override;

        void paint(juce::Graphics& g) override;
        void resized() override;
        // The card's inside less the rounded corners' strips (its gradient is opaque).
        juce::Rectangle<int> getOpaqueCover() const override;

        const IssuePtr& getIssue() const noexcept { return issue; }
        bool isUpdateCard() const;
        bool isBlockingCard() const;
        bool isBusy() const noexcept { return busy; }
        QXVButton& getCloseButton() noexcept { return closeButton; }
        IssueNavigator& getNavigator() noexcept { return navigator; }
        const std::vector<std::unique_ptr<QXVButton>>& getActionButtons() const noexcept
        {
            return actionButtons;
        }
        QXVChangelogViewport* getChangelog() const noexcept { return changelog.get(); }
        // The texts as the last paint drew them (the default card's are read at each paint).
        const juce::String& getShownTitle() const noexcept { return shownTitle; }
        const juce::String& getShownText() const noexcept { return shownText; }
        const juce::String& getShownQuestion() const noexcept { return shownQuestion; }
        // The card's size for its texts when it may be at most maxHeight high
        // (an update card's size is the view's to choose).
        juce::Point<int> getCardSize(int maxHeight);
        // The layout the last paint drew (or the last size was chosen with).
        const TextLayout& getTextLayout() const noexcept { return layout; }
        // The height of the font the text and the question were drawn in.
        float getTextFontHeight() const noexcept { return textFontHeight; }
        float getQuestionFontHeight() const noexcept { return questionFontHeight; }
        // How often the card was drawn (a paint beneath it that blits its image does not draw it).
        int getPaintCount() const noexcept { return paints; }

        // Reads the texts again and draws the card again when one changed
        // (the card is kept as an image, drawn again only when it repaints).
        void checkTexts();

        // The 12, 10 or 8 pt face in which the text fits the width on one line.
        static const juce::Font& chooseFittingFont(const juce::String& text, int width);

    private:
        void runAnswer(size_t index);
        void hideView();
        void refreshTexts();
        // Lays the texts out again when they, the allowed height or the given
        // width (0: the card's choice) changed since the last layout.
        void layOutTexts(int maxHeight, int width);

        juce::Path outline;
        QXVSvg icon;
        std::vector<std::unique_ptr<QXVButton>> actionButtons;
        QXVButton closeButton;
        IssueNavigator navigator;
        std::unique_ptr<QXVChangelogViewport> changelog;
        IssuePtr issue;
        std::vector<QXVIssues::IssueBase::ButtonDescription> answers;
        bool busy = false;
        juce::String shownTitle, shownText, shownQuestion;
        float textFontHeight = 0.0f, questionFontHeight = 0.0f;
        int paints = 0;
        TextLayout layout;
        juce::String laidTitle, laidText, laidQuestion;
        int laidMaxHeight = -1, laidWidth = -1;
        bool laidOut = false;

        JUCE_DECLARE_NON_COPYABLE(Panel)
    };

    explicit QXVActionableIssueView(QXVProcessorInterface* processorInterface);
    ~QXVActionableIssueView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void handleMessage(const QXVMessage* message) override;

    // Brings the cards in line with the queue and shows the displayed issue's
    // card (the default card when none); hides the view when the queue is empty.
    void syncPanels();
    // The displayed card takes the keyboard focus when it is on screen.
    void focusDisplayedPanel();

    const std::vector<std::unique_ptr<Panel>>& getPanels() const noexcept { return panels; }
    Panel& getDefaultPanel() noexcept { return *defaultPanel; }
    // The card on show (the default card when no issue card is).
    Panel& getDisplayedPanel();
    // The displayed issue's title ("" for the default card).
    juce::String getShownTitle();
    // The displayed card's close cross.
    QXVButton& getCloseButton() { return getDisplayedPanel().getCloseButton(); }

private:
    QXVActionableIssueManagerInterface* queue() const;
    Panel* findPanel(const Panel::IssuePtr& issue) const;

    std::vector<std::unique_ptr<Panel>> panels;
    std::unique_ptr<Panel> defaultPanel;

    JUCE_DECLARE_NON_COPYABLE(QXVActionableIssueView)
};
