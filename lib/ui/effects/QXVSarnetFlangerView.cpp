#include "ui/effects/QXVSarnetFlangerView.h"

#include <QXVBinaryData.h>

QXVSarnetFlangerView::QXVSarnetFlangerView(QXVProcessorInterface* processorInterface, QXVEffectPanelType)
    : QXVEffectPanelBase(processorInterface, QXVBinaryData::Sarnet_Flanger_Backplate_png, QXVBinaryData::Sarnet_Flanger_Backplate_pngSize, 0x0100)
{
}

QXVSarnetFlangerView::~QXVSarnetFlangerView() = default;

juce::String QXVSarnetFlangerView::getEffectName() const
{
    return "Sarnet Flanger";
}
