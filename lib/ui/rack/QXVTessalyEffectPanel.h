#pragma once

#include "ui/toolkit/QXVPlaceholderPanel.h"

// The Effects page of the main view (view 1): the effect rack. For now a
// titled placeholder over the page's area.
class QXVTessalyEffectPanel : public QXVPlaceholderPanel
{
public:
    explicit QXVTessalyEffectPanel(QXVProcessorInterface* processorInterface);
    ~QXVTessalyEffectPanel() override;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyEffectPanel)
};
