#include "ui/instrument/QXVCreateUserPackView.h"

QXVCreateUserPackView::QXVCreateUserPackView(QXVProcessorInterface* processorInterface)
    : QXVFloatingPanelBase(processorInterface)
{
}

QXVCreateUserPackView::~QXVCreateUserPackView() = default;
