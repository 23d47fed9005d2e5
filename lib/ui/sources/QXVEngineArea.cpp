/*
 * Shows one engine tab's panels and hides the rest, with the session tree, not a member, holding
 * the selected tab. A tab change travels over the message bus: postTab sends it, handleMessage
 * receives it, and selectTab builds missing panels, switches visibility, stores the tab and
 * reports the change. A finished preset load takes the same route when correctTabAfterPresetLoad
 * picks another tab. Sources are numbered 0 to 4 throughout, and panelOf turns such a number into
 * a panel or null. Code that changes which panels are visible must call updatePanelFrameCallbacks
 * afterwards.
 */
#include "QXVEngineArea.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

namespace
{
// The node whose state tree holds the on/off properties listed below.
constexpr int synthModule = 52;

// Without a processor or session this gives an invalid tree: reads from it yield void, but writers
// must test isValid() first. The returned ValueTree is a handle to shared data, so setting a
// property on it changes the session itself.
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

    // Subscribing has to come before the post below, or this area would miss its own message and
    // keep both oscillator panels visible whatever tab is stored.
    listenForMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);

    // Delivered at once on the message thread: this area and the tab bar
    // (built before it) return to the project's tab before this returns.
    postTab(storedEngineTab(processorInterface));
    // Also covers the case where postTab found no message bus, so that selectTab never ran.
    updatePanelFrameCallbacks();
}

QXVEngineArea::~QXVEngineArea() = default;

int QXVEngineArea::storedEngineTab(QXVProcessorInterface* processorInterface)
{
    const auto& key = viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE;
    const auto stored = sessionTree(processorInterface).getProperty(key);
    if (stored.isVoid())
        return 0;
    // The fallback of -1 lies outside 0 to 2, so a value that falls back to it ends in the warning
    // instead of passing for tab 0.
    const int tab = QXVSettingRules::intValue(stored, -1);
    if (tab >= 0 && tab <= 2)
        return tab;
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Stored engine tab " << stored.toString()
                                  << " is not one of 0 to 2; the Engine page opens on tab 0";
    return 0;
}

// The empty name doubles as "send no event": selectTab tests its first character before tracking.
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

// The source number indexes sourceActiveProperties, hence the range check. A missing graph, node
// or property reads as off, so a preset load without them leaves the tab where it is.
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

// The tab travels as the first value, which handleMessage reads as value1. Without a message bus
// nothing happens.
void QXVEngineArea::postTab(int tab)
{
    auto* processor = getProcessorInterface();
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab, {}, {}, {});
}

// Null means either a number outside 0 to 4 or a panel not built yet, so callers that loop over
// all sources test the result.
juce::Component* QXVEngineArea::panelOf(int source) const noexcept
{
    switch (source)
    {
    case 0:
        return oscillatorPanel1.get();
    case 1:
        return oscillatorPanel2.get();
    case 2:
        return granulatorPanel.get();
    case 3:
        return smartOscPanel.get();
    case 4:
        return samplerPanel.get();
    default:
        return nullptr;
    }
}

juce::Component& QXVEngineArea::buildPanel(int source)
{
    // Sources 0 and 1 return here because the constructor built them, which leaves the final else
    // below to the sampler.
    if (auto* built = panelOf(source))
        return *built;
    auto* processor = getProcessorInterface();
    juce::Component* panel = nullptr;
    if (source == 2)
        panel = (granulatorPanel = std::make_unique<QXVGranulatorPanel>(processor)).get();
    else if (source == 3)
        panel = (smartOscPanel = std::make_unique<QXVSmartOscPanel>(processor)).get();
    else
        panel = (samplerPanel = std::make_unique<QXVSamplerPanel>(processor)).get();
    // In front of the panels of lower sources (and their shadows), as if
    // built with them in source order; its shadow goes behind it.
    int index = 0;
    // With panels 0, 1 and 4 at child indexes 0, 1 and 2 (shadows aside), building source 3 gives
    // index 2: it takes the sampler's place and pushes the sampler forward to 3.
    for (int lower = 0; lower < source; ++lower)
        if (auto* other = panelOf(lower))
            index = juce::jmax(index, getIndexOfChildComponent(other) + 1);
    addChildComponent(panel, index);
    // A new child does not trigger resized(), so the panel gets its bounds here.
    layOutPanel(source);
    updatePanelFrameCallbacks();
    return *panel;
}

QXVGranulatorPanel& QXVEngineArea::getGranulatorPanel()
{
    buildPanel(2);
    return *granulatorPanel;
}

QXVSmartOscPanel& QXVEngineArea::getSmartOscPanel()
{
    buildPanel(3);
    return *smartOscPanel;
}

QXVSamplerPanel& QXVEngineArea::getSamplerPanel()
{
    buildPanel(4);
    return *samplerPanel;
}

void QXVEngineArea::layOutPanel(int source)
{
    auto* panel = panelOf(source);
    if (panel == nullptr)
        return;
    // The right column starts at 7 + 340 + 7 = 354 and ends at 694. The granulator, 2 * 340 + 7 =
    // 687 wide from x = 7, ends at the same edge. None of this depends on the area's own size.
    const int rightColumn = inset + columnWidth + inset;
    switch (source)
    {
    case 0:
    case 3:
        panel->setBounds(inset, inset, columnWidth, panelHeight);
        break;
    case 1:
    case 4:
        panel->setBounds(rightColumn, inset, columnWidth, panelHeight);
        break;
    default:
        panel->setBounds(inset, inset, 2 * columnWidth + inset, panelHeight);
        break;
    }
}

void QXVEngineArea::resized()
{
    for (int source = 0; source < 5; ++source)
        layOutPanel(source);
}

// JUCE makes this call when the area's own visible flag changes, not when its page's does.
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
    // Without a parent, the area's own flag decides alone.
    const bool areaHidden = !isVisible() || (page != nullptr && !page->isVisible());
    for (int source = 0; source < 5; ++source)
        if (auto* panel = panelOf(source))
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
    // Out-of-range numbers are pulled in: -3 becomes 0 and 9 becomes 5. Tabs 3 to 5 leave the
    // panels as they are.
    const int tab = juce::jlimit(0, 5, QXVSettingRules::intValue(value, 0));
    auto* processor = getProcessorInterface();
    // Read before the write below, which would otherwise make every change look like none.
    const int previous = storedEngineTab(processor);
    const char* name = analyticsNameOf(tab);
    int toStore = previous;
    if (tab <= 2)
    {
        // Building comes before the visibility loop, since that loop skips panels that do not
        // exist.
        if (tab == 1)
            buildPanel(2);
        else if (tab == 2)
        {
            buildPanel(3);
            buildPanel(4);
        }
        for (int source = 0; source < 5; ++source)
            if (auto* panel = panelOf(source))
                panel->setVisible(source <= 1 ? tab == 0 : (source == 2 ? tab == 1 : tab == 2));
        toStore = tab;
        // buildPanel suspended a new panel while it was still hidden; this lifts it now that the
        // panel is visible.
        updatePanelFrameCallbacks();
    }
    // An unchanged value tells the tree's listeners nothing.
    if (auto tree = sessionTree(processor); tree.isValid())
        tree.setProperty(viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE, toStore, nullptr);
    // Reposting the stored tab, as the constructor does, sends no event. Tabs 3 to 5 differ from
    // the stored one but have no name, so they send none either.
    if (tab != previous && *name != 0)
        if (auto* analytics = processor != nullptr ? processor->getAnalyticsManager() : nullptr)
            analytics->trackInterfaceEvent("panel_opened", nlohmann::json{{"name", name}});
}

// The stored tab stays if one of its sources is on. Otherwise the lowest suitable tab wins: with
// tab 1 stored and the sampler alone on, tabs 0 and 1 fail and 2 is posted. With every source off,
// nothing moves.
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
