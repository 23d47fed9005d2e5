#include "ui/modulation/QXVModulatorPopupView.h"

QXVModulatorPopupView::QXVModulatorPopupView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
}

QXVModulatorPopupView::~QXVModulatorPopupView() = default;
