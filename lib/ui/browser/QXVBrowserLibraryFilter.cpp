/*
 * Builds two small button rows of the browser: the library toggles and the Reset and Shuffle pair.
 * Both set up their buttons in the constructor through a local factory, and pass clicks on through
 * public callbacks that the owner may assign later. The toggles hold the filter state themselves;
 * the owner reads it after onFilterChanged and writes it back through setStates. Reset and Shuffle
 * hold no state. Layout is in whole pixels, with one pixel left free between neighbouring cells.
 */
#include "QXVBrowserLibraryFilter.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

QXVBrowserLibraryFilter::QXVBrowserLibraryFilter(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    using namespace QXVBinaryData;
    const auto& help = QXVHelpTexts::browserFilters();
    userButton = makeToggle(browser_filter_user_icon_svg, browser_filter_user_icon_svgSize, help.userContent);
    favoritesButton =
        makeToggle(browser_filter_favorites_icon_svg, browser_filter_favorites_icon_svgSize, help.favorites);
    downloadedButton = makeToggle(browser_filter_downloaded_icon_svg, browser_filter_downloaded_icon_svgSize,
                                  help.downloads);
}

QXVBrowserLibraryFilter::~QXVBrowserLibraryFilter() = default;

std::unique_ptr<QXVButton> QXVBrowserLibraryFilter::makeToggle(const void* svg, int svgSize,
                                                               const juce::String& tooltip)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::FlatSVG);
    auto& style = *button->style;
    style.icon = QXVSvg(svg, static_cast<size_t>(svgSize));
    // Resting grey, bright under the mouse, the accent while on.
    style.colourOff = QXVPalette::grey4;
    style.colourOffOver = QXVPalette::grey2;
    style.colourOn = QXVPalette::violet2;
    style.colourOnOver = QXVPalette::violet1;
    button->setClickingTogglesState(true);
    button->setTooltip(tooltip);
    // The callback is looked up at click time, so the owner can set or replace it after
    // construction, and an unset one is skipped. The button has already toggled by then, so the
    // getters give the new state.
    button->onClick = [this]
    {
        if (onFilterChanged)
            onFilterChanged();
    };
    addAndMakeVisible(*button);
    return button;
}

void QXVBrowserLibraryFilter::setStates(bool userOnly, bool favoritesOnly, bool downloadedOnly)
{
    // Without notification, showing a state does not come back to the owner as a filter change.
    userButton->setToggleState(userOnly, juce::dontSendNotification);
    favoritesButton->setToggleState(favoritesOnly, juce::dontSendNotification);
    downloadedButton->setToggleState(downloadedOnly, juce::dontSendNotification);
}

void QXVBrowserLibraryFilter::paint(juce::Graphics& g)
{
    // The first of the four cells names the row.
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    g.drawText("Library", 0, 0, cellWidth - 1, getHeight(), juce::Justification::centred, true);
}

void QXVBrowserLibraryFilter::resized()
{
    const int h = getHeight();
    // With 57 px cells the buttons start at 57, 114 and 171. The last takes whatever width
    // remains, for example 59 px of 230, and the limit of 0 covers a component narrower than three
    // cells.
    userButton->setBounds(cellWidth, 0, cellWidth - 1, h);
    favoritesButton->setBounds(2 * cellWidth, 0, cellWidth - 1, h);
    downloadedButton->setBounds(3 * cellWidth, 0, juce::jmax(0, getWidth() - 3 * cellWidth), h);
}

QXVBrowserClearShuffle::QXVBrowserClearShuffle(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    // The callback is passed as a pointer to member, not as a function: onReset and onShuffle are
    // still empty during construction, so a copy taken here would stay empty.
    const auto make = [&](const juce::String& text, const juce::String& tooltip, const void* svg, int svgSize,
                          std::function<void()> QXVBrowserClearShuffle::*callback)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::TextAndSVGCentered);
        button->style->icon = QXVSvg(svg, static_cast<size_t>(svgSize));
        button->style->colourOff = QXVPalette::grey4;
        button->style->colourOffOver = QXVPalette::grey2;
        // These are plain push buttons; there is no on state to colour or to read back.
        button->setClickingTogglesState(false);
        button->setButtonText(text);
        button->setTooltip(tooltip);
        button->onClick = [this, callback]
        {
            // The member is read through this on each click, so the callback assigned at that
            // moment is the one that runs.
            if (this->*callback)
                (this->*callback)();
        };
        addAndMakeVisible(*button);
        return button;
    };
    using namespace QXVBinaryData;
    resetButton = make("Reset", "Reset Search", Eraser_Icon_24x24_svg, Eraser_Icon_24x24_svgSize,
                       &QXVBrowserClearShuffle::onReset);
    shuffleButton = make("Shuffle", "Shuffle Search", browser_shuffle_icon_svg, browser_shuffle_icon_svgSize,
                         &QXVBrowserClearShuffle::onShuffle);
}

QXVBrowserClearShuffle::~QXVBrowserClearShuffle() = default;

void QXVBrowserClearShuffle::resized()
{
    // At a width of 115, half is 57: Reset covers 0 to 56, pixel 57 stays free and Shuffle takes
    // the 57 px from 58. An odd remainder goes to Shuffle. The top pixel row is left free as well.
    const int half = getWidth() / 2;
    resetButton->setBounds(0, 1, half, juce::jmax(0, getHeight() - 1));
    shuffleButton->setBounds(half + 1, 1, juce::jmax(0, getWidth() - half - 1),
                             juce::jmax(0, getHeight() - 1));
}
