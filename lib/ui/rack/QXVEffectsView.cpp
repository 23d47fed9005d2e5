/*
 * Builds the effects page from three child components, posts a request to show the slot stored in
 * the session, and gives the children fixed pixel positions. The constructor creates all three
 * before it posts, and resized relies on them existing. Only the outline follows the component's
 * own size.
 */
#include "ui/rack/QXVEffectsView.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

#include "ui/rack/QXVTessalyEffectPanel.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"

QXVEffectsView::QXVEffectsView(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    setComponentID("EffectsView");
    chainPanel = std::make_unique<QXVDraggableEffectChainPanel>(processorInterface);
    addAndMakeVisible(*chainPanel);
    effectPanel = std::make_unique<QXVTessalyEffectPanel>(processorInterface);
    addAndMakeVisible(*effectPanel);
    rackMenu = std::make_unique<QXVFullRackMenu>(processorInterface, 0);
    addAndMakeVisible(*rackMenu);

    // Without a session the request carries 9; without a message manager nothing is posted.
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    const int slot =
        session != nullptr
            ? QXVSettingRules::intValue(session->tree.getProperty(sessionKeys().TESSALY_VISIBLE_SLOT), 9)
            : 9;
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP, slot, {}, {}, {});

    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack4);
}

// Defined here because the header only forward-declares the two panels, and unique_ptr needs their
// complete types to delete them.
QXVEffectsView::~QXVEffectsView() = default;

void QXVEffectsView::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 9.0f);
    getShadow().setShadowPath(outline);
    rackMenu->setBounds(0, 0, 226, 36);
    // The children span 994 by 452 pixels: 228 + 766 across and 38 + 414 down.
    chainPanel->setBounds(0, 38, 228, 414);
    effectPanel->setBounds(228, 0, 766, 452);
    QXVShadowCover::setCoveredArea(*this, effectPanel->getBounds()); // the effect's opaque plate
}
