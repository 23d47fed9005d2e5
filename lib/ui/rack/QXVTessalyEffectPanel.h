#pragma once

#include "ui/toolkit/QXVPlaceholderPanel.h"

#include <memory>

class QXVEffectPanelBase;

// The Effects page of the main view (view 1): the effect rack. For now a
// titled placeholder over the page's area.
class QXVTessalyEffectPanel : public QXVPlaceholderPanel
{
public:
    explicit QXVTessalyEffectPanel(QXVProcessorInterface* processorInterface);
    ~QXVTessalyEffectPanel() override;

    // A new, unbound view for an effect node type (3 reverb .. 12 filter),
    // owned by the caller; null for any other type. The caller stores the
    // module number in it and calls its connectToNode.
    static std::unique_ptr<QXVEffectPanelBase> _createEffectPanelForType(QXVProcessorInterface* processorInterface,
                                                                         int nodeType);

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyEffectPanel)
};
