/*
 * Prepares one chord preset name and one edited chord in the processor's graph, then builds two
 * panels over them and sends both the same messages. The graph is changed first, so the panels are
 * created and messaged with the edited chord already in place. Only the final active flag tells
 * the two apart.
 */
#include "ChordPanelSheets.h"

#include "GallerySheets.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVChordGenPanel.h"
#include "ui/keyboard/QXVScaleDegreePanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int panelWidth = 718;
constexpr int panelHeight = 82;
} // namespace

ChordPanelSheet::ChordPanelSheet(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface->getAudioGraphManager();
    graph->getNodeStateTree(QXVChordGenPanel::manipulatorModule)
        .setProperty("ChordPresetName", "bright keys", nullptr);
    if (auto* node =
            dynamic_cast<QXVMidiManipulatorNode*>(graph->getNode(QXVChordGenPanel::manipulatorModule)))
    {
        // The settings are edited as a local value and take effect through setSettings. Index 2 is
        // the third degree, the same number used for the button and the message below, so the
        // three must change together.
        auto settings = node->getChordGenerator().getSettings();
        auto& third = settings.chords[2];
        third.chordType = 1;
        third.voicingType = 1;
        third.addSeventh = true;
        third.addRootAbove = true;
        node->getChordGenerator().setSettings(settings);
    }
    for (auto* slot : {&activePanel, &inactivePanel})
    {
        *slot = std::make_unique<QXVChordGenPanel>(processorInterface);
        addAndMakeVisible(**slot);
    }
    activePanel->setBounds(margin, margin, panelWidth, panelHeight);
    inactivePanel->setBounds(margin, 2 * margin + panelHeight, panelWidth, panelHeight);
    for (auto* panel : {activePanel.get(), inactivePanel.get()})
    {
        auto& degrees = panel->getScaleDegreePanel();
        // Selecting the button and sending the message are separate steps here, both made for each
        // panel.
        degrees._selectButton(&degrees.getButton(2));
        QXVMessage pressed{"SCALE_DEGREE_PRESSED", 2, {}, {}, {}};
        panel->handleMessage(&pressed);
        QXVMessage loaded{"SUB_PRESET_LOAD_FINISHED", "CHORD_PRESET", {}, {}, {}};
        panel->handleMessage(&loaded);
    }
    activePanel->setChordGeneratorActive(true);
    inactivePanel->setChordGeneratorActive(false);
    setSize(2 * margin + panelWidth, 3 * margin + 2 * panelHeight);
}

ChordPanelSheet::~ChordPanelSheet() = default;

void ChordPanelSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
