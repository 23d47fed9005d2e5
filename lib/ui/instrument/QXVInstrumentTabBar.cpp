#include "QXVInstrumentTabBar.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "services/QXVProcessorInterface.h"

namespace
{
struct TabText
{
    const char* text;
    const char* tooltip;
};

constexpr TabText tabTexts[QXVInstrumentTab::numTabs] = {{"Wavetables", "View Wavetable Oscillators"},
                                                         {"Granular", "View Granular Sampler"},
                                                         {"Sub | Sample", "View Sub Oscillator and Sampler"},
                                                         {"Filters", "View Filters"},
                                                         {"FM | AM", "View FM/AM"},
                                                         {"Mix", "View Mixer"}};
} // namespace

QXVInstrumentTab::QXVInstrumentTab(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(22);
    button->setClickingTogglesState(false);
    button->onClick = [this]
    {
        if (tabType < 0)
            return;
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
            bus->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tabType, {}, {}, {});
    };
    button->onStateChange = [this] { repaint(); };
    addAndMakeVisible(*button);
}

QXVInstrumentTab::~QXVInstrumentTab() = default;

const char* QXVInstrumentTab::textOf(int type)
{
    return type >= 0 && type < numTabs ? tabTexts[type].text : "";
}

const char* QXVInstrumentTab::tooltipOf(int type)
{
    return type >= 0 && type < numTabs ? tabTexts[type].tooltip : "";
}

void QXVInstrumentTab::setTabType(int type)
{
    if (type < 0 || type >= numTabs)
        return;
    tabType = type;
    button->setButtonText(textOf(type));
    button->setTooltip(tooltipOf(type));
    setName(textOf(type));
}

void QXVInstrumentTab::paint(juce::Graphics& g)
{
    // The toggled tab sits on a raised plate with an accent line under it.
    if (!button->getToggleState())
        return;
    auto area = getLocalBounds().toFloat();
    g.setColour(juce::Colour(0xff2a2f37));
    g.fillRoundedRectangle(area.withTrimmedBottom(2.0f), 6.0f);
    g.setColour(juce::Colour(0xff8d7aff));
    g.fillRect(area.removeFromBottom(2.0f).reduced(12.0f, 0.0f));
}

void QXVInstrumentTab::resized()
{
    button->setBounds(getLocalBounds());
}

//==============================================================================
QXVInstrumentTabBar::QXVInstrumentTabBar(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    for (int k = 0; k < QXVInstrumentTab::numTabs; ++k)
    {
        auto tab = std::make_unique<QXVInstrumentTab>(processorInterface);
        tab->setTabType(k);
        addAndMakeVisible(*tab);
        tabs[static_cast<size_t>(k)] = std::move(tab);
    }
    tabs[0]->getButton().setToggleState(true, juce::dontSendNotification);
    tabs[3]->getButton().setToggleState(true, juce::dontSendNotification);
    listenForMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED);
}

QXVInstrumentTabBar::~QXVInstrumentTabBar() = default;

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
    for (int k = 0; k < QXVInstrumentTab::numTabs; ++k)
    {
        const int x = k < 3 ? k * tabWidth : processingGroupX + (k - 3) * tabWidth;
        tabs[static_cast<size_t>(k)]->setBounds(x, 0, tabWidth, QXVInstrumentTab::tabHeight);
    }
}

void QXVInstrumentTabBar::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED)
        return;
    const int clicked = QXVSettingRules::intValue(message->value1, -1);
    if (clicked < 0 || clicked >= QXVInstrumentTab::numTabs)
        return;
    const int first = clicked < 3 ? 0 : 3;
    for (int k = first; k < first + 3; ++k)
        tabs[static_cast<size_t>(k)]->getButton().setToggleState(k == clicked, juce::dontSendNotification);
    repaint();
}
