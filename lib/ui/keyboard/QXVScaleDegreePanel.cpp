/*
 * Shows seven scale degrees, keeps one of them selected and copies chords between them by drag and
 * drop. A press runs the button's onClick into _selectButton, which moves the selection and posts
 * SCALE_DEGREE_PRESSED; a played note arrives in handleMessage and moves the selection without
 * posting. Note names and the played degree both come from the scale the MIDI manipulator node
 * publishes, read through currentScale. A press sets lastNote to -1, which keeps a later scale
 * change from moving the selection until another note is played.
 */
#include "ui/keyboard/QXVScaleDegreePanel.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "dsp/midi/QXVChordGenerator.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVScaleControlsComponentBase.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
constexpr juce::uint32 textColour = 0xffe4e4ebu;

bool isDegreeDrag(const juce::var& description)
{
    // The array and size tests must come before element 0 is read. The degree in element 1 is not
    // looked at here, since itemDropped takes it from the source button.
    return description.isArray() && description.size() > 0 &&
           description[0].toString().contains(QXVScaleDegreeButton::dragKind);
}
} // namespace

//==============================================================================
QXVScaleDegreeButton::QXVScaleDegreeButton(QXVProcessorInterface* processorInterface,
                                           QXVScaleDegreePanel& ownerPanel, int degree)
    : QXVComponent(processorInterface), owner(ownerPanel), degreeIndex(degree)
{
    outline.setUsingNonZeroWinding(true);
}

QXVScaleDegreeButton::~QXVScaleDegreeButton() = default;

void QXVScaleDegreeButton::mouseDown(const juce::MouseEvent& e)
{
    owner.lastNote = -1; // follow the played degree again only after the next note
    dragStarted = false;
    // Selects on the press and not on release, so a drag first selects its source degree, and a
    // completed drop then moves the selection to the target.
    if (!e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

void QXVScaleDegreeButton::mouseDrag(const juce::MouseEvent& e)
{
    // JUCE calls this for every movement, so the flag lets one press start at most one drag. It is
    // cleared by the next mouseDown.
    if (dragStarted || !e.mouseWasDraggedSinceMouseDown())
        return;
    dragStarted = true;
    juce::var description;
    description.append(dragKind);
    description.append(juce::String(degreeIndex));
    // The framework draws its own snapshot of the button under the pointer.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
        container->startDragging(description, this, juce::ScaledImage(), false, nullptr, &e.source);
}

void QXVScaleDegreeButton::resized()
{
    outline.clear();
    // Fixed numbers that fit the 25 by 52 pixels the panel assigns: the shape covers 1 to 23
    // across and 1 to 49 down, which leaves room for the stroke. The corner size exceeds half the
    // width of 22, so the ends come out as half circles.
    outline.addRoundedRectangle(1.0f, 1.0f, 22.0f, 48.0f, 12.0f);
    getShadow().setShadowPath(outline);
}

void QXVScaleDegreeButton::paint(juce::Graphics& g)
{
    // A degree dragged over the button lights it like the mouse does. Hovering changes only the
    // border and takes precedence there, while the fill keeps showing whether the degree is
    // selected.
    const bool hover = isMouseOver(true) || dragOver;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const auto gradient = [&](juce::uint32 top, juce::uint32 bottom) {
        return juce::ColourGradient(juce::Colour(top), w * 0.5f, 0.0f, juce::Colour(bottom), w * 0.5f, h,
                                    false);
    };

    if (selected)
        g.setGradientFill(gradient(0xff665ceau, 0xff8d7affu));
    else
        g.setGradientFill(gradient(0xff434c5au, 0xff353d47u));
    g.fillPath(outline);

    if (hover)
        g.setColour(juce::Colour(selected ? 0xfff2f2f5u : 0xff8d7affu));
    else if (selected)
        g.setGradientFill(gradient(0xff8d7affu, 0xff541daau));
    else
        g.setGradientFill(gradient(0xff6f788au, 0xff434c5au));
    g.strokePath(outline, juce::PathStrokeType(1.0f));

    const auto& font = QXVFonts::inter10();
    g.setColour(juce::Colour(textColour));
    g.setFont(font);
    const int height = getHeight();
    // The numeral gets 22 pixels below y 3, or less in a low button, and the height never goes
    // negative.
    g.drawText(degreeLabel, 0, 3, getWidth(), juce::jmin(22, juce::jmax(0, height - 3)),
               juce::Justification::centred, true);
    // At the usual height of 52 this area runs from 25 to 50, directly below the numeral. The
    // inner limit keeps its height at 0 in a button lower than 27 pixels.
    const auto noteArea = juce::Rectangle<float>(0.0f, 25.0f, w, juce::jmax(0.0f, h - 27.0f));
    // The text face lacks the sharp and flat signs: they come from the symbol face.
    auto note = makeTextWithAccidentals(noteName, font, juce::Colour(textColour));
    note.setJustification(juce::Justification::centred);
    note.draw(g, noteArea);
}

bool QXVScaleDegreeButton::isInterestedInDragSource(const SourceDetails& details)
{
    return isDegreeDrag(details.description);
}

void QXVScaleDegreeButton::itemDragEnter(const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void QXVScaleDegreeButton::itemDragExit(const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void QXVScaleDegreeButton::itemDropped(const SourceDetails& details)
{
    // JUCE may not call itemDragExit after a drop, so the highlight has to be cleared here as
    // well.
    dragOver = false;
    repaint();
    // The source is null if that button has been deleted meanwhile or the drag came from another
    // kind of component. Dropping a degree on itself also ends here.
    auto* source = dynamic_cast<QXVScaleDegreeButton*>(details.sourceComponent.get());
    if (source == nullptr || source->degreeIndex == degreeIndex)
        return;
    owner.copyChord(source->degreeIndex, degreeIndex);
    // Selected after the copy, so the posted message finds the new chord in place. If this degree
    // was already selected, nothing is posted.
    owner._selectButton(this);
}

//==============================================================================
QXVScaleDegreePanel::QXVScaleDegreePanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    static const char* const numerals[numDegrees] = {"I", "II", "III", "IV", "V", "VI", "VII"};
    for (int i = 0; i < numDegrees; ++i)
    {
        auto button = std::make_unique<QXVScaleDegreeButton>(processorInterface, *this, i);
        button->getShadow().setStyle(QXVShadowLook::ElevationBlack2);
        button->setRepaintsOnMouseActivity(true);
        button->setTooltip(QXVHelpTexts::chordGenerator().scaleDegree);
        auto* raw = button.get();
        // The raw pointer stays valid because the callback is stored in the very button it points
        // to.
        button->onClick = [this, raw] { _selectButton(raw); };
        button->degreeLabel = numerals[i];
        addAndMakeVisible(*button);
        buttons[static_cast<size_t>(i)] = std::move(button);
    }
    listenForMessage(QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SCALE_CHANGED);
    // Fills in the names at once, since no message may arrive before the panel is first shown.
    _updateDegreeNoteNames();
}

QXVScaleDegreePanel::~QXVScaleDegreePanel()
{
    // Stops messages before the buttons go, because handleMessage reaches into them.
    unlistenAll();
    for (int i = numDegrees; --i >= 0;)
        buttons[static_cast<size_t>(i)].reset();
}

QXVMidiManipulatorNode* QXVScaleDegreePanel::getNode() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    // Null without a processor or graph, or when the module is not a MIDI manipulator; each caller
    // checks for this.
    return graph != nullptr ? dynamic_cast<QXVMidiManipulatorNode*>(graph->getNode(manipulatorModule))
                            : nullptr;
}

const QXVScale& QXVScaleDegreePanel::currentScale()
{
    // Without a node the scale read last stays in place, so there is always something to return.
    // The reference is to the panel's own member, which a later call may change.
    if (auto* node = getNode())
        node->getPublishedSevenStepScale().updateScale(scale, lastScaleWord);
    return scale;
}

// Expects an index from 0 to 6 and does not check it: _selectButton passes a button's own degree,
// and _highlightNoteDegree limits its result first. It posts nothing, which is left to
// _selectButton.
void QXVScaleDegreePanel::moveSelectionTo(int index)
{
    auto& previous = *buttons[static_cast<size_t>(selectedIndex)];
    // At the start selectedIndex is 0 although no button is marked yet, so the flag is tested and
    // not assumed.
    if (previous.selected)
    {
        previous.selected = false;
        previous.repaint();
    }
    auto& next = *buttons[static_cast<size_t>(index)];
    if (!next.selected)
    {
        next.selected = true;
        next.repaint();
    }
    selectedIndex = index;
}

void QXVScaleDegreePanel::_selectButton(QXVScaleDegreeButton* button)
{
    if (button == nullptr)
        return;
    const int index = button->degreeIndex;
    // Both tests are needed: at the start the index already matches degree 0, but that button is
    // not marked, and the first selection must still go through.
    if (index == selectedIndex && button->selected)
        return;
    moveSelectionTo(index);
    if (auto* processor = getProcessorInterface())
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(QXVMessageNames::SCALE_DEGREE_PRESSED, index, {}, {}, {});
}

void QXVScaleDegreePanel::_updateDegreeNoteNames()
{
    const auto& s = currentScale();
    auto mask = s.mask;
    // A scale without any step set would give no names, so the steps are then looked up from its
    // type.
    if (std::none_of(mask.begin(), mask.end(), [](std::uint8_t f) { return f != 0; }))
        mask = QXVScaleControlsComponentBase::getScaleMask(s.type);
    juce::String names[numDegrees];
    getScaleNoteNames(names, s.root, mask);
    for (int j = 0; j < numDegrees; ++j)
        if (buttons[static_cast<size_t>(j)]->noteName != names[j])
        {
            buttons[static_cast<size_t>(j)]->noteName = names[j];
            buttons[static_cast<size_t>(j)]->repaint();
        }
}

void QXVScaleDegreePanel::_highlightNoteDegree()
{
    const auto& s = currentScale();
    const bool anyStep = std::any_of(s.mask.begin(), s.mask.end(), [](std::uint8_t f) { return f != 0; });
    // Limited to 0 to 6 because the result indexes the buttons; a degree of -1, for example, would
    // select the first one. An empty mask also gives degree 0, without asking for the note's
    // degree.
    const int d = anyStep ? juce::jlimit(0, numDegrees - 1, s.degreeOfNote(lastNote)) : 0;
    if (d != selectedIndex)
        moveSelectionTo(d);
}

bool QXVScaleDegreePanel::copyChord(int fromDegree, int toDegree)
{
    auto* node = getNode();
    // These checks must come before the array accesses below, which have none of their own.
    if (node == nullptr || fromDegree == toDegree || fromDegree < 0 || toDegree < 0 ||
        fromDegree >= numDegrees || toDegree >= numDegrees)
        return false;
    auto& generator = node->getChordGenerator();
    auto settings = generator.getSettings();
    settings.chords[static_cast<size_t>(toDegree)] = settings.chords[static_cast<size_t>(fromDegree)];
    generator.setSettings(settings); // handed over lock-free; the audio side takes it at its next block
    // Written after the generator has the new settings, so that the stored state includes the
    // copied chord.
    node->writeStateToTree();
    return true;
}

void QXVScaleDegreePanel::resized()
{
    // The buttons are 30 pixels apart, starting at x 7, 37, 67 and so on to 187, so the last one
    // ends at 212.
    int x = 7;
    for (auto& button : buttons)
    {
        button->setBounds(x, 3, 25, 52);
        x = button->getRight() + 5;
    }
    // Each layout puts the selection back on degree I. The first one marks the button and posts
    // its degree; a later one posts only if another degree was selected.
    _selectButton(buttons[0].get());
}

void QXVScaleDegreePanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON)
    {
        // Stored before the call, because _highlightNoteDegree reads the note from the member.
        lastNote = static_cast<int>(message->value2);
        _highlightNoteDegree();
    }
    else if (message->name == QXVMessageNames::SCALE_CHANGED ||
             message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        _updateDegreeNoteNames();
        // After a press lastNote is -1, so a scale change or preset load renames the buttons but
        // leaves the pressed degree selected. Otherwise the last note is looked up again, since
        // its degree may differ in the new scale.
        if (lastNote != -1)
            _highlightNoteDegree();
        repaint();
    }
}
