#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

// The delay effect's view. For now only its frame: the base's backplate,
// meters, footer and sub-preset bar; it builds and binds no controls of its
// own.
class QXVNimbrelDelayView : public QXVEffectPanelBase
{
public:
    QXVNimbrelDelayView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVNimbrelDelayView() override;

    juce::String getEffectName() const override;

    JUCE_DECLARE_NON_COPYABLE(QXVNimbrelDelayView)
};
