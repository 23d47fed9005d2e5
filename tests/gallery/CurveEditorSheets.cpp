/*
 * Shows the curve editor alone and inside its whole container, over the curve of one envelope
 * node. Both constructors take the finished default picture first and go on to stamp shapes only
 * for the other content. Stamps are placed by pixel on a grid of 16 columns and committed to the
 * wavetable once, after the last one.
 */
#include "CurveEditorSheets.h"

#include "GallerySheets.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVClickableWavetableComponent.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"

namespace tessaly::gallery
{
CurveEditorSheet::CurveEditorSheet(QXVProcessorInterface* pi, Content content)
{
    auto* node = dynamic_cast<QXVSynthClickableEnvelopeNode*>(pi->getAudioGraphManager()->getNode(10));
    jassert(node != nullptr);
    auto& curve = node->getCurve();
    editor = std::make_unique<QXVClickableWavetableComponent>(pi, &curve, 7);
    editor->pointSize = 7.0f;
    editor->setBounds(12, 12, 476, 142);
    addAndMakeVisible(*editor);
    setSize(500, 166);
    // The default picture needs only a playhead position; returning here keeps the stamps,
    // selection and hover out of it.
    if (content == Content::defaultCurve)
    {
        curve.displayPhase.store(0.3);
        return;
    }
    editor->resetToDefaultCurve();
    const float column = 464.0f / 16.0f;
    // Maps a column and a height from 0 to 1 to a pixel inside a 6 pixel border. A column is 464 /
    // 16 = 29 wide, so at(4, 0.25f) gives x = 6 + 29 * 4.4 = 133.6 and y = 6 + 32.5 + 2 = 40.5.
    auto at = [&](int c, float y)
    { return juce::Point<float>(6.0f + column * (c + 0.4f), 6.0f + 130.0f * y + 2.0f); };
    editor->slopeAmount = 0.5f;
    editor->stamp(1, at(0, 0.25f));
    editor->stamp(2, at(1, 0.0f));
    editor->stamp(3, at(2, 0.125f));
    editor->stamp(8, at(4, 0.25f));
    editor->stamp(8, at(5, 0.25f));
    editor->stamp(12, at(7, 0.125f));
    editor->stamp(14, at(8, 0.375f));
    editor->stamp(5, at(10, 0.5f));
    editor->stamp(10, at(11, 0.25f));
    editor->stamp(18, at(13, 0.0f));
    editor->stamp(17, at(15, 0.25f));
    editor->_commitToWavetable();
    curve.displayPhase.store(0.61);
    editor->selection.addToSelection(3);
    editor->selection.addToSelection(4);
    // Called by hand so that the editor takes in the selection now, without waiting for a change
    // message.
    editor->changeListenerCallback(&editor->selection);
    editor->hoverKind = 4;
    // Counted from the end after stamping, so it follows the number of points the stamps left: 40
    // points would give 36.
    editor->hoverIndex = editor->points.size() - 4;
}

CurveEditorSheet::~CurveEditorSheet() = default;

CurveContainerSheet::CurveContainerSheet(QXVProcessorInterface* pi, Content content)
{
    auto owned = std::make_unique<QXVClickableWavetableContainer_Synth>(pi);
    auto& c = *owned;
    c.setBounds(12, 12, 998, 142);
    c.setModulatorID(7);
    addAndMakeVisible(c);
    setSize(1022, 166);
    if (content == Content::shapeTool)
    {
        c.clickCursorButton(5); // the sine tool
        auto& editor = *c.curveEditor;
        editor.resetToDefaultCurve();
        const float column = 464.0f / 16.0f;
        // Fills even columns only: shape 8 at 0, 4, 8 and 12, shape 12 at 2, 6, 10 and 14. The
        // height cycles with col % 3, so columns 0, 2 and 4 get y = 6, 38.5 and 22.25.
        for (int col = 0; col < 16; col += 2)
            editor.stamp(col % 4 == 0 ? 8 : 12,
                         {6.0f + column * (col + 0.4f), 6.0f + 130.0f * 0.125f * (col % 3)});
        editor._commitToWavetable();
    }
    // The member is a plain juce::Component, so the concrete type is needed until here. Moving the
    // pointer leaves the object in place, and the child added above stays valid.
    container = std::move(owned);
}

CurveContainerSheet::~CurveContainerSheet() = default;

void CurveContainerSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

void CurveEditorSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
