/*
 * Draws a centred account card with a word mark or name, a title, a version line and, if there are
 * credits, a scrolling list of them. getPanelBounds is the base of the layout: resized places the
 * child components from it and paint draws the headings and separators at offsets from the same
 * card, so the two must be changed together. The version line is a separate component that
 * refreshes its text when OPEN_ACCOUNT_VIEW arrives, while the view itself reacts to the message
 * that hides floating panels.
 */
#include "QXVAccountView.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

namespace
{
constexpr juce::uint32 textColour = 0xffe4e4eb;
constexpr juce::uint32 fallbackTitleColour = 0xffa6aec0;
constexpr int closeButtonSize = 24;
constexpr int rowHeight = 18;
// Must equal the number of labels in QXVAccountInfoComponent, since the height reserved for the
// component comes from it.
constexpr int numInfoRows = 1; // "Version number:"
} // namespace

QXVAccountView::QXVAccountView(QXVProcessorInterface* processorInterface, int size,
                               QXVCredits::CreditsList creditsList, const void* wordMarkData,
                               size_t wordMarkSize)
    : QXVFloatingPanelBase(processorInterface), windowSize(size), credits(std::move(creditsList)),
      closeButton(processorInterface), accountInfo(processorInterface), wordMark(wordMarkData, wordMarkSize)
{
    wordMark.setColour(juce::Colour(textColour));

    addCloseButton(closeButton);

    // Tests the member, as the constructor's argument has already been moved from. With no credits
    // there is no viewport, and its absence is what the layout and painting check.
    if (!credits.empty())
    {
        creditsViewport = std::make_unique<juce::Viewport>();
        // The true flag makes the viewport own the component and delete it.
        creditsViewport->setViewedComponent(new QXVCreditsComponent(credits), true);
        creditsViewport->setScrollBarThickness(creditsBarThickness);
        auto& bar = creditsViewport->getVerticalScrollBar();
        bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(creditsBarBackground));
        bar.setColour(juce::ScrollBar::thumbColourId, juce::Colour(creditsBarThumb));
        addAndMakeVisible(*creditsViewport);
    }

    addAndMakeVisible(accountInfo);
}

QXVAccountView::~QXVAccountView() = default;

QXVCreditsComponent* QXVAccountView::getCreditsComponent() const noexcept
{
    return creditsViewport != nullptr
               ? dynamic_cast<QXVCreditsComponent*>(creditsViewport->getViewedComponent())
               : nullptr;
}

// An unrecognised size gives an empty card, for which paint stops early. Otherwise the card is
// centred: Medium with credits in an 800 x 600 view lands at (230, 111).
juce::Rectangle<int> QXVAccountView::getPanelBounds() const
{
    int width = 0, height = 0;
    if (windowSize == QXVViewSizeDefines::Small)
        width = 340, height = 302;
    else if (windowSize == QXVViewSizeDefines::Medium || windowSize == QXVViewSizeDefines::Large)
        width = 340, height = 378;
    // Without credits the card loses 106 pixels, so 302 becomes 196 and 378 becomes 272. The test
    // keeps an empty card's height at 0 instead of letting it go negative.
    if (creditsViewport == nullptr)
        height = height < 107 ? 0 : height - 106;
    return {getWidth() / 2 - width / 2, getHeight() / 2 - height / 2, width, height};
}

juce::Rectangle<int> QXVAccountView::getAccountInfoBounds() const
{
    const auto card = getPanelBounds();
    // A card 340 wide gives 288 x 14: the last row needs no gap below it, hence the 4 taken off.
    return {card.getX() + 26, card.getY() + 103, card.getWidth() - 52, rowHeight * numInfoRows - 4};
}

void QXVAccountView::resized()
{
    QXVFloatingPanelBase::resized();
    const auto card = getPanelBounds();
    closeButton.setBounds(card.getRight() - 34, card.getY() + 10, closeButtonSize, closeButtonSize);
    accountInfo.setBounds(getAccountInfoBounds());
    if (creditsViewport != nullptr)
    {
        creditsViewport->setBounds(card.getX() + 26, card.getY() + 240, creditsAreaWidth, creditsAreaHeight);
        if (auto* component = getCreditsComponent())
        {
            // The text height depends on the wrapping width, so the width is settled first. The
            // list scrolls once that height exceeds the viewport's.
            const int width = getAccountInfoBounds().getWidth();
            component->setSize(width, component->getTextHeight(width));
        }
    }
}

void QXVAccountView::paint(juce::Graphics& g)
{
    paintPanel(g);
    const auto card = getPanelBounds();
    if (card.isEmpty())
        return;
    const auto x = static_cast<float>(card.getX());
    const auto y = static_cast<float>(card.getY());
    const auto w = static_cast<float>(card.getWidth());

    // The mark is 16 high and centred on y + 31.5, the middle of the 63 pixel band above the first
    // separator. The fallback name is centred in the same band.
    if (wordMark.hasData())
        wordMark.drawAt(g, {x, y + 31.5f - 8.0f, w, 16.0f}, juce::Justification::horizontallyCentred);
    else
    {
        g.setFont(QXVFonts::display16());
        g.setColour(juce::Colour(fallbackTitleColour));
        juce::String name = "Tessaly";
        // The processor's own name replaces the literal whenever a processor can be reached.
        if (processorInterface != nullptr)
            if (auto* processor = processorInterface->getProcessor())
                name = processor->getName();
        g.drawText(name.toUpperCase(), juce::Rectangle<float>(x, y, w, 63.0f), juce::Justification::centred,
                   false);
    }

    const auto clear = juce::Colours::transparentBlack;
    drawSeparatorLine(g, y + 63.0f, x + 24.0f, x + w - 24.0f, clear);
    if (creditsViewport != nullptr)
        drawSeparatorLine(g, y + 201.0f, x + 24.0f, x + w - 24.0f, clear);

    g.setColour(juce::Colour(textColour));
    g.setFont(QXVFonts::inter14());
    g.drawText(getTitle(), juce::Rectangle<float>(x, y + 75.0f, w, 16.0f), juce::Justification::centred,
               false);
    // Uses the colour and font set for the title. Like the title, it sits 12 pixels below its
    // separator, 213 against 201.
    if (creditsViewport != nullptr)
        g.drawText("Credits", juce::Rectangle<float>(x, y + 213.0f, w, 16.0f), juce::Justification::centred,
                   false);
}

juce::String QXVAccountView::getTitle() const
{
    const auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    // Read whenever the title is painted, so a changed setting shows at the next repaint. Without
    // settings, or with the key unset, the plain title is used.
    const bool staging =
        settings != nullptr &&
        static_cast<bool>(settings->getProperty(globalSettingsKeys().POINT_TO_STAGING, false));
    return staging ? "Staging account info" : "Account info";
}

void QXVAccountView::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS)
        setVisible(false);
}

QXVAccountInfoComponent::QXVAccountInfoComponent(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), labels({"Version number:"})
{
    // Clicks pass through to whatever lies behind, as the text has nothing to click.
    setInterceptsMouseClicks(false, false);
    listenForMessage(QXVMessageNames::OPEN_ACCOUNT_VIEW);
}

QXVAccountInfoComponent::~QXVAccountInfoComponent() = default;

void QXVAccountInfoComponent::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::OPEN_ACCOUNT_VIEW)
        refresh();
}

void QXVAccountInfoComponent::refresh()
{
    juce::String format;
    if (processorInterface != nullptr)
        if (auto* processor = processorInterface->getProcessor())
        {
            const auto type = static_cast<int>(processor->wrapperType);
            // A wrapper type outside the expected range leaves the format empty instead of being
            // looked up.
            if (type >= 0 && type <= 8)
                format = juce::AudioProcessor::getWrapperTypeDescription(processor->wrapperType);
        }
    auto value = (getVersionText() + " (" + format + ")").trim();
    if (value.isEmpty())
        value = "-";
    // Values pair with labels by index, so a new label needs its value added here in the same
    // position.
    values = juce::StringArray(value);
}

void QXVAccountInfoComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(textColour));
    g.setFont(QXVFonts::inter10());
    const int half = getWidth() / 2;
    for (int i = 0; i < labels.size(); ++i)
    {
        const int y = rowHeight * i;
        g.drawText(labels[i], juce::Rectangle<int>(0, y, half, 14), juce::Justification::centredLeft, true);
        // Before the first refresh the array is empty, and JUCE returns an empty string for a
        // missing index, so just the label appears. At a width of 288, labels and values get 144
        // pixels each.
        g.drawText(values[i], juce::Rectangle<int>(half, y, half, 14), juce::Justification::centredLeft,
                   true);
    }
}
