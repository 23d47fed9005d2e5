#include "PresetStripSheets.h"

#include "constants/QXVMessageNames.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/shell/QXVTessalyMainView.h"

namespace tessaly::gallery
{
void showPresetStrip(QXVTessalyMainView& view, int page, bool open)
{
    // The test folders have no factory content: its notice would veil the sheet.
    view.getActionableIssueView().setVisible(false);
    if (auto* processor = view.getProcessorInterface())
        processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, page, {}, {}, {});
    tessaly::test::runMessageLoopFor(30);
    view.getFloatingPresetView().getPopup().setBrowserOpen(open);
}
} // namespace tessaly::gallery
