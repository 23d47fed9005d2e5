/*
 * Builds a live editor and drives its mod matrix for rendering, plus a sheet with three matrix
 * buttons. The constructor creates the editor, switches to view 0 and adds routings; open() then
 * either clicks the real button or stores a selection and posts the open message. Messages and
 * animations need the message loop, so each state change ends in settle(), which runs the loop and
 * moves the highlight past its animation. The processor is held by reference and must outlive the
 * ModMatrixEditor.
 */
#include "ModMatrixSheets.h"

#include "GallerySheets.h"
#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "support/MessageLoop.h"
#include "ui/modulation/QXVModMatrixButton.h"
#include "ui/modulation/QXVModMatrixView.h"
#include "ui/modulation/QXVMultiModDisplay.h"
#include "ui/play/QXVModulationToolbar.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVKnobContainer.h"

namespace tessaly::gallery
{
namespace
{
// Depth-first search in child order. Hidden children are skipped with their whole subtree, so a
// knob on an invisible page is not picked; a knob of zero width is passed over but its children
// are still searched. Gives null when nothing matches.
QXVKnobContainer* firstShownKnob(juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (!child->isVisible())
            continue;
        if (auto* knob = dynamic_cast<QXVKnobContainer*>(child); knob != nullptr && knob->getWidth() > 0)
            return knob;
        if (auto* found = firstShownKnob(*child))
            return found;
    }
    return nullptr;
}
} // namespace

ModMatrixEditor::ModMatrixEditor(TessalyAudioProcessor& p) : processor(p)
{
    // The caller owns the editor that createEditorIfNeeded() returns, hence the raw pointer and
    // the delete in the destructor.
    editor = dynamic_cast<TessalyAudioProcessorEditor*>(processor.createEditorIfNeeded());
    jassert(editor != nullptr);
    tessaly::test::runMessageLoopFor(50);
    getMainView().getActionableIssueView().setVisible(false);
    getMainView().showView(0);
    // A few routings for the list: the first two modulation sources of slot 1 onto the synth.
    auto* modulation = processor.getModulationManager();
    int added = 0;
    // Stops after three routings or at the end of the parameter list, whichever comes first. The
    // source is 5 + added % 2, so the three routings use sources 5, 6 and 5.
    for (int index = 0; index < QXVParameterManager::numParameters && added < 3; ++index)
        if (processor.getParameterManager()->getParameter(index)->isModulatable() &&
            modulation->canAddModulation(index, 5))
        {
            modulation->addModulation(index, 5 + added % 2, true);
            ++added;
        }
    settle();
}

ModMatrixEditor::~ModMatrixEditor()
{
    if (editor != nullptr)
    {
        // The processor has to forget its active editor before the delete; JUCE asserts on this in
        // the editor's destructor.
        processor.editorBeingDeleted(editor);
        delete editor;
    }
}

QXVTessalyMainView& ModMatrixEditor::getMainView()
{
    return *editor->getMainView();
}

void ModMatrixEditor::settle()
{
    tessaly::test::runMessageLoopFor(40);
    auto& highlight = getMainView().getModMatrixView().getSelectionOverlay().getAnimatedHighlight();
    // Jumps 2000 past the animation's own start time, so the picture does not depend on how much
    // real time the loop above took.
    highlight.advanceTo(highlight.getAnimationStart() + 2000.0);
}

void ModMatrixEditor::open(Mode mode)
{
    auto& main = getMainView();
    auto& state = processor.getModulationManager()->getMatrixState();
    auto& toolbar = main.getModulationToolbar();
    switch (mode)
    {
    case Mode::global:
    {
        auto& button = toolbar.getModMatrixButton();
        const auto at = button.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // A hand-made single left-hand press at the button's centre, with the button as both event
        // and original component, so the button's own mouseDown() does the opening.
        button.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, at, now, 1, false));
        break;
    }
    case Mode::modulator:
    {
        auto& tile = toolbar.getSlotDisplays().getDisplay(0);
        // The tile's bounds are converted to the editor's coordinates, since the tile sits several
        // components deep. The outline is made from the same rectangle, drawn in by half a pixel.
        const auto area = editor->getLocalArea(&tile, tile.getLocalBounds().toFloat());
        juce::Path outline;
        outline.addRoundedRectangle(area.reduced(0.5f), 8.0f);
        state.setSelectedModulator(tile.getModulator(), area, outline);
        processor.getMessageManager()->postMessage(QXVMessageNames::OPEN_MOD_MATRIX, {}, {}, {}, {});
        break;
    }
    case Mode::parameter:
        // Without a shown knob the selection stays as it was and the matrix is still asked to
        // open.
        if (auto* knob = firstShownKnob(main.getInstrumentView()))
            knob->selectParameterInModMatrix();
        processor.getMessageManager()->postMessage(QXVMessageNames::OPEN_MOD_MATRIX, {}, {}, {}, {});
        break;
    }
    settle();
}

void ModMatrixEditor::close()
{
    processor.getMessageManager()->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
    settle();
}

void ModMatrixEditor::toggleFilterBypass()
{
    // triggerClick() delivers the click through the message queue, so the toggle changes during
    // settle(), not on this line.
    getMainView().getModMatrixView().getPanel().getBypassButton().triggerClick();
    settle();
}

//==============================================================================
ModMatrixButtonSheet::ModMatrixButtonSheet(TessalyAudioProcessor& processor)
{
    closed = std::make_unique<QXVModMatrixButton>(&processor);
    open = std::make_unique<QXVModMatrixButton>(&processor);
    custom = std::make_unique<QXVModMatrixButton>(&processor);
    open->isOpen = true;
    custom->hasCustomOutlineColour = true;
    custom->customOutlineColour = juce::Colour(0xff0dcbe0);
    int x = 24;
    for (auto* button : {closed.get(), open.get(), custom.get()})
    {
        button->setBounds(x, 16, 16, 60);
        addAndMakeVisible(*button);
        x += 40;
    }
    // The buttons start at x = 24, 64 and 104. The loop leaves x at 144, which makes the sheet 152
    // wide.
    setSize(x + 8, 92);
}

ModMatrixButtonSheet::~ModMatrixButtonSheet() = default;

void ModMatrixButtonSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282c33));
}
} // namespace tessaly::gallery
