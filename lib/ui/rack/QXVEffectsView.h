#pragma once

#include "ui/rack/QXVFullRackMenu.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

class QXVDraggableEffectChainPanel;
class QXVTessalyEffectPanel;

// The effects page: the chain of the nine effect slots on the left, the rack
// preset strip above it and, to their right, the panel with the shown slot's
// effect view or the effect selector. Opens on the slot shown last (slot A
// for a new project). Message thread.
class QXVEffectsView : public QXVComponent
{
public:
    explicit QXVEffectsView(QXVProcessorInterface* processorInterface);
    ~QXVEffectsView() override;

    void resized() override;

    QXVTessalyEffectPanel& getEffectPanel() noexcept { return *effectPanel; }
    QXVFullRackMenu& getRackMenu() noexcept { return *rackMenu; }
    QXVDraggableEffectChainPanel& getChainPanel() noexcept { return *chainPanel; }

    juce::Path outline;

private:
    std::unique_ptr<QXVDraggableEffectChainPanel> chainPanel;
    std::unique_ptr<QXVTessalyEffectPanel> effectPanel;
    std::unique_ptr<QXVFullRackMenu> rackMenu;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectsView)
};
