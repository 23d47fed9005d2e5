#pragma once

#include "ui/instrument/QXVTessalyFloatingPresetView.h"
#include "ui/shell/QXVMainViewBase.h"
#include "ui/shell/QXVTopBar.h"

// The product's main view inside the editor, always laid out at the design
// size and drawn under the editor's scale: the preset overlay (with the save
// view) centred under the top bar, the top bar across its top, and the
// floating panels of its base above everything.
class QXVTessalyMainView : public QXVMainViewBase
{
public:
    static constexpr int topBarHeight = 36;

    explicit QXVTessalyMainView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyMainView() override;

    void resized() override;

    QXVTessalyTopBar& getTopBar() noexcept { return topBar; }
    QXVTessalyFloatingPresetView& getFloatingPresetView() noexcept { return floatingPresetView; }

private:
    QXVTessalyFloatingPresetView floatingPresetView;
    QXVTessalyTopBar topBar;
};
