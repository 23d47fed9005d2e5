#pragma once

#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

class QXVProcessorGroup;
class QXVProcessorGroupBank;
class QXVEffectPanelBase;
class QXVTessalyEffectSelector;

// The right-hand area of the effects page: the effect view of one slot, or
// the effect selector for it (never both). Driven by two bus messages: show
// a slot (an empty slot turns into the selector) and open the selector for a
// slot (again for the same slot goes back to its view). Veils the view while its slot or the whole
// rack is bypassed, following the graph's rebuilds. Remembers the slot and
// node shown in the session tree. Message thread.
class QXVTessalyEffectPanel : public QXVComponent, public QXVAudioGraphManagerInterface::GraphListener
{
public:
    explicit QXVTessalyEffectPanel(QXVProcessorInterface* processorInterface);
    ~QXVTessalyEffectPanel() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void graphRebuilt() override;

    // Shows the slot's effect view, or opens the selector for an empty slot.
    void _showProcessorGroup(int processorGroupID);
    // Opens the selector for the slot; for the slot it already shows, goes back.
    void _openSelector(int processorGroupID);

    // A new, unbound view for an effect node type (3 reverb .. 12 filter),
    // owned by the caller; null for any other type. The caller stores the
    // module number in it and calls its connectToNode.
    static std::unique_ptr<QXVEffectPanelBase>
    _createEffectPanelForType(QXVProcessorInterface* processorInterface, int nodeType);

    QXVTessalyEffectSelector* getSelector() const noexcept { return effectSelector.get(); }
    QXVEffectPanelBase* getEffectView() const noexcept { return effectView.get(); }

    QXVProcessorGroup* shownGroup = nullptr;
    QXVProcessorGroupBank* bank = nullptr;
    bool showsBypassed = false;
    juce::Path outline;

private:
    // Makes the view of the node's effect, with its bar and meters, bound to the node; null for a type
    // without one.
    std::unique_ptr<QXVEffectPanelBase> _makeEffectView(int nodeType, int moduleNumber);
    void _updateBypassDisplay();
    void _takeAway(juce::Component* child);

    std::unique_ptr<QXVEffectPanelBase> effectView;
    std::unique_ptr<QXVTessalyEffectSelector> effectSelector;
    QXVAudioGraphManagerInterface* graph = nullptr;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyEffectPanel)
};

// Whoever builds the effects page reaches the whole page through this header.
#include "ui/rack/QXVEffectsView.h"
