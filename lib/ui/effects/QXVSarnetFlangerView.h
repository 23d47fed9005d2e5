#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

// The flanger effect's view. For now only its frame: the base's backplate,
// meters, footer and sub-preset bar; it builds and binds no controls of its
// own.
class QXVSarnetFlangerView : public QXVEffectPanelBase
{
public:
    QXVSarnetFlangerView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVSarnetFlangerView() override;

    juce::String getEffectName() const override;

    // Where the keyboard and scale controls read the musical scale: the
    // module whose state holds it and the two property names there (the
    // factory sets them; -1 and empty until then).
    int scaleModuleNumber = -1;
    juce::Identifier scaleRootProperty, scaleTypeProperty;

    JUCE_DECLARE_NON_COPYABLE(QXVSarnetFlangerView)
};
