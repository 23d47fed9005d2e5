#pragma once

#include "ui/shell/QXVMainViewBase.h"
#include "ui/shell/QXVTopBar.h"

// The product's main view inside the editor, always laid out at the design
// size and drawn under the editor's scale: the top bar across its top, and
// the floating panels of its base above everything.
class QXVTessalyMainView : public QXVMainViewBase
{
public:
    static constexpr int topBarHeight = 36;

    explicit QXVTessalyMainView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyMainView() override;

    void resized() override;

    QXVTessalyTopBar& getTopBar() noexcept { return topBar; }

private:
    QXVTessalyTopBar topBar;
};
