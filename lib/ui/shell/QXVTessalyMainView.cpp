#include "QXVTessalyMainView.h"

QXVTessalyMainView::QXVTessalyMainView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
}
