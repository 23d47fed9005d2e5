/*
 * Stores a scale and a selected panel id in the processor's state, builds one bottom panel over it
 * and then drives that panel into the requested look. The stored id separates look 3 from the
 * rest; looks 1 and 2 start out as look 0 does and are opened by a call on the finished panel.
 */
#include "BottomPanelSheets.h"

#include "GallerySheets.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVBottomPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
} // namespace

BottomPanelSheet::BottomPanelSheet(QXVProcessorInterface* processorInterface, int look)
{
    auto state =
        processorInterface->getAudioGraphManager()->getNodeStateTree(QXVBottomPanel::manipulatorModule);
    state.setProperty("ScaleRoot", 9, nullptr);
    state.setProperty("ScaleType", 1, nullptr);
    processorInterface->getSessionInfo()->tree.setProperty(viewKeys().SELECTED_PANEL_ID, look == 3 ? 3 : 0,
                                                           nullptr);

    panel = std::make_unique<QXVBottomPanel>(processorInterface);
    // The shadow is a sibling of the panel, as in the main view.
    addAndMakeVisible(*panel);
    panel->setBounds(margin, margin, 995, 144);
    // The message is handed straight to the panel, after the id has been stored and before a
    // keyboard panel is selected on top of it.
    QXVMessage viewChanged{QXVMessageNames::SELECTED_PANEL_ID_CHANGED, {}, {}, {}, {}};
    panel->handleMessage(&viewChanged);
    if (look == 1 || look == 2)
        panel->setSelectedKeyboardPanel(look);
    // The panel plus a margin on each side gives 1043 x 192.
    setSize(2 * margin + 995, 2 * margin + 144);
}

BottomPanelSheet::~BottomPanelSheet() = default;

void BottomPanelSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
