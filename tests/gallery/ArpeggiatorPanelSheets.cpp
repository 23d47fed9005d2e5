/*
 * Writes a fixed arpeggiator state into the processor and then builds two panels over it, stacked
 * on a plain background. The state goes in before either panel is constructed. Both panels are
 * given the same processor and differ here only in position and in the active flag set on each.
 */
#include "ArpeggiatorPanelSheets.h"

#include "GallerySheets.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVArpeggiatorPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int panelWidth = 718;
constexpr int panelHeight = 82;
} // namespace

ArpeggiatorPanelSheet::ArpeggiatorPanelSheet(QXVProcessorInterface* processorInterface)
{
    auto state =
        processorInterface->getAudioGraphManager()->getNodeStateTree(QXVArpeggiatorPanel::manipulatorModule);
    state.setProperty("ArpStepPattern", 11, nullptr);
    state.setProperty("ArpPatternMode", 10, nullptr);
    state.setProperty("ArpRhythmicStart", 2, nullptr);
    state.setProperty("ArpStepOffset", -1, nullptr);
    state.setProperty("ARP_RateTessalyMapping", 0, nullptr);
    // The step count goes through its parameter instead of the tree. setValueNotifyingHost takes a
    // normalised value, so the plain value 3 is first mapped through the parameter's active range.
    // If the parameter is not found, the sheet is still built without it.
    if (auto* steps =
            processorInterface->getParameterManager()->getParameter(QXVArpeggiatorPanel::stepsParameter))
        steps->setValueNotifyingHost(QXVParameter::toNormalised(steps->getActiveRange(), 3.0f));
    onPanel = std::make_unique<QXVArpeggiatorPanel>(processorInterface);
    onPanel->setBounds(margin, margin, panelWidth, panelHeight);
    onPanel->setArpeggiatorActive(true);
    addAndMakeVisible(*onPanel);

    offPanel = std::make_unique<QXVArpeggiatorPanel>(processorInterface);
    offPanel->setBounds(margin, 2 * margin + panelHeight, panelWidth, panelHeight);
    offPanel->setArpeggiatorActive(false);
    addAndMakeVisible(*offPanel);
    // Three margins fit above, between and below the panels: 766 x 236.
    setSize(2 * margin + panelWidth, 3 * margin + 2 * panelHeight);
}

// Defined here because the header only forward-declares the panel, and unique_ptr needs the
// complete type to delete it.
ArpeggiatorPanelSheet::~ArpeggiatorPanelSheet() = default;

void ArpeggiatorPanelSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
