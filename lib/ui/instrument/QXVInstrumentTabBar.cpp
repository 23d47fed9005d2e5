/*
 * Sets up the six tabs from small tables indexed by tab number and keeps the lit tab of each group
 * in the toggle states of their buttons. A button press changes nothing by itself: it travels as a
 * message to the bar, whose handler sets the toggles of one group without notification and
 * repaints the tabs that changed. A message posted from elsewhere thus takes the same path as a
 * click. A tab's paint method picks its look from its button's toggle, so a toggle changed by
 * other means needs a repaint of the tab as well.
 */
#include "QXVInstrumentTabBar.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVViewColours.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
// The graph node handed to the tab meters. The power buttons hold the same number in a constant of
// their own, so the two must change together.
constexpr int synthModule = 52;

struct TabText
{
    const char* text;
    const char* tooltip;
};

// Indexed by tab number. A tab added to numTabs without a row here would still compile and get
// null texts.
constexpr TabText tabTexts[QXVInstrumentTab::numTabs] = {{"Wavetables", "View Wavetable Oscillators"},
                                                         {"Granular", "View Granular Sampler"},
                                                         {"Sub | Sampler", "View Sub Oscillator and Sampler"},
                                                         {"Filters", "View Filters"},
                                                         {"FM | AM", "View FM/AM"},
                                                         {"Mix", "View Mixer"}};

// The power buttons' sources of the engine tabs (-1: none).
constexpr int firstSourceOf[QXVInstrumentTab::numTabs] = {0, 2, 3, -1, -1, -1};
// Read side by side with the table above: tab 2 has source 3 on its first button and source 4 on
// its second, while tab 1 has source 2 alone. A -1 here also keeps the second power button hidden.
constexpr int secondSourceOf[QXVInstrumentTab::numTabs] = {1, -1, 4, -1, -1, -1};

constexpr juce::uint32 selectedTopColour = QXVPalette::instrumentTabBar::selectedTop;
constexpr juce::uint32 selectedBottomColour = QXVPalette::instrumentTabBar::selectedBottom;
constexpr juce::uint32 selectedOutlineColour = QXVPalette::instrumentTabBar::selectedOutline;
constexpr juce::uint32 selectedLineColour = QXVPalette::instrumentTabBar::selectedLine;
constexpr juce::uint32 restingLineColour = QXVPalette::instrumentTabBar::restingLine;
constexpr juce::uint32 selectedTrackColour = QXVPalette::instrumentTabBar::selectedTrack;
constexpr juce::uint32 restingTrackColour = QXVPalette::instrumentTabBar::restingTrack;
constexpr juce::uint32 dividerColour = QXVPalette::instrumentTabBar::divider;
} // namespace

QXVInstrumentTab::QXVInstrumentTab(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::InstrumentTabButton);
    // The click must not flip the toggle itself, or a press on the tab already lit would switch it
    // off and leave its group with none.
    button->setClickingTogglesState(false);
    button->onClick = [this]
    {
        // A tab that has no number yet has nothing to announce.
        if (tabType < 0)
            return;
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
            bus->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tabType, {}, {}, {});
    };
    // Added before the power buttons, so that these lie in front of it and get the mouse first
    // where they overlap.
    addAndMakeVisible(*button);
    firstPowerButton = std::make_unique<QXVInstrumentTabPowerButton>(processorInterface);
    addAndMakeVisible(*firstPowerButton);
    secondPowerButton = std::make_unique<QXVInstrumentTabPowerButton>(processorInterface);
    // Added hidden; setTabType shows it for a tab with two sources.
    addChildComponent(*secondPowerButton);
}

QXVInstrumentTab::~QXVInstrumentTab() = default;

const char* QXVInstrumentTab::textOf(int type)
{
    // The range is tested before the index is used, so the -1 of a tab not yet set up cannot read
    // outside the table.
    return type >= 0 && type < numTabs ? tabTexts[type].text : "";
}

const char* QXVInstrumentTab::tooltipOf(int type)
{
    return type >= 0 && type < numTabs ? tabTexts[type].tooltip : "";
}

// Joins each source prefix to its side: type 0 with right false gives OSC_A_LEFT and OSC_B_LEFT.
// Types 3 and 4 and unknown numbers give an empty list, which setTabType takes to mean that the
// tab has no meter.
juce::StringArray QXVInstrumentTab::meterChannelsOf(int type, bool right)
{
    const char* side = right ? "_RIGHT" : "_LEFT";
    juce::StringArray prefixes;
    switch (type)
    {
    case 0:
        prefixes = {"OSC_A", "OSC_B"};
        break;
    case 1:
        prefixes = {"GRANULAR"};
        break;
    case 2:
        prefixes = {"SUB", "SAMPLER"};
        break;
    case 5:
        prefixes = {"ENGINE_OUTPUT"};
        break;
    default:
        break;
    }
    juce::StringArray channels;
    for (const auto& prefix : prefixes)
        channels.add(prefix + side);
    return channels;
}

void QXVInstrumentTab::setTabType(int type)
{
    if (type < 0 || type >= numTabs)
        return;
    tabType = type;
    setName(textOf(type));
    button->setButtonText(textOf(type));
    button->setTooltip(tooltipOf(type));

    if (firstSourceOf[type] >= 0)
        firstPowerButton->setSoundSource(firstSourceOf[type]);
    // The first button stays visible even without a source; the second appears here, and its
    // visibility later tells paint to draw the divider.
    if (secondSourceOf[type] >= 0)
    {
        secondPowerButton->setSoundSource(secondSourceOf[type]);
        secondPowerButton->setVisible(true);
    }

    using namespace QXVBinaryData;
    // Only the processing tabs put an icon on the tab button. On the engine tabs the icons belong
    // to the power buttons, which get them in setSoundSource.
    if (type == 3)
        setButtonIcon(*button, filter_icon_main_svg, static_cast<size_t>(filter_icon_main_svgSize));
    else if (type == 4)
        setButtonIcon(*button, freqmod_icon_svg, static_cast<size_t>(freqmod_icon_svgSize));
    else if (type == 5)
        setButtonIcon(*button, Mixer_Panel_Icon_svg, static_cast<size_t>(Mixer_Panel_Icon_svgSize));

    const auto left = meterChannelsOf(type, false);
    // Testing the left list is enough: both sides come from the same prefixes and are empty
    // together.
    if (!left.isEmpty())
    {
        auto* processor = getProcessorInterface();
        // Without a processor or a graph the meter is still created and laid out, but with a null
        // node.
        auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
        meter = std::make_unique<QXVInstrumentTabMeter>(processor);
        meter->setMeterSources(graph != nullptr ? graph->getNode(synthModule) : nullptr, {}, {});
        // A bar shows the loudest of its channels.
        meter->getLevels().setChannels(left, meterChannelsOf(type, true));
        meter->setCallVBlankCallback(true);
        // The meter lies over the tab button, so clicks on it have to pass through to reach the
        // button.
        meter->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*meter);
    }
    if (type >= 3)
    {
        // Sourceless and drawing nothing, so that clicks reach the tab button under them.
        firstPowerButton->setInterceptsMouseClicks(false, false);
        secondPowerButton->setInterceptsMouseClicks(false, false);
    }
    // The layout depends on the tab number and on the meter, both of which have just changed.
    resized();
    repaint();
}

void QXVInstrumentTab::paint(juce::Graphics& g)
{
    ++paintCount;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (button->getToggleState())
    {
        if (meter != nullptr)
            meter->backgroundColour = juce::Colour(selectedTrackColour);
        juce::Path plate;
        // The half-pixel inset puts the one-pixel outline on whole pixels. Only the top corners
        // are round, and jmax keeps the size from going negative before the tab has bounds.
        plate.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 9.0f,
                                  9.0f, true, true, false, false);
        g.setGradientFill(juce::ColourGradient(juce::Colour(selectedTopColour), 0.0f, 0.0f,
                                               juce::Colour(selectedBottomColour), 0.0f, h, false));
        g.fillPath(plate);
        g.setColour(juce::Colour(selectedOutlineColour));
        g.strokePath(plate, juce::PathStrokeType(1.0f));
        g.setColour(juce::Colour(selectedLineColour));
        // Centred on the lower edge, so 2 of its 4 pixels lie inside the tab; of the resting line
        // it is 1 of 2.
        g.drawLine(0.0f, h, w, h, 4.0f);
    }
    else
    {
        if (meter != nullptr)
            meter->backgroundColour = juce::Colour(restingTrackColour);
        g.setColour(juce::Colour(restingLineColour));
        g.drawLine(0.0f, h, w, h, 2.0f);
    }
    if (secondPowerButton->isVisible())
    {
        g.setColour(juce::Colour(dividerColour));
        // The column x = 29 is the gap between the two power buttons, which cover 1 to 28 and 30
        // to 57.
        g.fillRect(29, 8, 1, 16);
    }
}

void QXVInstrumentTab::resized()
{
    const int w = getWidth(), h = getHeight();
    firstPowerButton->setBounds(1, 1, 28, h - 2);
    secondPowerButton->setBounds(30, 1, 28, h - 2);
    switch (tabType)
    {
    case 0:
    case 2:
        // Starts just right of the second power button, which ends at 58.
        button->setBounds(59, 1, 106, h - 2);
        break;
    case 1:
        // With one power button the text can start at 30. In a tab 196 wide it gets 136 pixels and
        // ends at 166, short of the meter at 177.
        button->setBounds(30, 1, w - 60, h - 2);
        break;
    case 3:
    case 4:
        // Reaches 16 pixels past the tab's right edge, which moves the button's centre 8 pixels to
        // the right of the tab's.
        button->setBounds(0, 1, w + 16, h - 2);
        break;
    default:
        button->setBounds(0, 1, w, h - 2);
        break;
    }
    if (meter != nullptr)
        meter->setBounds(w - 19, 8, 10, 15);
}

//==============================================================================
QXVInstrumentTabBar::QXVInstrumentTabBar(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // The array index and the tab number are the same k; handleMessage and getSelectedTab rely on
    // this.
    for (int k = 0; k < QXVInstrumentTab::numTabs; ++k)
    {
        auto tab = std::make_unique<QXVInstrumentTab>(processorInterface);
        tab->setTabType(k);
        addAndMakeVisible(*tab);
        tabs[static_cast<size_t>(k)] = std::move(tab);
    }
    tabs[0]->getButton().setToggleState(true, juce::dontSendNotification);
    tabs[3]->getButton().setToggleState(true, juce::dontSendNotification);
    // Listening starts once the array is full, since the handler dereferences the tabs without a
    // null test.
    listenForMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED);
}

QXVInstrumentTabBar::~QXVInstrumentTabBar() = default;

// Reads the selection back from the toggles, as no separate copy of it is kept; the first lit tab
// of the group wins.
int QXVInstrumentTabBar::getSelectedTab(bool engineGroup) const
{
    const int first = engineGroup ? 0 : 3;
    for (int k = first; k < first + 3; ++k)
        if (tabs[static_cast<size_t>(k)]->getButton().getToggleState())
            return k;
    return -1;
}

void QXVInstrumentTabBar::resized()
{
    const int h = QXVInstrumentTab::tabHeight;
    // Engine tabs start at 0, 208 and 416, processing tabs at 700, 802 and 904; both steps leave a
    // gap of 12 pixels.
    for (int k = 0; k < 3; ++k)
        tabs[static_cast<size_t>(k)]->setBounds(k * engineTabStep, 0, engineTabWidth, h);
    for (int k = 3; k < QXVInstrumentTab::numTabs; ++k)
        tabs[static_cast<size_t>(k)]->setBounds(processingTabX + (k - 3) * processingTabStep, 0,
                                                processingTabWidth, h);
}

void QXVInstrumentTabBar::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED)
        return;
    // Without this test a value that is no number would fall back to 0 below and select the first
    // tab.
    if (!QXVSettingRules::numericValue(message->value1).has_value())
        return;
    // A negative tab reads as the first, as the engine area shows it; past
    // the last one nothing is selected.
    const int clicked = juce::jmax(0, QXVSettingRules::intValue(message->value1, 0));
    if (clicked >= QXVInstrumentTab::numTabs)
        return;
    // Only the tabs whose selection changed are drawn again.
    {
        // Limits the change to the clicked tab's group: for 4 the loop runs over 3 to 5 and leaves
        // 0 to 2 as they are.
        const int first = clicked < 3 ? 0 : 3;
        for (int k = first; k < first + 3; ++k)
        {
            auto& button = tabs[static_cast<size_t>(k)]->getButton();
            if (button.getToggleState() != (k == clicked))
            {
                // With a notification the change would count as a click and post the same message
                // again from within its own handler.
                button.setToggleState(k == clicked, juce::dontSendNotification);
                tabs[static_cast<size_t>(k)]->repaint();
            }
        }
    }
}
