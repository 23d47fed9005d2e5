#include "ui/effects/QXVGraddoShifterView.h"

#include <QXVBinaryData.h>

QXVGraddoShifterView::QXVGraddoShifterView(QXVProcessorInterface* processorInterface, QXVEffectPanelType)
    : QXVEffectPanelBase(processorInterface, QXVBinaryData::Graddo_Shifter_Backplate_png, QXVBinaryData::Graddo_Shifter_Backplate_pngSize, 0x0101)
{
}

QXVGraddoShifterView::~QXVGraddoShifterView() = default;

juce::String QXVGraddoShifterView::getEffectName() const
{
    return "Graddo Shifter";
}
