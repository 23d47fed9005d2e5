/*
 * Builds the editing panel for a curve node and ties its tool buttons, slope and invert switch
 * together. The constructor makes the controls that need no node; setModulatorID then finds the
 * node, builds the editor, preset bar and control area around it and restores the saved tool
 * state. A tool press runs selectButton, an invert press runs _setCursorButtons first, and both
 * end in _applyCursorSettings, which hands mode and slope to the preview and the editor. Nothing
 * is saved before a node is bound, because store needs a node ID of zero or more.
 */
#include "ui/modulation/QXVClickableWavetableContainer.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVCurveEditorIcons.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

namespace
{
// Joins prefix and ID with no separator, so node 3 gives "CURVE_CURSOR_MODE3". Changing a prefix
// orphans the values already kept under the old key.
juce::Identifier keyed(const char* prefix, int nodeId)
{
    return juce::Identifier(juce::String(prefix) + juce::String(nodeId));
}
} // namespace

juce::Identifier QXVClickableWavetableContainer_Synth::cursorModeKey(int id)
{
    return keyed("CURVE_CURSOR_MODE", id);
}
juce::Identifier QXVClickableWavetableContainer_Synth::invertKey(int id)
{
    return keyed("CURVE_INVERT_SHAPE", id);
}
juce::Identifier QXVClickableWavetableContainer_Synth::slopeKey(int id)
{
    return keyed("CURVE_SLOPE_AMOUNT", id);
}

// A position means the same button in both lists, so inverting swaps the mode and leaves the
// button: position 4 is mode 6 plain and mode 7 inverted. Modes 0 and 1 stand in both lists and
// are unaffected. Keep the lists aligned, since _setCursorButtons carries the selection over by
// position.
std::array<int, 10> QXVClickableWavetableContainer_Synth::buttonModes(bool inverted)
{
    if (inverted)
        return {0, 1, 2, 5, 7, 9, 10, 13, 15, 19};
    return {0, 1, 3, 4, 6, 8, 11, 12, 14, 18};
}

// The slope a tool starts with when it is picked. Modes that share a button position have the same
// default, for example 8 and 9 with 0.5.
float QXVClickableWavetableContainer_Synth::defaultSlope(int mode) noexcept
{
    switch (mode)
    {
    case 6:
    case 7:
    case 10:
    case 11:
    case 14:
    case 15:
    case 18:
    case 19:
        return 1.0f;
    case 8:
    case 9:
        return 0.5f;
    default:
        return 0.0f;
    }
}

// False for the modes that take no slope; selectButton then disables the readout. A default of 0
// does not mean unused: mode 12 starts at 0 and still takes a slope.
bool QXVClickableWavetableContainer_Synth::slopeUsed(int mode) noexcept
{
    return !(mode == 0 || mode == 1 || mode == 4 || mode == 5);
}

QXVClickableWavetableContainer_Synth::QXVClickableWavetableContainer_Synth(QXVProcessorInterface* pi)
    : QXVComponent(pi)
{
    const auto& curveTexts = QXVHelpTexts::curveModulator();
    const auto& modTexts = QXVHelpTexts::modulationControls();
    rateKnob = std::make_unique<QXVKnobContainer>(pi);
    rateKnob->setStyle(QXVKnobLook::DarkSteelMini);
    rateKnob->getKnob().setTooltip(curveTexts.curveRate);
    addAndMakeVisible(*rateKnob);
    levelKnob = std::make_unique<QXVKnobContainer>(pi);
    levelKnob->setStyle(QXVKnobLook::DarkSteelMini);
    levelKnob->getKnob().setTooltip(modTexts.level);
    addAndMakeVisible(*levelKnob);
    syncButton = std::make_unique<QXVButton>(pi);
    syncButton->setButtonText("Sync");
    syncButton->setStyle(QXVButtonLook::TextOne);
    syncButton->setClickingTogglesState(true);
    syncButton->setTooltip(curveTexts.rateSync);
    addAndMakeVisible(*syncButton);
    triggerModeDropdown = std::make_unique<QXVDropdown>(pi);
    triggerModeDropdown->setStyle(QXVDropdownLook::DarkMini);
    triggerModeDropdown->getDropdownBase().addItemList({"Free", "Trigger", "One-Shot"}, 1);
    triggerModeDropdown->getDropdownBase().setTooltip(modTexts.triggerMode);
    addAndMakeVisible(*triggerModeDropdown);

    slopeReadout = std::make_unique<QXVValueReadoutSlider>(pi);
    slopeReadout->getSlider().setRange(0.0, 1.0);
    {
        // The converter is local to this block, so both lambdas keep their own copy of it.
        const QXVTextToValue_Percent percent(juce::NormalisableRange<double>(0.0, 1.0));
        slopeReadout->setTextConverters([percent](float v, bool unit) { return percent(v, unit); },
                                        [percent](const juce::String& text) { return percent(text); });
    }
    slopeReadout->getSlider().setValue(0.0, juce::dontSendNotification);
    // The caption drawn beside the value (the inner label is only the typing field).
    slopeReadout->setFont(QXVFonts::inter10());
    slopeReadout->getLookAndFeelOfSlider().caption = "Slope";
    slopeReadout->getLookAndFeelOfSlider().captionColour = QXVPalette::grey4;
    slopeReadout->setEnabled(false);
    slopeReadout->getSlider().setTooltip(curveTexts.shapeToolSlope);
    // Runs for changes made with notification. Code here that sets the slider silently has to call
    // store and _applyCursorSettings itself.
    slopeReadout->getSlider().onValueChange = [this]
    {
        _applyCursorSettings();
        store(slopeKey(nodeId), slopeReadout->getSlider().getValue());
    };
    addAndMakeVisible(*slopeReadout);

    invertButton = std::make_unique<QXVButton>(pi);
    invertButton->setButtonText("Invert");
    invertButton->setStyle(QXVButtonLook::TextOne);
    invertButton->style->colourOff = QXVPalette::grey1;
    invertButton->style->colourOffOver = QXVPalette::grey3;
    invertButton->setClickingTogglesState(true);
    invertButton->setTooltip(curveTexts.invertShapeTools);
    // The toggle state has already flipped when this runs, so it reads the new value. setInverted
    // calls this handler directly, which is why it must not rely on a real mouse press.
    invertButton->onClick = [this]
    {
        store(invertKey(nodeId), invertButton->getToggleState());
        _setCursorButtons(invertButton->getToggleState());
        _applyCursorSettings();
        for (auto& b : cursorButtons)
            b->repaint();
    };
    addAndMakeVisible(*invertButton);

    // Only the first button gets the mouse tool's tooltip and a filled icon. The icons themselves
    // and the click handlers come later, from _setCursorButtons, as they depend on the inversion.
    for (size_t i = 0; i < cursorButtons.size(); ++i)
    {
        auto button = std::make_unique<QXVButton>(pi);
        button->setStyle(QXVButtonLook::CurveCursorModeButton);
        button->style->icon.recolourMode = i == 0 ? QXVSvg::fillAndStroke : QXVSvg::strokeOnly;
        button->setTooltip(i == 0 ? "Mouse Tool" : "Shape Tool");
        button->setClickingTogglesState(true);
        addAndMakeVisible(*button);
        cursorButtons[i] = std::move(button);
    }
    // Made before the preview, which receives a raw pointer to it. It is also declared before the
    // preview in the class, so it is destroyed after it.
    displayCurve = std::make_unique<QXVClickableWavetable>();
    displayCurve->setHorizontalGridDivisions(1);
    displayCurve->setVerticalGridDivisions(2);
    singleStepDisplay =
        std::make_unique<QXVClickableWavetableSingleStepDisplay_Synth>(pi, displayCurve.get());
    addAndMakeVisible(*singleStepDisplay);
}

// Members are destroyed in reverse order of declaration, which would take curveEditor before these
// two. The explicit resets turn that order round.
QXVClickableWavetableContainer_Synth::~QXVClickableWavetableContainer_Synth()
{
    // The bars and the area point at the editor: they go first.
    controlArea.reset();
    presetBar.reset();
}

// Does nothing without settings or while nodeId is still -1, so handlers may fire before a node is
// bound.
void QXVClickableWavetableContainer_Synth::store(const juce::Identifier& key, const juce::var& value)
{
    if (auto* settings = getProcessorInterface()->getGlobalInfo(); settings != nullptr && nodeId >= 0)
        settings->setProperty(key, value);
}

juce::var QXVClickableWavetableContainer_Synth::stored(const juce::Identifier& key,
                                                       const juce::var& fallback) const
{
    auto* settings = getProcessorInterface()->getGlobalInfo();
    return settings != nullptr ? settings->getProperty(key, fallback) : fallback;
}

// May be called again to bind another modulator; modulator 0 is module 3. If the module holds no
// curve node, curveNode becomes null and the method returns before it touches the ID, the editor
// or the bars.
void QXVClickableWavetableContainer_Synth::setModulatorID(int modulatorIndex)
{
    auto* pi = getProcessorInterface();
    auto* graph = pi->getAudioGraphManager();
    const int module = modulatorIndex + 3;
    curveNode = dynamic_cast<QXVSynthClickableEnvelopeNode*>(graph->getNode(module));
    if (curveNode == nullptr)
        return;
    nodeId = module;

    // Both hold a raw pointer to the present editor, so they must go before the assignment below
    // destroys it.
    controlArea.reset();
    presetBar.reset();
    curveEditor =
        std::make_unique<QXVClickableWavetableComponent>(pi, &curveNode->getCurve(), modulatorIndex);
    curveEditor->pointSize = 7.0f;
    addAndMakeVisible(*curveEditor);

    syncButton->attachToProperty(module, "RateTessalyMapping");
    if (auto* parameters = pi->getParameterManager())
    {
        const auto list = parameters->getModuleParameters(module);
        // The order of the module's parameters matters: the first goes to the rate knob, the
        // second to the level knob. With fewer than two, neither knob is attached.
        if (list.size() >= 2)
        {
            // The containers, not their knobs: the value label, the
            // assignment menu and drops follow the binding.
            rateKnob->attachToParameter(list[0]->getGlobalIndex());
            levelKnob->attachToParameter(list[1]->getGlobalIndex());
            list[0]->convertValueOnMappingChange = true;
        }
    }
    triggerModeDropdown->getDropdownBase().attachToProperty(module, "TriggerMode");

    presetBar = std::make_unique<QXVClickableWavetablePresetBar_Synth>(pi, curveEditor.get());
    addAndMakeVisible(*presetBar);
    // The two numbers are set before the call because the bar's own methods read the fields, not
    // the arguments: getSubPresetLoadFunction, for one, takes moduleNumber.
    presetBar->modulatorIndex = modulatorIndex;
    presetBar->moduleNumber = module;
    presetBar->modulatorChanged(modulatorIndex, module);

    controlArea = std::make_unique<QXVClickableWavetableControlArea_Synth>(pi, curveEditor.get());
    controlArea->modulatorIndex = modulatorIndex;
    controlArea->moduleNumber = module;
    controlArea->modulatorChanged(modulatorIndex, module);
    addAndMakeVisible(*controlArea);

    // The saved state is restored without notification, so the slope handler does not run and
    // write during the restore.
    cursorMode = static_cast<int>(stored(cursorModeKey(nodeId), 0));
    invertButton->setToggleState(static_cast<bool>(stored(invertKey(nodeId), false)),
                                 juce::dontSendNotification);
    slopeReadout->getSlider().setValue(static_cast<double>(stored(slopeKey(nodeId), 0.0)),
                                       juce::dontSendNotification);
    // Every button has to be off here. _setCursorButtons prefers a lit button to the stored mode,
    // so one left on from the previous node would override the tool saved for this one.
    for (auto& b : cursorButtons)
        b->setToggleState(false, juce::dontSendNotification);
    _setCursorButtons(invertButton->getToggleState());

    // The editor outlives the control area on a rebind and in the destructor. The safe pointer
    // turns null once the area is gone, so a late history change is ignored.
    curveEditor->onHistoryChanged =
        [safe = juce::Component::SafePointer<QXVClickableWavetableControlArea_Synth>(controlArea.get())]
    {
        if (auto* area = safe.getComponent())
            area->refreshUndoState();
    };
    controlArea->refreshUndoState();
    _applyCursorSettings();
    // The editor and both bars are new and have no bounds yet, and the panel's own size may not
    // change again to trigger a layout.
    resized();
}

// Makes the ten buttons act as one group: all go off, then the chosen one goes on, so pressing the
// lit button leaves it lit. Picking a tool also replaces the slope with that tool's default. The
// index must be 0 to 9; clickCursorButton checks it for outside callers.
void QXVClickableWavetableContainer_Synth::selectButton(int index, const std::array<int, 10>& list)
{
    for (auto& b : cursorButtons)
        b->setToggleState(false, juce::dontSendNotification);
    const int mode = list[static_cast<size_t>(index)];
    cursorMode = mode;
    store(cursorModeKey(nodeId), mode);
    cursorButtons[static_cast<size_t>(index)]->setToggleState(true, juce::dontSendNotification);
    const float s = defaultSlope(mode);
    slopeReadout->resetValue = s;
    slopeReadout->resetEnabled = true;
    // Set silently, so the slope handler does not run; the store below and the final
    // _applyCursorSettings do its work.
    slopeReadout->getSlider().setValue(s, juce::dontSendNotification);
    store(slopeKey(nodeId), static_cast<double>(s));
    slopeReadout->setEnabled(slopeUsed(mode));
    repaint();
    _applyCursorSettings();
}

// Other indices are ignored. The modes are all 0 until _setCursorButtons has run, so bind a node
// first.
void QXVClickableWavetableContainer_Synth::clickCursorButton(int index)
{
    if (juce::isPositiveAndBelow(index, 10))
        selectButton(index, modes);
}

void QXVClickableWavetableContainer_Synth::setInverted(bool inverted)
{
    // The silent set raises no click, so the handler is called by hand. It runs even if the state
    // was already the wanted one.
    invertButton->setToggleState(inverted, juce::dontSendNotification);
    invertButton->onClick();
}

// Switches the buttons to the plain or inverted modes and keeps the selection. A lit button
// decides by its position: with button 4 lit on mode 6, inverting gives mode 7. With none lit, as
// during binding, the stored mode decides.
void QXVClickableWavetableContainer_Synth::_setCursorButtons(bool inverted)
{
    modes = buttonModes(inverted);
    int on = -1;
    for (int i = 0; i < 10; ++i)
        if (cursorButtons[static_cast<size_t>(i)]->getToggleState())
        {
            on = i;
            break;
        }
    if (on >= 0)
        cursorMode = modes[static_cast<size_t>(on)];
    else
        cursorMode = static_cast<int>(stored(cursorModeKey(nodeId), 0));

    int selected = -1;
    for (int i = 0; i < 10; ++i)
    {
        auto& button = *cursorButtons[static_cast<size_t>(i)];
        const int mode = modes[static_cast<size_t>(i)];
        const auto icon = mode == 0 ? QXVCurveEditorIcons::arrow() : QXVCurveEditorIcons::toolShape(mode);
        button.style->icon.setData(icon.data, icon.size);
        button.repaint();
        if (cursorMode == mode)
        {
            button.setToggleState(true, juce::dontSendNotification);
            selected = i;
        }
        // Each handler keeps its own copy of the list it was made with, so its mode matches the
        // icon set above. All ten are replaced on every inversion.
        button.onClick = [this, i, list = modes] { selectButton(i, list); };
    }
    if (selected < 0) // a stored mode no button offers: the mouse tool
    {
        selected = 0;
        cursorMode = 0;
    }
    store(cursorModeKey(nodeId), cursorMode);
    // Read before selectButton, which overwrites both the readout and the stored value with the
    // tool's default. With 0.3 stored and mode 6 selected, selectButton writes 1.0 and the lines
    // after it put 0.3 back.
    const double kept = static_cast<double>(stored(slopeKey(nodeId), 0.0));
    selectButton(selected, modes);
    slopeReadout->getSlider().setValue(kept, juce::dontSendNotification);
    store(slopeKey(nodeId), kept);
    // Needed again, because selectButton has just applied the default slope and not the kept one.
    _applyCursorSettings();
}

// The one place that passes mode and slope on. The preview exists from construction, the editor
// only once a node is bound, hence the check.
void QXVClickableWavetableContainer_Synth::_applyCursorSettings()
{
    const auto slope = static_cast<float>(slopeReadout->getSlider().getValue());
    singleStepDisplay->cursorMode = cursorMode;
    singleStepDisplay->slopeAmount = slope;
    singleStepDisplay->repaint();
    if (curveEditor != nullptr)
    {
        curveEditor->cursorMode = cursorMode;
        curveEditor->slopeAmount = slope;
    }
    slopeReadout->getSlider().updateText();
}

// The editor and the two bars are missing until a node is bound, so they are checked; the rest
// always exist. The control area ends at 222 + 95 = 317, where the editor begins.
void QXVClickableWavetableContainer_Synth::resized()
{
    const int h = getHeight();
    if (presetBar != nullptr)
        presetBar->setBounds(5, 3, 211, 20);
    rateKnob->setTopLeftPosition(3, 50);
    levelKnob->setTopLeftPosition(133, 50);
    syncButton->setBounds(79, 124, 63, 14);
    triggerModeDropdown->setBounds(66, 36, 87, 17);
    if (controlArea != nullptr)
        controlArea->setBounds(222, 0, 95, h);
    if (curveEditor != nullptr)
        curveEditor->setBounds(317, 0, 476, h);
    singleStepDisplay->setBounds(907, 25, 80, 69);
    // Two columns of five, filled row by row: button 5 is in the right column of the third row, at
    // x 854 and y 7 + 27 * 2 = 61.
    for (int i = 0; i < 10; ++i)
        cursorButtons[static_cast<size_t>(i)]->setBounds(i % 2 == 0 ? 807 : 854, 7 + 27 * (i / 2), 39, 21);
    slopeReadout->setBounds(910, 99, 75, 14);
    invertButton->setBounds(927, 121, 40, 14);
}
