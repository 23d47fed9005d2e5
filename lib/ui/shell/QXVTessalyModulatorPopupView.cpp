#include "ui/shell/QXVTessalyModulatorPopupView.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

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
    listenForMessage(QXVMessageNames::SHOW_VIEW);
}

QXVTessalyModulatorPopupView::~QXVTessalyModulatorPopupView() = default;

juce::String QXVTessalyModulatorPopupView::contentNameForNodeType(int nodeType)
{
    switch (nodeType)
    {
    case curveNodeType: return "Curve";
    case followerNodeType: return "Follower";
    case envelopeNodeType: return "Envelope";
    case lfoNodeType: return "LFO";
    default: break;
    }
    return nodeType >= firstKeyModNodeType && nodeType <= lastKeyModNodeType ? "Key Mod" : juce::String();
}

std::unique_ptr<juce::Component> QXVTessalyModulatorPopupView::createModulatorView(int, int, int nodeType)
{
    // The modulator editors come later; the named, empty content keeps its
    // place (it takes no presses, so the keyboard below stays playable).
    auto content = std::make_unique<juce::Component>(contentNameForNodeType(nodeType));
    content->setInterceptsMouseClicks(false, false);
    return content;
}

int QXVTessalyModulatorPopupView::getDefaultModuleNumber()
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getSelectedModuleOfGroup(0) : -1;
}

void QXVTessalyModulatorPopupView::handleAdditionalMessage(const QXVMessage& message)
{
    if (message.name == QXVMessageNames::SHOW_VIEW)
        followPage(QXVSettingRules::intValue(message.value1, -1));
}

void QXVTessalyModulatorPopupView::followPage(int view)
{
    if (view == 3)
    {
        // Hidden, not closed: the session keeps the source for the way back.
        setVisible(false);
        setQuickViewEntry(-1);
        return;
    }
    if (view == 2)
    {
        setQuickViewEntry(-1);
        return;
    }
    if (view != 0 && view != 1)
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
        rememberInQuickView(k); // already on show: keep its content
    else
        showModulator(k);
}
