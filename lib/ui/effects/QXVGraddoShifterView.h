#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

// The shifter effect's view. For now only its frame: the base's backplate,
// meters, footer and sub-preset bar; it builds and binds no controls of its
// own.
class QXVGraddoShifterView : public QXVEffectPanelBase
{
public:
    QXVGraddoShifterView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVGraddoShifterView() override;

    juce::String getEffectName() const override;

    JUCE_DECLARE_NON_COPYABLE(QXVGraddoShifterView)
};
