#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

// The reverb effect's view. For now only its frame: the base's backplate,
// meters, footer and sub-preset bar; it builds and binds no controls of its
// own.
class QXVPlenthReverbView : public QXVEffectPanelBase
{
public:
    QXVPlenthReverbView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVPlenthReverbView() override;

    juce::String getEffectName() const override;

    JUCE_DECLARE_NON_COPYABLE(QXVPlenthReverbView)
};
