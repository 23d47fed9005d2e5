#include "ui/shell/QXVTessalyModulatorPopupView.h"

QXVTessalyModulatorPopupView::QXVTessalyModulatorPopupView(QXVProcessorInterface* processorInterface)
    : QXVModulatorPopupView(processorInterface)
{
}

QXVTessalyModulatorPopupView::~QXVTessalyModulatorPopupView() = default;
