#include "ui/EditorAttachments.h"

#include "constants/QXVModuleIds.h"
#include "graph/QXVProcessorNodeBase.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"

namespace
{
// The desktop keeps its global mouse listeners in a private list. An explicit
// instantiation may name a private member, so this one hands out a pointer to
// it (read-only use: the list's size).
using MouseListenerList = juce::ListenerList<juce::MouseListener>;
using DesktopListenersMember = MouseListenerList juce::Desktop::*;

DesktopListenersMember desktopListenersMember();

template <DesktopListenersMember member> struct DesktopListenersAccess
{
    friend DesktopListenersMember desktopListenersMember() { return member; }
};
template struct DesktopListenersAccess<&juce::Desktop::mouseListeners>;
} // namespace

namespace tessaly::test::ui
{
int numGlobalMouseListeners()
{
    return (juce::Desktop::getInstance().*desktopListenersMember()).size();
}

int numDrawnCurveListeners(TessalyAudioProcessor& processor)
{
    auto* graph = processor.getAudioGraphManager();
    if (graph == nullptr)
        return 0;
    int listeners = 0;
    for (int module = 1; module <= QXVModuleIds::numModules; ++module)
        if (auto* curve = dynamic_cast<QXVSynthClickableEnvelopeNode*>(graph->getNode(module)))
            listeners += curve->getCurve().getNumListeners();
    return listeners;
}
} // namespace tessaly::test::ui
