/*
 * Holds two sheets for the scale controls. Both write a root and a scale type into the
 * manipulator's state tree before building their panels, so the panels start from that scale.
 * Their paint methods also fill a dark strip behind a panel, which works because a parent paints
 * before its children.
 */
#include "ScalePanelSheets.h"

#include "GallerySheets.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVGlideAndScalePanel.h"
#include "ui/keyboard/QXVScaleDegreePanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int panelWidth = 129;
constexpr int panelHeight = 142;
} // namespace

GlideAndScaleSheet::GlideAndScaleSheet(QXVProcessorInterface* processorInterface)
{
    auto state = processorInterface->getAudioGraphManager()->getNodeStateTree(
        QXVGlideAndScalePanel::manipulatorModule);
    // Roots count semitones from C, so 6 is F sharp; the sheet below uses 2 for D.
    state.setProperty("ScaleRoot", 6, nullptr);
    state.setProperty("ScaleType", 12, nullptr);
    compactPanel = std::make_unique<QXVGlideAndScalePanel>(processorInterface);
    normalPanel = std::make_unique<QXVGlideAndScalePanel>(processorInterface);
    compactPanel->setBounds(margin, margin, panelWidth, panelHeight);
    normalPanel->setBounds(2 * margin + panelWidth, margin, panelWidth, panelHeight);
    // Only this panel is switched; the other keeps the mode it was built with.
    normalPanel->setCompactMode(false);
    addAndMakeVisible(*compactPanel);
    addAndMakeVisible(*normalPanel);
    setSize(3 * margin + 2 * panelWidth, 2 * margin + panelHeight);
}

GlideAndScaleSheet::~GlideAndScaleSheet() = default;

void GlideAndScaleSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    // The bottom panel's dark strip behind the compact look, which draws no plate.
    g.setColour(juce::Colour(0xff131619u));
    g.fillRect(compactPanel->getBounds());
}

ScaleDegreeSheet::ScaleDegreeSheet(QXVProcessorInterface* processorInterface)
{
    auto state =
        processorInterface->getAudioGraphManager()->getNodeStateTree(QXVScaleDegreePanel::manipulatorModule);
    state.setProperty("ScaleRoot", 2, nullptr);
    state.setProperty("ScaleType", 1, nullptr);
    panel = std::make_unique<QXVScaleDegreePanel>(processorInterface);
    panel->_updateDegreeNoteNames();
    panel->setBounds(margin, margin, 218, 57);
    // Degree buttons count from 0, so 4 is V and 2 is III.
    panel->_selectButton(&panel->getButton(4));
    juce::var description;
    // Appending to an empty var turns it into an array, here of two strings: a kind and the index
    // of the dragged button. The index matches the source component passed below.
    description.append("scale_degree_button");
    description.append("4");
    // Calling the drag handler directly gives the hover look without a mouse or a drag container.
    // No matching exit call follows, so the look is still there when the sheet is rendered.
    panel->getButton(2).itemDragEnter({description, &panel->getButton(4), {}});
    addAndMakeVisible(*panel);
    setSize(2 * margin + 218, 2 * margin + 57);
}

ScaleDegreeSheet::~ScaleDegreeSheet() = default;

void ScaleDegreeSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(0xff131619u));
    g.fillRect(panel->getBounds());
}
} // namespace tessaly::gallery
