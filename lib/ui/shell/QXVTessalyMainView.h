#pragma once

#include "ui/toolkit/QXVComponent.h"

// The product's main view inside the editor, always laid out at the design
// size and drawn under the editor's scale. It holds no views yet.
class QXVTessalyMainView : public QXVComponent
{
public:
    explicit QXVTessalyMainView(QXVProcessorInterface* processorInterface);
};
