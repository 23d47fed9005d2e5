/*
 * Builds the readouts, switches, tuning dropdown, display and create panel of one oscillator and
 * keeps what they show in step with the stored values. The constructor makes the views and their
 * callbacks, bindControls ties them to parameter rows and properties, and addChildViews puts them
 * on screen; until then updateTuningControls changes nothing. Tuning changes arrive through the
 * dropdown's onChange and through TuningFollower, and both end in updateTuningControls. A file
 * drag runs from fileDragEnter to filesDropped and on to handDropToCreatePanel, with the option
 * taken from the drop point. Callbacks capture raw pointers, so the destructor clears them before
 * the members go.
 */
#include "ui/sources/QXVWavetableDisplayControls.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "ui/sources/QXVSampleDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

namespace
{
constexpr int synthModule = 52;
// Oscillator 2's parameters follow oscillator 1's, 19 rows further on.
constexpr int oscillatorStride = 19;
// Oscillator 1's rows; bindControls adds the stride for oscillator 2, so the octave moves from 218
// to 237 and the window shape from 225 to 244.
constexpr int octaveRow = 218, semitoneRow = 219, freeNoteRow = 220, ratioRow = 221, scaleOffsetRow = 222,
              startPhaseRow = 223, phaseRandomRow = 224, windowShapeRow = 225;

constexpr juce::uint32 captionColour = QXVPalette::wavetableDisplayControls::caption;
constexpr juce::uint32 switchOnColour = QXVPalette::wavetableDisplayControls::switchOn;
constexpr juce::uint32 switchOnOverColour = QXVPalette::wavetableDisplayControls::switchOnOver;

// Puts the oscillator number in the middle of the name: 2 and "TuningMode" give
// "Wavetable2TuningMode".
juce::Identifier propertyOf(int n, const char* suffix)
{
    return juce::Identifier("Wavetable" + juce::String(n) + suffix);
}

using QXVSampleStrip::makeReadout;

// Starts with the text "Off" to match an untoggled button; from then on showSwitchState has to be
// called after each change of state, since toggling does not alter the text here.
std::unique_ptr<QXVButton> makeSwitch(QXVProcessorInterface* processorInterface, const juce::String& label)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::TextOneLabelled);
    if (auto* style = button->style.get())
    {
        style->font = QXVFonts::inter10();
        style->setLabel(label, juce::Colour(captionColour));
        style->colourOn = juce::Colour(switchOnColour);
        style->colourOnOver = juce::Colour(switchOnOverColour);
    }
    button->setButtonText("Off");
    button->setClickingTogglesState(true);
    return button;
}

// Derives the text from the toggle state and returns early when it already matches, so repeated
// calls from clicks, bound changes and refreshes cost no repaint.
void showSwitchState(QXVButton& button)
{
    const juce::String text = button.getToggleState() ? "On" : "Off";
    if (button.getButtonText() == text)
        return;
    button.setButtonText(text);
    button.repaint();
}

// The tuning dropdown's arrow: a thin chevron 11 x 6.
const char tuningArrowSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="11" height="6" viewBox="0 0 11 6" fill="none">)"
    R"(<path d="m10.3281.75-4.50941 4.5-4.49057-4.5" stroke="#b3a4ff" stroke-width=".75" )"
    R"(stroke-linecap="round" stroke-linejoin="round"/></svg>)";
} // namespace

// Follows the stored tuning mode, whoever writes it.
class QXVWavetableDisplayControls::TuningFollower : public QXVValueTreeControlBase
{
public:
    // Stores the owner without using it; the follower hears nothing until bindControls attaches it
    // to a property.
    TuningFollower(QXVProcessorInterface* processorInterface, QXVWavetableDisplayControls& ownerControls)
        : QXVValueTreeControlBase(processorInterface), owner(ownerControls)
    {
    }
    // Detaches while this class's override still exists; once this destructor is done, a
    // notification could no longer reach it.
    ~TuningFollower() override { detachFromProperty(); }

protected:
    // Updates twice: at once, and again from the message queue, because the dropdown listens to
    // the same property and may not have taken the new value yet. The owner can be deleted before
    // the queued call runs, so that call holds a SafePointer, which then reads as null.
    void onPropertyValueChanged(const juce::Identifier&) override
    {
        owner.updateTuningControls();
        // Once every listener of the property has run, the dropdown shows the new mode.
        juce::Component::SafePointer<QXVWavetableDisplayControls> safe(&owner);
        juce::MessageManager::callAsync(
            [safe]
            {
                if (safe != nullptr)
                    safe->updateTuningControls();
            });
    }

private:
    QXVWavetableDisplayControls& owner;
};

// Creates every view but adds none as a child and binds none; bindControls and addChildViews do
// that later. The hooks further down dereference the display and the readouts, so those must be
// created first.
QXVWavetableDisplayControls::QXVWavetableDisplayControls(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    octaveReadout = makeReadout(processorInterface, "Oct");
    semitoneReadout = makeReadout(processorInterface, "Semi");
    display = std::make_unique<QXVWavetableDisplay>(processorInterface);
    startPhaseReadout = makeReadout(processorInterface, "Phase");
    phaseRandomReadout = makeReadout(processorInterface, "Random");
    windowShapeReadout = makeReadout(processorInterface, "Fade");
    freeNoteReadout = makeReadout(processorInterface, "Note");
    ratioReadout = makeReadout(processorInterface, "Ratio");
    scaleOffsetReadout = makeReadout(processorInterface, "Note");
    interpolateFramesButton = makeSwitch(processorInterface, "Blend");
    fundamentalButton = makeSwitch(processorInterface, "Fund");

    tuningModeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    tuningModeDropdown->setStyle(QXVDropdownLook::FlatTextWithLabel);
    auto& style = tuningModeDropdown->getStyle();
    style.labelText = "Tuning";
    style.labelColour = juce::Colour(captionColour);
    style.textJustification = juce::Justification::centred;
    style.font = QXVFonts::inter10();
    // The size leaves out the literal's terminating zero, which is not part of the SVG text.
    style.dropArrowSvg = {tuningArrowSvg, sizeof(tuningArrowSvg) - 1};
    tuningModeDropdown->_updateLookAndFeel();
    // Ids start at 1 because JUCE combo boxes keep 0 for "nothing selected". The item index is
    // then the id minus 1 and equals the TuningMode value: "Ratio" has id 3 and index 2, which is
    // ratioMode. The order of the list must therefore follow the enum.
    int id = 1;
    for (const char* mode : {"Key", "Fixed", "Ratio", "Scale"})
        tuningModeDropdown->getDropdownBase().addItem(mode, id++);
    tuningModeDropdown->getDropdownBase().onChange = [this] { _refreshControls(); };

    createPanel = std::make_unique<QXVCreateWavetablePanel>(processorInterface);
    tuningFollower = std::make_unique<TuningFollower>(processorInterface, *this);

    // Dragging a phase-row readout shows its overlay over the waveform view.
    const auto hook = [this](QXVValueReadoutSlider& readout, bool QXVWavetableDisplay::*flag)
    {
        // The flag is a pointer to member, resolved against the display when the drag starts or
        // ends. Both phase readouts pass the same flag and so share one overlay, while the fade
        // readout has its own.
        auto& slider = readout.getSlider();
        slider.onValueChange = [this] { display->needsRedraw = true; };
        slider.onDragStart = [this, flag] { setDragOverlay(display.get()->*flag, true); };
        slider.onDragEnd = [this, flag] { setDragOverlay(display.get()->*flag, false); };
    };
    hook(*startPhaseReadout, &QXVWavetableDisplay::showPhaseWindow);
    hook(*phaseRandomReadout, &QXVWavetableDisplay::showPhaseWindow);
    hook(*windowShapeReadout, &QXVWavetableDisplay::showFadeWindow);

    for (auto* button : {interpolateFramesButton.get(), fundamentalButton.get()})
    {
        // The lambdas copy this pointer, so each button updates itself and nothing refers to the
        // loop variable afterwards.
        auto* b = button;
        b->onClick = [b] { showSwitchState(*b); };
        // Covers changes that come from the bound property; onClick covers the user's own clicks.
        b->onBoundValueChanged = [b] { showSwitchState(*b); };
    }

    // After a preset load handleMessage refreshes the tuning readouts and the switch texts
    // together.
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);

    const auto& source = QXVHelpTexts::soundSourceControls();
    const auto& wavetable = QXVHelpTexts::wavetableOscillator();
    octaveReadout->getSlider().setTooltip(source.octave);
    semitoneReadout->getSlider().setTooltip(source.semitone);
    freeNoteReadout->getSlider().setTooltip(source.fixedNote);
    ratioReadout->getSlider().setTooltip(source.tuningRatio);
    scaleOffsetReadout->getSlider().setTooltip(source.scaleTuningOffset);
    tuningModeDropdown->getDropdownBase().setTooltip(source.tuningMode);
    startPhaseReadout->getSlider().setTooltip(source.oscillatorPhase);
    phaseRandomReadout->getSlider().setTooltip(source.randomPhase);
    windowShapeReadout->getSlider().setTooltip(wavetable.waveformFade);
    interpolateFramesButton->setTooltip(wavetable.wavetableBlend);
    fundamentalButton->setTooltip(wavetable.fundamental);
}

// The follower goes first, as it holds a reference to this object. The callbacks are then emptied
// because they capture this object or a button, and a control that fires during its own teardown
// would reach members already destroyed. An update the follower has queued is covered by its
// SafePointer.
QXVWavetableDisplayControls::~QXVWavetableDisplayControls()
{
    tuningFollower.reset();
    tuningModeDropdown->getDropdownBase().onChange = nullptr;
    for (auto* readout : {startPhaseReadout.get(), phaseRandomReadout.get(), windowShapeReadout.get()})
    {
        auto& slider = readout->getSlider();
        slider.onValueChange = nullptr;
        slider.onDragStart = nullptr;
        slider.onDragEnd = nullptr;
    }
    for (auto* button : {interpolateFramesButton.get(), fundamentalButton.get()})
    {
        button->onClick = nullptr;
        button->onBoundValueChanged = nullptr;
    }
}

// Forces view mode 0 for the length of a drag and puts the former mode back afterwards: mode 2 is
// saved at the start, replaced by 0 and restored at the end. The flag makes a repeated start or
// end harmless, since a second start would otherwise save the forced 0. Both overlays share one
// savedViewMode, so one drag has to end before the other overlay's begins.
void QXVWavetableDisplayControls::setDragOverlay(bool& flag, bool on)
{
    if (on && !flag)
    {
        flag = true;
        display->savedViewMode = display->viewMode;
        display->viewMode = 0;
    }
    else if (!on && flag)
    {
        flag = false;
        display->viewMode = display->savedViewMode;
    }
    // Set even when the flag did not change, so each call leads to a redraw request.
    display->needsRedraw = true;
}

// The pointers are borrowed; the members keep ownership. The display and the create panel are left
// out, and addChildViews adds them separately.
std::array<juce::Component*, 11> QXVWavetableDisplayControls::getControls() noexcept
{
    return {octaveReadout.get(),      semitoneReadout.get(),
            freeNoteReadout.get(),    ratioReadout.get(),
            scaleOffsetReadout.get(), tuningModeDropdown.get(),
            startPhaseReadout.get(),  phaseRandomReadout.get(),
            windowShapeReadout.get(), interpolateFramesButton.get(),
            fundamentalButton.get()};
}

// The number is checked before anything is attached, so a wrong one leaves earlier bindings as
// they were.
void QXVWavetableDisplayControls::bindControls(int n)
{
    if (n != 1 && n != 2)
        return;
    // Gives 0 for oscillator 1 and 19 for oscillator 2.
    const int offset = (n - 1) * oscillatorStride;
    octaveReadout->attachToParameter(octaveRow + offset);
    semitoneReadout->attachToParameter(semitoneRow + offset);
    freeNoteReadout->attachToParameter(freeNoteRow + offset);
    ratioReadout->attachToParameter(ratioRow + offset);
    scaleOffsetReadout->attachToParameter(scaleOffsetRow + offset);
    tuningModeDropdown->getDropdownBase().attachToProperty(synthModule, propertyOf(n, "TuningMode"));
    startPhaseReadout->attachToParameter(startPhaseRow + offset);
    phaseRandomReadout->attachToParameter(phaseRandomRow + offset);
    windowShapeReadout->attachToParameter(windowShapeRow + offset);
    interpolateFramesButton->attachToProperty(synthModule, propertyOf(n, "InterpolateFrames"));
    fundamentalButton->attachToProperty(synthModule, propertyOf(n, "FundamentalActive"));
    // Same property as the dropdown's: the dropdown edits the mode, while the follower reports
    // changes and lets getTuningMode read the stored value.
    tuningFollower->attachToProperty(synthModule, propertyOf(n, "TuningMode"));
}

// The order of adding is the stacking order, so the create panel, added last, covers the controls
// and the display once shown. Making every control visible also shows all four tuning readouts,
// which lie on the same spot; the refresh must follow to hide the ones not selected.
void QXVWavetableDisplayControls::addChildViews()
{
    for (auto* control : getControls())
        addAndMakeVisible(control);
    addAndMakeVisible(*display);
    addChildComponent(*createPanel);
    _refreshControls();
    // Called directly because adding children does not by itself trigger a layout of this
    // component.
    resized();
}

// Reads the stored value through the follower, whereas updateTuningControls goes by the dropdown's
// selection; the two can differ until the dropdown has taken a new value. A void value counts as
// 0, and one outside 0 to 3, such as 7, falls back to semitoneMode.
int QXVWavetableDisplayControls::getTuningMode() const
{
    if (tuningFollower->getBoundProperty().isNull())
        return semitoneMode;
    const auto stored = tuningFollower->getPropertyValue();
    const int mode = stored.isVoid() ? 0 : static_cast<int>(stored);
    return mode >= semitoneMode && mode <= scaleOffsetMode ? mode : semitoneMode;
}

void QXVWavetableDisplayControls::updateTuningControls()
{
    // The dropdown's selection (0-based; -1, none shown, without one).
    const int mode = tuningModeDropdown->getDropdownBase().getSelectedItemIndex();
    // Before the views are added nothing is shown yet.
    if (semitoneReadout->getParentComponent() != this)
        return;
    // At most one comparison holds: mode 2 shows the ratio readout and hides the other three, and
    // -1 hides all four.
    semitoneReadout->setVisible(mode == semitoneMode);
    freeNoteReadout->setVisible(mode == freeNoteMode);
    ratioReadout->setVisible(mode == ratioMode);
    scaleOffsetReadout->setVisible(mode == scaleOffsetMode);
}

void QXVWavetableDisplayControls::_refreshControls()
{
    updateTuningControls();
    showSwitchState(*interpolateFramesButton);
    showSwitchState(*fundamentalButton);
    repaint();
}

void QXVWavetableDisplayControls::handleMessage(const QXVMessage* message)
{
    // Other messages, and a null one, are ignored.
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        _refreshControls();
}

// Draws nothing of its own; what is seen comes from the children.
void QXVWavetableDisplayControls::paint(juce::Graphics&) {}

// The rows sit at fixed positions, while the display follows the size. The parts fit together at
// 328 x 141: the display then ends at y 16 + 109 = 125, where the phase row starts, and both rows
// end at x 327, one pixel inside the edge. Controls in a row are one pixel apart, as with the
// octave readout ending at 74 and the next starting at 75. A change to either size needs these
// numbers changed too.
void QXVWavetableDisplayControls::resized()
{
    const int w = getWidth(), h = getHeight();
    // The lower limit of 0 keeps the size from going negative before the component has been given
    // real bounds.
    display->setBounds(1, 16, juce::jmax(0, w - 2), juce::jmax(0, h - 32));
    octaveReadout->setBounds(1, 1, 73, 15);
    // All four get the same slot, as no more than one of them is visible after
    // updateTuningControls.
    for (auto* tuning :
         {semitoneReadout.get(), freeNoteReadout.get(), ratioReadout.get(), scaleOffsetReadout.get()})
        tuning->setBounds(75, 1, 76, 15);
    tuningModeDropdown->setBounds(152, 1, 94, 15);
    interpolateFramesButton->setBounds(247, 1, 80, 15);
    startPhaseReadout->setBounds(1, 125, 79, 15);
    phaseRandomReadout->setBounds(81, 125, 95, 15);
    windowShapeReadout->setBounds(177, 125, 74, 15);
    fundamentalButton->setBounds(252, 125, 75, 15);
    // Placed at the origin with the full size, so drop points in this component's coordinates are
    // also the panel's and can be tested against optionCells directly.
    createPanel->setBounds(0, 0, w, h);
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    getShadow().setShadowPath(outline);
}

//==============================================================================
const std::array<juce::Rectangle<int>, 4>& QXVWavetableDisplayControls::optionCells()
{
    // The index is the processing option, not the place on screen: option 2 is top left, 0 top
    // right, 1 bottom left and 3 bottom right. Sorting the cells by position would change which
    // option a drop selects.
    static const std::array<juce::Rectangle<int>, 4> cells{
        juce::Rectangle<int>(168, 36, 154, 45), juce::Rectangle<int>(6, 87, 154, 45),
        juce::Rectangle<int>(6, 36, 154, 45), juce::Rectangle<int>(168, 87, 154, 45)};
    return cells;
}

// Right and bottom edges are outside a cell. The point (200, 50) gives 0 and (10, 100) gives 1,
// while (164, 50) falls in the gap between x 160 and 168 and gives 4.
int QXVWavetableDisplayControls::optionAt(int x, int y)
{
    const auto& cells = optionCells();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].contains(x, y))
            return static_cast<int>(i);
    return 4;
}

// JUCE asks this before it sends the other drag calls. The file names are not looked at, so the
// answer depends on the oscillator and the panel alone.
bool QXVWavetableDisplayControls::isInterestedInFileDrag(const juce::StringArray&)
{
    // The create-wavetable view takes a file only in its first state and
    // while no slicing job of it is queued or running.
    return !oscillatorOff && createPanel->state == 0 && !createPanel->isSlicingJobQueued();
}

// Empty entries in the panel's list are skipped.
void QXVWavetableDisplayControls::setOptionCellsClickable(bool clickable)
{
    for (auto* cell : createPanel->getOptionCells())
        if (cell != nullptr)
            cell->setEnabled(clickable);
}

void QXVWavetableDisplayControls::fileDragEnter(const juce::StringArray&, int, int)
{
    // A drag picks its cell by the drop point, never by a click.
    setOptionCellsClickable(false);
    // The flag is set just when the drag itself opened the panel, so that fileDragExit does not
    // close one that was already open.
    if (!createPanel->isVisible())
    {
        panelShownByDrag = true;
        createPanel->setVisible(true);
        // False brings the panel forward without taking the keyboard focus.
        createPanel->toFront(false);
    }
}

void QXVWavetableDisplayControls::fileDragMove(const juce::StringArray&, int, int)
{
    createPanel->repaint();
}

// Undoes fileDragEnter: hides the panel if the drag had shown it and lets the cells take clicks
// again.
void QXVWavetableDisplayControls::fileDragExit(const juce::StringArray&)
{
    if (panelShownByDrag)
    {
        createPanel->setVisible(false);
        panelShownByDrag = false;
    }
    setOptionCellsClickable(true);
}

void QXVWavetableDisplayControls::filesDropped(const juce::StringArray& files, int x, int y)
{
    // Only the first path is used.
    const juce::String first = files.isEmpty() ? juce::String() : files[0];
    // juce::File expects an absolute path, so any other text, including that of an empty list,
    // becomes the empty File, which the hand-over treats as no file.
    const juce::File file = juce::File::isAbsolutePath(first) ? juce::File(first) : juce::File();
    setOptionCellsClickable(false);
    handDropToCreatePanel(file, optionAt(x, y));
    _refreshControls();
    // Reached for accepted and rejected drops alike, so the cells do not stay disabled.
    setOptionCellsClickable(true);
}

void QXVWavetableDisplayControls::handDropToCreatePanel(const juce::File& file, int option)
{
    // Recorded before the checks, so the getters also report a drop that was turned away, with
    // option 4 or an empty file.
    lastDroppedFile = file;
    lastDropOption = option;
    // Outside every cell (or without a file) the view closes; otherwise it
    // takes the file in the cell's mode, with the note field and the
    // suggestion of an earlier file cleared.
    if (option == 4 || file == juce::File())
    {
        createPanel->exitView();
        return;
    }
    createPanel->setVisible(true);
    createPanel->clearSuggestion();
    createPanel->_onFilesChosen({file}, option);
}
