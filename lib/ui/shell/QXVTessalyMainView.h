#pragma once

#include "ui/shell/QXVMainViewBase.h"

// The product's main view inside the editor, always laid out at the design
// size and drawn under the editor's scale. Besides the floating panels of its
// base it holds no views yet.
class QXVTessalyMainView : public QXVMainViewBase
{
public:
    explicit QXVTessalyMainView(QXVProcessorInterface* processorInterface);
};
