#include "ui/shell/QXVHighlightOverlay.h"

QXVHighlightOverlay::QXVHighlightOverlay()
{
    setInterceptsMouseClicks(false, false);
}

QXVHighlightOverlay::~QXVHighlightOverlay() = default;
