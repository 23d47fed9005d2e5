#include "ui/effects/QXVNimbrelDelayView.h"

#include <QXVBinaryData.h>

QXVNimbrelDelayView::QXVNimbrelDelayView(QXVProcessorInterface* processorInterface, QXVEffectPanelType)
    : QXVEffectPanelBase(processorInterface, QXVBinaryData::Nimbrel_Delay_Backplate_png, QXVBinaryData::Nimbrel_Delay_Backplate_pngSize, 0x0101)
{
}

QXVNimbrelDelayView::~QXVNimbrelDelayView() = default;

juce::String QXVNimbrelDelayView::getEffectName() const
{
    return "Nimbrel Delay";
}
