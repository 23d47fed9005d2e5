/*
 * Builds the chorus panel, binds its controls to the node's properties and parameters, and keeps
 * the look of its blocks in step with their switches. The constructor makes the controls, which
 * work unbound; connectToNode later adds the pictures, binds everything and lays the panel out
 * again. Clicks, menu changes and messages all lead to updateBypassState, which derives enabled
 * states, the curve mode and the button text from stored values. paintOverChildren reads the same
 * switches to darken a block that is off.
 */
#include "ui/effects/QXVTarvoChorusView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVTarvoChorusDisplays.h"
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

QXVTarvoChorusView::QXVTarvoChorusView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Tarvo_Chorus_Backplate_png,
                         QXVBinaryData::Tarvo_Chorus_Backplate_pngSize, 0x0101)
{
    const auto& texts = QXVEffectHelpTexts::chorus();
    // The modulation controls carry the texts of the effect LFO block.
    const auto& lfo = QXVCoreEffectLfoPanel::helpTexts();
    // One handler serves the switches and the filter menu: it works out the whole state again, so
    // it needn't know which control changed.
    const auto refresh = [this] { updateBypassState(); };

    addControl(rateSyncToggle, makeTextToggle("Sync"), lfo.rateSync);
    addControl(lfoRateKnob, makeKnob(QXVKnobLook::DarkSteelMini), lfo.rate);
    addControl(depthKnob, makeKnob(QXVKnobLook::MacroSmall), makeModulationDepthHelpText("the effect"));
    addControl(timeKnob, makeKnob(QXVKnobLook::MacroSmall), texts.time);
    addControl(widthKnob, makeKnob(QXVKnobLook::Gear), texts.width);

    auto& voices = addControl(voicesDropdown, makeFlatTextDropdown(false), texts.voices);
    voices.getStyle().font = QXVFonts::inter40();
    voices.getStyle().textJustification = juce::Justification::centred;
    voices.getStyle().popupItemHeight = QXVDropdownStyleBase::tallPopupItemHeight;
    voices._updateLookAndFeel();
    for (int count : voiceCounts)
        voices.getDropdownBase().addItem(juce::String(count), count);

    addControl(feedbackKnob, makeKnob(QXVKnobLook::Gear), texts.feedback);

    auto& mode = addControl(modeButton, createTextOneButton(p), texts.chorusMode);
    mode.onClick = refresh;

    auto& filterMode = addControl(filterModeDropdown, std::make_unique<QXVDropdown>(p), texts.filterMode);
    filterMode.setStyle(QXVDropdownLook::FlatTextCentered);
    filterMode.getStyle().font = QXVFonts::inter10();
    filterMode._updateLookAndFeel();
    // IDs start at 1 because a JUCE combo box uses 0 for no selection. updateBypassState relies on
    // 1 being Filter and 2 Multi-Band.
    filterMode.getDropdownBase().addItem("Filter", 1);
    filterMode.getDropdownBase().addItem("Multi-Band", 2);
    filterMode.getDropdownBase().onChange = refresh;

    addControl(highpassKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.highpass);
    addControl(lowpassKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.lowpass);
    addControl(modulationBypassButton, makeIconButton(), lfo.bypass).onClick = refresh;
    // With this set, JUCE flips the toggle state before onClick runs, so the refresh sees the new
    // state when it falls back on the button.
    modulationBypassButton->setClickingTogglesState(true);
    addControl(lfoRandomizeKnob, makeKnob(QXVKnobLook::DarkSteelMini), lfo.randomize);
    addControl(chorusFilterButton, makeIconButton(), texts.chorusFilter).onClick = refresh;
    chorusFilterButton->setClickingTogglesState(true);
    modeButton->setClickingTogglesState(true);

    listenForPresetLoads();
}

// Defined here, where the control and picture classes are complete; the header only declares them,
// and unique_ptr needs the full type to delete.
QXVTarvoChorusView::~QXVTarvoChorusView() = default;

namespace
{
// Prefers the stored property over what the control shows. An unbound control, or one of another
// type, yields the fallback, for which callers pass the button's own toggle state; so a stored
// true wins over a button that still shows false.
bool boundFlag(juce::Component& control, bool fallback)
{
    if (auto* bound = dynamic_cast<QXVValueTreeControlBase*>(&control))
        if (!bound->getBoundProperty().isNull())
            return static_cast<bool>(bound->getPropertyValueOr(fallback));
    return fallback;
}
} // namespace

juce::String QXVTarvoChorusView::getEffectName() const
{
    return "Tarvo Chorus";
}

// The message isn't inspected: the refresh reads current values, so any message can trigger it.
void QXVTarvoChorusView::handleMessage(const QXVMessage*)
{
    updateBypassState();
}

void QXVTarvoChorusView::resized()
{
    QXVEffectPanelBase::resized();
    // The pictures are null until connectToNode has run, while the controls exist from the
    // constructor on. Positions are fixed pixels, and setTopLeftPosition leaves a knob's size as
    // it is.
    if (display != nullptr)
        display->setBounds(196, 36, 457, 158);
    if (lfoDisplay != nullptr)
        lfoDisplay->setBounds(19, 67, 159, 77);
    if (filterGraphic != nullptr)
        filterGraphic->setBounds(559, 236, 168, 77);
    modulationBypassButton->setBounds(6, 30, 34, 34);
    lfoRateKnob->setTopLeftPosition(13, 314);
    rateSyncToggle->setBounds(61, 278, 74, 17);
    depthKnob->setTopLeftPosition(27, 152);
    lfoRandomizeKnob->setTopLeftPosition(96, 314);
    voicesDropdown->setBounds(654, 48, 81, 42);
    modeButton->setBounds(654, 153, 81, 23);
    timeKnob->setTopLeftPosition(300, 239);
    feedbackKnob->setTopLeftPosition(423, 258);
    widthKnob->setTopLeftPosition(211, 258);
    chorusFilterButton->setBounds(546, 198, 34, 34);
    filterModeDropdown->setBounds(589, 204, 114, 22);
    highpassKnob->setTopLeftPosition(556, 314);
    lowpassKnob->setTopLeftPosition(643, 314);
}

void QXVTarvoChorusView::connectToNode()
{
    auto* effect = lookUpEffectNode();
    auto* chorus = dynamic_cast<QXVTarvoChorusNode*>(effect);
    // The cast gives null both for a missing node and for one of another type; either way the
    // panel stays as it was.
    if (chorus == nullptr)
        return;
    auto* p = getProcessorInterface();

    // The old picture leaves the child list before the assignment destroys it. Each new one goes
    // directly above the backplate, so pictures added later lie beneath earlier ones.
    const auto replace = [this](auto& slot, auto fresh)
    {
        if (slot != nullptr)
            removeChildComponent(slot.get());
        slot = std::move(fresh);
        addAndMakeVisible(*slot, getIndexOfChildComponent(&getBackplate()) +
                                     1); // over the backplate, under the controls
    };
    auto voices = std::make_unique<QXVTarvoChorusDisplay>(p);
    // The node is set before the frame callback starts, so no frame runs without it.
    voices->node = chorus;
    voices->setCallVBlankCallback(true);
    replace(display, std::move(voices));

    auto lfo = std::make_unique<QXVEffectMorphingLFODisplay>(p);
    replace(lfoDisplay, std::move(lfo));
    lfoDisplay->setModuleNumber(nodeId);

    auto graphic = std::make_unique<QXVTarvoChorusFilterGraphic>(p);
    graphic->getShadow().setDrawingEnabled(false, false);
    replace(filterGraphic, std::move(graphic));
    filterGraphic->node = chorus;
    filterGraphic->setCallVBlankCallback(true);

    // The rate is bound in this first batch because the next step asks the knob for its bound
    // parameter, which may still be null.
    bindAll({property(*voicesDropdown, "VoiceCountOption"),
             property(*rateSyncToggle, "ModRateTessalyMapping"), parameter(*lfoRateKnob, "ModRate")});
    if (auto* rate = lfoRateKnob->getBoundParameter())
        rate->convertValueOnMappingChange = true;
    bindAll({parameter(*depthKnob, "ModDepth"), parameter(*lfoRandomizeKnob, "ModRandomize"),
             parameter(*timeKnob, "TimeNorm"), parameter(*widthKnob, "Width"),
             parameter(*highpassKnob, "HPFreq"), parameter(*lowpassKnob, "LPFreq"),
             parameter(*feedbackKnob, "Feedback"), property(*modulationBypassButton, "ModBypass"),
             property(*modeButton, "SmoothModeActive"), property(*chorusFilterButton, "FilterBypass"),
             property(*filterModeDropdown, "CrossoverModeActive")});
    bindFooter();
    // The new pictures have no bounds until this layout pass.
    resized();
    // Calling an empty std::function throws, hence the test.
    if (modeButton->onClick)
        modeButton->onClick();
    updateBypassState();
}

void QXVTarvoChorusView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    // While the whole effect is bypassed, the block switches must not enable controls again, so
    // the base class's result stands.
    if (bypassed)
        return;
    // The property stores a bypass, so true means off. The loop tests for null because the LFO
    // picture may not exist yet.
    const bool modulationOn = !boundFlag(*modulationBypassButton, modulationBypassButton->getToggleState());
    for (juce::Component* c :
         {static_cast<juce::Component*>(depthKnob.get()), static_cast<juce::Component*>(lfoRateKnob.get()),
          static_cast<juce::Component*>(lfoRandomizeKnob.get()),
          static_cast<juce::Component*>(rateSyncToggle.get()),
          static_cast<juce::Component*>(lfoDisplay.get())})
        if (c != nullptr)
            c->setEnabled(modulationOn);
    // Inverted in the same way. These three controls come from the constructor and need no null
    // test.
    const bool filterOn = !boundFlag(*chorusFilterButton, chorusFilterButton->getToggleState());
    for (juce::Component* c : {static_cast<juce::Component*>(filterModeDropdown.get()),
                               static_cast<juce::Component*>(highpassKnob.get()),
                               static_cast<juce::Component*>(lowpassKnob.get())})
        c->setEnabled(filterOn);

    // The mode as stored (a preset load may not have reached the dropdown yet).
    auto& modeBox = filterModeDropdown->getDropdownBase();
    // The menu's selection is only the starting value; a stored index replaces it. A stored 1
    // becomes item ID 2, Multi-Band, while an index outside the menu becomes 0.
    int modeId = modeBox.getSelectedId();
    if (!modeBox.getBoundProperty().isNull())
    {
        const auto stored = modeBox.getPropertyValueOr(juce::var());
        if (!stored.isVoid())
        {
            const int index = static_cast<int>(stored);
            modeId = index >= 0 && index < modeBox.getNumItems() ? modeBox.getItemId(index) : 0;
        }
    }
    // With any other ID the graphic keeps its last mode. The mode only decides whether the second
    // curve is drawn, so a repaint is enough and no curve is recomputed.
    if (filterGraphic != nullptr && (modeId == 1 || modeId == 2))
    {
        filterGraphic->multiBandMode = modeId == 2;
        filterGraphic->repaint();
    }

    const bool smooth = boundFlag(*modeButton, modeButton->getToggleState());
    const juce::String text = smooth ? "Smooth" : "Glass";
    // Compared first, so a refresh that changes nothing doesn't repaint the button.
    if (modeButton->getButtonText() != text)
    {
        modeButton->setButtonText(text);
        modeButton->repaint();
    }
    // The covers are painted by this component, so it must repaint when a switch changes.
    repaint();
}

juce::Path QXVTarvoChorusView::modulationCover()
{
    juce::Path cover;
    // Only the bottom corners are rounded. The area spans x 11 to 187 and y 59 to 390, which takes
    // in the LFO picture and the knobs below it.
    cover.addRoundedRectangle(11.0f, 59.0f, 176.0f, 331.0f, 7.0f, 7.0f, false, false, true, true);
    return cover;
}

juce::Path QXVTarvoChorusView::filterCover()
{
    juce::Path cover;
    // The top edge at y 226 is where the filter mode menu ends (204 + 22), so the cover lies over
    // the graphic and the two knobs.
    cover.addRoundedRectangle(550.0f, 226.0f, 186.0f, 164.0f, 7.0f, 7.0f, false, false, true, true);
    return cover;
}

// Painting after the children puts the covers on top of the controls. The flags are read as in
// updateBypassState; keep the two alike, or a dark block could still take input.
void QXVTarvoChorusView::paintOverChildren(juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;
    g.setColour(juce::Colour(coverColour));
    if (boundFlag(*modulationBypassButton, modulationBypassButton->getToggleState()))
        g.fillPath(modulationCover());
    if (boundFlag(*chorusFilterButton, chorusFilterButton->getToggleState()))
        g.fillPath(filterCover());
}
