#pragma once

#include "constants/QXVViewColours.h"
#include "ui/instrument/QXVCredits.h"
#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVSvg.h"

#include <memory>

namespace QXVViewSizeDefines
{
// The editor window's size class: the account view's card follows it.
enum WindowSize
{
    Small = 0,
    Medium = 1,
    Large = 2
};
} // namespace QXVViewSizeDefines

// The account information's rows: "Version number:" and the running
// version with the plug-in format, read afresh on each OPEN_ACCOUNT_VIEW. It
// takes no clicks. Message thread only.
class QXVAccountInfoComponent : public QXVComponent
{
public:
    static constexpr int rowHeight = 18;

    explicit QXVAccountInfoComponent(QXVProcessorInterface* processorInterface);
    ~QXVAccountInfoComponent() override;

    void paint(juce::Graphics& g) override;
    void handleMessage(const QXVMessage* message) override;

    // Reads the version and the format into the values (no repaint).
    void refresh();

    const juce::StringArray& getLabels() const noexcept { return labels; }
    const juce::StringArray& getValues() const noexcept { return values; }

private:
    juce::StringArray labels;
    juce::StringArray values;

    JUCE_DECLARE_NON_COPYABLE(QXVAccountInfoComponent)
};

// The account panel: a card with the product's word mark, the running
// version and, when there are any, the credits in a scrolling area; a close
// button in its corner hides it. It shows no account data and sends nothing.
// Message thread only.
class QXVAccountView : public QXVFloatingPanelBase
{
public:
    static constexpr int creditsAreaWidth = 302;
    static constexpr int creditsAreaHeight = 68;
    static constexpr int creditsBarThickness = 4;
    static constexpr juce::uint32 creditsBarBackground = QXVPalette::accountView::creditsBarBackground;
    static constexpr juce::uint32 creditsBarThumb = QXVPalette::accountView::creditsBarThumb;

    // The word mark's bytes must outlive the view (embedded resources do);
    // without them the product's name is drawn in its place.
    QXVAccountView(QXVProcessorInterface* processorInterface, int windowSize, QXVCredits::CreditsList credits,
                   const void* wordMarkData, size_t wordMarkSize);
    ~QXVAccountView() override;

    // The card: 340 x 302 (size 0) or 340 x 378 (sizes 1 and 2), 106 lower
    // without credits, centred in the view.
    juce::Rectangle<int> getPanelBounds() const override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    QXVButton& getCloseButton() noexcept { return closeButton; }
    // Null without credits.
    juce::Viewport* getCreditsViewport() const noexcept { return creditsViewport.get(); }
    QXVCreditsComponent* getCreditsComponent() const noexcept;
    const QXVCredits::CreditsList& getCredits() const noexcept { return credits; }
    // The account information's area (its one row) in the view's coordinates.
    juce::Rectangle<int> getAccountInfoBounds() const;
    juce::String getVersionValue() const { return accountInfo.getValues()[0]; }
    QXVAccountInfoComponent& getAccountInfo() noexcept { return accountInfo; }
    // "Staging account info" while the staging back-end is chosen, else "Account info".
    juce::String getTitle() const;

private:
    int windowSize;
    QXVCredits::CreditsList credits;
    QXVButton closeButton;
    QXVAccountInfoComponent accountInfo;
    std::unique_ptr<juce::Viewport> creditsViewport;
    QXVSvg wordMark;

    JUCE_DECLARE_NON_COPYABLE(QXVAccountView)
};
