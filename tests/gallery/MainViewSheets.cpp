#include "MainViewSheets.h"

#include "constants/QXVMessageNames.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/shell/QXVTessalyMainView.h"

namespace tessaly::gallery
{
MainViewPageSheet::MainViewPageSheet(QXVProcessorInterface* processor, int page, bool modMatrixOpen)
{
    view = std::make_unique<QXVTessalyMainView>(processor);
    view->setBounds(0, 0, 1100, 720);
    addAndMakeVisible(*view);
    setSize(1100, 720);
    tessaly::test::runMessageLoopFor(50); // the start page and the start-up notices
    // A notice queued at start-up would hide the page behind its pop-up.
    view->getActionableIssueView().setVisible(false);
    auto* bus = processor->getMessageManager();
    bus->postMessage(QXVMessageNames::SHOW_VIEW, page, {}, {}, {});
    if (modMatrixOpen)
        bus->postMessage(QXVMessageNames::OPEN_MOD_MATRIX, {}, {}, {}, {});
    tessaly::test::runMessageLoopFor(50);
}

MainViewPageSheet::~MainViewPageSheet() = default;
} // namespace tessaly::gallery
