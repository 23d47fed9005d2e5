#include "ui/effects/QXVPlenthReverbView.h"

#include <QXVBinaryData.h>

QXVPlenthReverbView::QXVPlenthReverbView(QXVProcessorInterface* processorInterface, QXVEffectPanelType)
    : QXVEffectPanelBase(processorInterface, QXVBinaryData::Plenth_Reverb_Backplate_png, QXVBinaryData::Plenth_Reverb_Backplate_pngSize, 0x0101)
{
}

QXVPlenthReverbView::~QXVPlenthReverbView() = default;

juce::String QXVPlenthReverbView::getEffectName() const
{
    return "Plenth Reverb";
}
