#include "PopupSheets.h"

#include "ui/shell/QXVTessalyMainView.h"

namespace tessaly::gallery
{
namespace
{
// The test folders have no factory content: its notice would veil the sheet.
void hideNotices(QXVTessalyMainView& view)
{
    view.getActionableIssueView().setVisible(false);
}
} // namespace

void showEnginePageWithModulatorPopup(QXVTessalyMainView& view, int k)
{
    hideNotices(view);
    view.getCreateUserPackView().setVisible(false);
    view.showView(QXVMainPage::Engine);
    view.getModulationToolbar().setVisible(true);
    view.getModulatorPopupView().showModulator(k);
}

void showCreatePackDialog(QXVTessalyMainView& view, bool withName)
{
    hideNotices(view);
    view.getModulatorPopupView().closePopup();
    view.showView(QXVMainPage::Engine);
    view.getModulationToolbar().setVisible(true);
    auto& dialog = view.getCreateUserPackView();
    dialog.setVisible(true); // (showing empties the field)
    dialog.getPanel().getNameField().editor.setText(withName ? "Evening Pads" : "", false);
}
} // namespace tessaly::gallery
