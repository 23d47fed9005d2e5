#include "QXVEngineArea.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

namespace
{
constexpr int synthModule = 52;

juce::ValueTree sessionTree(QXVProcessorInterface* processorInterface)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}

// The on/off properties of the five sound sources, in source order.
const char* const sourceActiveProperties[] = {"Wavetable1Active", "Wavetable2Active", "GranularActive",
                                              "SmartSubActive", "SamplerActive"};
} // namespace

QXVEngineArea::QXVEngineArea(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    oscillatorPanel1 = std::make_unique<QXVOscillatorPanel>(processorInterface);
    oscillatorPanel1->setOscillatorIndex(1);
    addAndMakeVisible(*oscillatorPanel1);
    oscillatorPanel2 = std::make_unique<QXVOscillatorPanel>(processorInterface);
    oscillatorPanel2->setOscillatorIndex(2);
    addAndMakeVisible(*oscillatorPanel2);
    granulatorPanel = std::make_unique<QXVGranulatorPanel>(processorInterface);
    addChildComponent(*granulatorPanel);
    smartOscPanel = std::make_unique<QXVSmartOscPanel>(processorInterface);
    addChildComponent(*smartOscPanel);
    samplerPanel = std::make_unique<QXVSamplerPanel>(processorInterface);
    addChildComponent(*samplerPanel);

    listenForMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);

    // Delivered at once on the message thread: this area and the tab bar
    // (built before it) return to the project's tab before this returns.
    postTab(storedEngineTab(processorInterface));
    updatePanelFrameCallbacks();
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

const char* QXVEngineArea::analyticsNameOf(int tab) noexcept
{
    switch (tab)
    {
    case 0:
        return "Wavetables";
    case 1:
        return "Granular";
    case 2:
        return "Sub and Sampler";
    default:
        return "";
    }
}

bool QXVEngineArea::isSourceOn(int source) const
{
    if (source < 0 || source > 4)
        return false;
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return false;
    const auto tree = graph->getNodeStateTree(synthModule);
    return tree.isValid() &&
           QXVSettingRules::boolValue(tree.getProperty(sourceActiveProperties[source]), false);
}

void QXVEngineArea::postTab(int tab)
{
    auto* processor = getProcessorInterface();
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab, {}, {}, {});
}

void QXVEngineArea::resized()
{
    oscillatorPanel1->setBounds(inset, inset, columnWidth, panelHeight);
    oscillatorPanel2->setBounds(inset + columnWidth + inset, inset, columnWidth, panelHeight);
    granulatorPanel->setBounds(inset, inset, 2 * columnWidth + inset, panelHeight);
    smartOscPanel->setBounds(inset, inset, columnWidth, panelHeight);
    samplerPanel->setBounds(inset + columnWidth + inset, inset, columnWidth, panelHeight);
}

void QXVEngineArea::visibilityChanged()
{
    QXVComponent::visibilityChanged();
    updatePanelFrameCallbacks();
}

void QXVEngineArea::updatePanelFrameCallbacks()
{
    // The area or the page it lies on hidden. What lies above the page (the
    // editor and its window) is the host's: a page is never suspended for it.
    auto* page = getParentComponent();
    const bool areaHidden = !isVisible() || (page != nullptr && !page->isVisible());
    for (juce::Component* panel : {static_cast<juce::Component*>(oscillatorPanel1.get()),
                                   static_cast<juce::Component*>(oscillatorPanel2.get()),
                                   static_cast<juce::Component*>(granulatorPanel.get()),
                                   static_cast<juce::Component*>(smartOscPanel.get()),
                                   static_cast<juce::Component*>(samplerPanel.get())})
        setFrameCallbacksSuspendedBelow(*panel, areaHidden || !panel->isVisible());
}

void QXVEngineArea::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED)
        selectTab(message->value1);
    else if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        correctTabAfterPresetLoad();
}

void QXVEngineArea::selectTab(const juce::var& value)
{
    // A value that is no number names no tab (the tab bar ignores it too).
    const auto number = QXVSettingRules::numericValue(value);
    if (!number.has_value())
        return;
    const int tab = juce::jlimit(0, 5, QXVSettingRules::intValue(value, 0));
    auto* processor = getProcessorInterface();
    const int previous = storedEngineTab(processor);
    const char* name = analyticsNameOf(tab);
    int toStore = previous;
    if (tab <= 2)
    {
        oscillatorPanel1->setVisible(tab == 0);
        oscillatorPanel2->setVisible(tab == 0);
        granulatorPanel->setVisible(tab == 1);
        smartOscPanel->setVisible(tab == 2);
        samplerPanel->setVisible(tab == 2);
        toStore = tab;
        updatePanelFrameCallbacks();
    }
    // An unchanged value tells the tree's listeners nothing.
    if (auto tree = sessionTree(processor); tree.isValid())
        tree.setProperty(viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE, toStore, nullptr);
    if (tab != previous && *name != 0)
        if (auto* analytics = processor != nullptr ? processor->getAnalyticsManager() : nullptr)
            analytics->trackInterfaceEvent("panel_opened", nlohmann::json{{"name", name}});
}

void QXVEngineArea::correctTabAfterPresetLoad()
{
    const int stored = storedEngineTab(getProcessorInterface());
    // The sources each tab shows, in the order they are tested.
    const auto showsASourceThatIsOn = [this](int tab)
    {
        switch (tab)
        {
        case 0:
            return isSourceOn(0) || isSourceOn(1);
        case 1:
            return isSourceOn(2);
        case 2:
            return isSourceOn(3) || isSourceOn(4);
        default:
            return false;
        }
    };
    if (showsASourceThatIsOn(stored))
        return;
    for (int tab = 0; tab <= 2; ++tab)
        if (showsASourceThatIsOn(tab))
        {
            postTab(tab);
            return;
        }
}
