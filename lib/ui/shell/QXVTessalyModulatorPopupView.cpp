#include "ui/shell/QXVTessalyModulatorPopupView.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVKeysModPopup.h"
#include "ui/modulation/QXVSingleModulatorViews.h"

namespace
{
// Node types of the modulators (indexes into the node class names).
constexpr int curveNodeType = 13;
constexpr int followerNodeType = 14;
constexpr int envelopeNodeType = 15;
constexpr int lfoNodeType = 17;
constexpr int firstKeyModNodeType = 18;
constexpr int lastKeyModNodeType = 23;
} // namespace

QXVTessalyModulatorPopupView::QXVTessalyModulatorPopupView(QXVProcessorInterface* processorInterface)
    : QXVModulatorPopupView(processorInterface)
{
}

QXVTessalyModulatorPopupView::~QXVTessalyModulatorPopupView() = default;

juce::String QXVTessalyModulatorPopupView::contentNameForNodeType(int nodeType)
{
    switch (nodeType)
    {
    case curveNodeType:
        return "Curve";
    case followerNodeType:
        return "Follower";
    case envelopeNodeType:
        return "Envelope";
    case lfoNodeType:
        return "LFO";
    default:
        break;
    }
    return nodeType >= firstKeyModNodeType && nodeType <= lastKeyModNodeType ? "Key Mod" : juce::String();
}

std::unique_ptr<juce::Component> QXVTessalyModulatorPopupView::createModulatorView(int k, int moduleNumber,
                                                                                   int nodeType)
{
    auto* p = getProcessorInterface();
    const int module = k >= 0 && k < numModulationSources ? k + 3 : moduleNumber;
    switch (nodeType)
    {
    case curveNodeType:
        return std::make_unique<QXVSingleCurveView>(p, k, module);
    case followerNodeType:
        return std::make_unique<QXVSingleEnvFollowView>(p, module);
    case envelopeNodeType:
        return std::make_unique<QXVSingleADSRView>(p, module);
    case lfoNodeType:
        return std::make_unique<QXVSingleMorphLFOView>(p, module);
    default:
        break;
    }
    // The key-modulation sources, and anything else (a macro): all six MIDI sources.
    auto keys = std::make_unique<QXVKeysModPopup>(p);
    keys->setName(contentNameForNodeType(nodeType));
    keys->setComponentID(keys->getName());
    return keys;
}

int QXVTessalyModulatorPopupView::getDefaultModuleNumber()
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getSelectedModuleOfGroup(0) : -1;
}

void QXVTessalyModulatorPopupView::followPage(QXVMainPage::Page view)
{
    if (view == QXVMainPage::Play || view == QXVMainPage::Explore)
    {
        // Hidden, not closed: the session keeps the source for the way back
        // (a popup with nothing on show has nothing to hide, and leaves a
        // source a project remembers for the next page).
        if (isVisible() || getShownModulator().value_or(noModulationSource) < numModulationSources)
            setVisible(false);
        setQuickViewEntry(-1);
        return;
    }
    if (view != QXVMainPage::Engine && view != QXVMainPage::Effects)
        return;

    auto* processor = getProcessorInterface();
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    if (session == nullptr)
        return;
    // A stored value comes from a project: anything but a module of a source
    // in the graph reads as none and is replaced by -1.
    const auto raw = session->tree[juce::Identifier(MOD_POPUP_NODE_ID())];
    if (raw.isVoid())
        return;
    const int stored = QXVSettingRules::intValue(raw, -1);
    auto* graph = processor->getAudioGraphManager();
    const int k = modulationSourceForPopup(stored);
    if (k < 0 || graph == nullptr || graph->getNodeType(stored) < 0)
    {
        storePopupModule(-1);
        return;
    }
    if (isVisible() && getShownModulator() == k)
    {
        // Already on show: keep its content; it becomes the quick view's
        // entry only when its node belongs to a processor group.
        if (isInProcessorGroup(k))
            rememberInQuickView(k);
    }
    else
    {
        showModulator(k);
    }
}

bool QXVTessalyModulatorPopupView::isInProcessorGroup(int k)
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph == nullptr || k < 0 || k >= numModulationSources || graph->getNode(k + 3) == nullptr)
        return false;
    return graph->getNodeProcessorGroup(k + 3) != QXVAudioGraphManagerInterface::noProcessorGroup;
}
