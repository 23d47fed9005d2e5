#include "QXVEngineArea.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

namespace
{
juce::ValueTree sessionTree(QXVProcessorInterface* processorInterface)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}
} // namespace

QXVEngineArea::QXVEngineArea(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    wavetablePanel1 = std::make_unique<QXVOscillatorPanel>(processorInterface);
    wavetablePanel1->setOscillatorIndex(1);
    addAndMakeVisible(*wavetablePanel1);
    wavetablePanel2 = std::make_unique<QXVOscillatorPanel>(processorInterface);
    wavetablePanel2->setOscillatorIndex(2);
    addAndMakeVisible(*wavetablePanel2);
    granulatorPanel = std::make_unique<QXVGranulatorPanel>(processorInterface);
    addChildComponent(*granulatorPanel);
    smartOscPanel = std::make_unique<QXVSmartOscPanel>(processorInterface);
    addChildComponent(*smartOscPanel);
    samplerPanel = std::make_unique<QXVSamplerPanel>(processorInterface);
    addChildComponent(*samplerPanel);

    listenForMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);

    // The tab bar and this area return to the project's tab once this arrives.
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, storedEngineTab(processorInterface),
                         {}, {}, {});
}

QXVEngineArea::~QXVEngineArea() = default;

int QXVEngineArea::storedEngineTab(QXVProcessorInterface* processorInterface)
{
    const auto& key = viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE;
    const auto stored = sessionTree(processorInterface).getProperty(key);
    if (stored.isVoid())
        return 0;
    const int tab = QXVSettingRules::intValue(stored, -1);
    if (tab >= 0 && tab <= 2)
        return tab;
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Stored engine tab " << stored.toString()
                                  << " is not one of 0 to 2; the Engine page opens on tab 0";
    return 0;
}

void QXVEngineArea::showEngineTab(int tab)
{
    if (tab < 0 || tab > 2)
        return;
    engineTab = tab;
    wavetablePanel1->setVisible(tab == 0);
    wavetablePanel2->setVisible(tab == 0);
    granulatorPanel->setVisible(tab == 1);
    smartOscPanel->setVisible(tab == 2);
    samplerPanel->setVisible(tab == 2);
    if (auto tree = sessionTree(getProcessorInterface()); tree.isValid())
        tree.setProperty(viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE, tab, nullptr);
}

void QXVEngineArea::resized()
{
    auto area = getLocalBounds();
    const int half = (area.getWidth() - 8) / 2;
    // The wavetable panels keep their own 340 x 406 layout, shrunk to fit a
    // half of this narrower area.
    const auto placeWavetablePanel = [](juce::Component& panel, juce::Rectangle<int> slot)
    {
        panel.setBounds(0, 0, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
        const float scale = juce::jmin(1.0f, static_cast<float>(slot.getWidth()) / QXVOscillatorPanel::panelWidth,
                                       static_cast<float>(slot.getHeight()) / QXVOscillatorPanel::panelHeight);
        panel.setTransform(juce::AffineTransform::scale(juce::jmax(scale, 0.01f))
                               .translated(static_cast<float>(slot.getX()), static_cast<float>(slot.getY())));
    };
    placeWavetablePanel(*wavetablePanel1, area.withWidth(half));
    placeWavetablePanel(*wavetablePanel2, area.withTrimmedLeft(half + 8));
    granulatorPanel->setBounds(area);
    placeWavetablePanel(*smartOscPanel, area.withWidth(half));
    samplerPanel->setBounds(area.withTrimmedLeft(half + 8));
}

void QXVEngineArea::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED)
        showEngineTab(QXVSettingRules::intValue(message->value1, -1));
    else if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        resized();
}
