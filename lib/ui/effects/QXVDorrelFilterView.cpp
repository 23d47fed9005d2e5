/*
 * Builds the filter effect's panel, binds its controls to a filter node, and keeps parameter
 * ranges, enabled states and the low-band cover in step with the node's state. The constructor
 * makes the controls unbound; connectToNode later binds them and hands the node and parameters to
 * the response display. A type choice goes through filterTypeChanged, which writes the mappings
 * into the node's state tree and ends in updateBypassState. A click on the low-crossover button
 * and an incoming message lead to the same refresh, which reads its values afresh.
 */
#include "ui/effects/QXVDorrelFilterView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVPalette.h"
#include "dsp/filters/QXVDorrelFilter.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVVoiceFilterMappings.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
// Compared with the graph's type for nodeId before anything is written, so an id that belongs to
// another kind of node leaves that node's state alone.
constexpr int filterNodeType = 12;

// Writes a range choice (0 or 1) into the node state when it is absent or
// differs; the node's parameter handler switches the parameter's range on
// the write. True when it wrote.
bool writeMapping(juce::ValueTree state, const juce::Identifier& key, int mapping)
{
    // The hasProperty test matters for mapping 0: an absent property reads as a void var, which
    // casts to 0 and would pass for a match, so the key would never be written.
    if (state.hasProperty(key) && static_cast<int>(state.getProperty(key)) == mapping)
        return false;
    // The tree is passed by value but shares its data with the caller's, so the write reaches the
    // node's state. The null undo manager keeps it out of any undo history.
    state.setProperty(key, mapping, nullptr);
    return true;
}
} // namespace

//==============================================================================
QXVDorrelFilterView::QXVDorrelFilterView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Dorrel_Filter_Backplate_png,
                         QXVBinaryData::Dorrel_Filter_Backplate_pngSize, 0x0000)
{
    const auto& texts = QXVEffectHelpTexts::filter();
    const auto& follower = QXVHelpTexts::envelopeFollower();
    const auto refresh = [this] { updateBypassState(); };

    auto& type = addControl(typeDropdown, std::make_unique<QXVDropdown>(p), texts.filterType);
    type.setStyle(QXVDropdownLook::FlatTextCentered);
    QXVDorrelFilter::createModelMenu(type.getDropdownBase());
    type.getDropdownBase().fadeOutputOnChange = true;
    type.getDropdownBase().onChange = [this] { _onFilterTypeChanged(); };

    addControl(cutoffKnob, makeKnob(QXVKnobLook::MacroSmall), texts.cutoff);
    addControl(morphKnob, makeKnob(QXVKnobLook::MacroSmall), texts.morph);
    addControl(resonanceKnob, makeKnob(QXVKnobLook::MacroSmall), texts.resonance);
    addControl(spreadKnob, makeKnob(QXVKnobLook::Gear), texts.spread);
    addControl(ampModKnob, makeKnob(QXVKnobLook::Gear), texts.ampMod);
    addControl(crossoverKnob, makeKnob(QXVKnobLook::Gear), texts.crossoverFrequency);
    addControl(lowCrossoverButton, makeIconButton(), texts.lowCrossover).onClick = refresh;
    // A click flips the toggle state, which updateBypassState falls back on while no property is
    // bound.
    lowCrossoverButton->setClickingTogglesState(true);
    addControl(monoLowsToggle, makeTextToggle("Mono Lows"), texts.monoLows);
    addControl(cutoffFollowKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.cutoffFollow);
    addControl(morphFollowKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.morphFollow);

    // Skewed: the short times, where the ear tells them apart, get most of a drag.
    const auto makeTimeReadout = [this](std::unique_ptr<QXVValueReadoutSlider>& slot,
                                        const juce::String& title, double minimum, double maximum,
                                        double skew, float reset, const juce::String& tooltip)
    {
        auto& readout =
            addControl(slot, makeReadout<QXVTextToValue_Time>(minimum, maximum, 0.0, skew), tooltip);
        readout.getLookAndFeelOfSlider().caption = title;
        readout.getLookAndFeelOfSlider().captionColour = QXVPalette::grey4;
        readout.resetValue = reset;
        readout.resetEnabled = true;
    };
    makeTimeReadout(followAttackReadout, "Attack", 0.0001, 0.5, 0.5, 0.005f, follower.attackTime);
    makeTimeReadout(followReleaseReadout, "Release", 0.001, 1.0, 0.25, 0.25f, follower.releaseTime);

    addControl(cutoffTuneToggle, makeTextToggle("Tune"), texts.cutoffTune);
    addControl(response, std::make_unique<QXVDorrelFilterResponseView>(p), {});

    listenForPresetLoads();
}

// Defaulted here because the header only forward-declares several control types, and their
// unique_ptr members need the complete types to be destroyed.
QXVDorrelFilterView::~QXVDorrelFilterView() = default;

juce::String QXVDorrelFilterView::getEffectName() const
{
    return "Dorrel Filter";
}

int QXVDorrelFilterView::getShownType() const
{
    auto& box = typeDropdown->getDropdownBase();
    if (!box.getBoundProperty().isNull())
    {
        // The void default tells "nothing stored" apart from a stored type 0; in the first case
        // the menu's selected index is used instead.
        const auto stored = box.getPropertyValueOr(juce::var());
        if (!stored.isVoid())
            return static_cast<int>(stored);
    }
    return box.getSelectedItemIndex();
}

bool QXVDorrelFilterView::hasMorph(int type) noexcept
{
    // Both ends of each range count: 28 and 31 have a morph control, 29 and 30 have none, and
    // neither do 38 to 41.
    return (type >= 17 && type <= 28) || (type >= 31 && type <= 37) || (type >= 42 && type <= 58);
}

void QXVDorrelFilterView::_onFilterTypeChanged()
{
    filterTypeChanged(getShownType());
}

void QXVDorrelFilterView::filterTypeChanged(int type)
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    // Without a processor, graph or matching node the range writes are skipped, yet the refresh at
    // the end still runs.
    if (graph != nullptr && nodeId >= 0 && graph->getNodeType(nodeId) == filterNodeType)
    {
        auto state = graph->getNodeStateTree(nodeId);
        auto* node = dynamic_cast<QXVDorrelFilterNode*>(graph->getNode(nodeId));
        if (state.isValid())
        {
            const int morph = QXVVoiceFilterMappings::morphMappingForMode(type);
            // The write comes first in the condition, so it happens even when the node cast gave
            // null; the reset is requested only after a real change, so choosing a type with the
            // same mapping keeps the morph.
            if (writeMapping(state, "MorphTessalyMapping", morph) && node != nullptr)
                node->requestMorphReset();
            // The resonance as it stands in its present units, re-applied by
            // the node through the new range at its next block.
            auto* resonance = resonanceKnob->getBoundParameter();
            // Must be read before the range write below: that write switches the parameter's
            // range, and a later reading could no longer be the value in the old units.
            const float remembered = resonance != nullptr ? resonance->getPlainValue() : 0.0f;
            const int range = QXVVoiceFilterMappings::resonanceMappingForMode(type);
            if (writeMapping(state, "NormResonanceTessalyMapping", range) && node != nullptr)
                node->requestResonance(remembered);
        }
    }
    updateBypassState();
}

void QXVDorrelFilterView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    // While the panel is bypassed, the enabled states stay as the base class call left them; the
    // lines below could otherwise switch single controls back on.
    if (bypassed)
        return;
    const bool morph = hasMorph(getShownType());
    morphKnob->setEnabled(morph);
    morphFollowKnob->setEnabled(morph);
    // The bound property wins over the button's own toggle state. A bound property with no value
    // counts as false, which leaves the crossover controls enabled.
    const bool lowBypass = lowCrossoverButton->getBoundProperty().isNull()
                               ? lowCrossoverButton->getToggleState()
                               : static_cast<bool>(lowCrossoverButton->getPropertyValueOr(false));
    crossoverKnob->setEnabled(!lowBypass);
    monoLowsToggle->setEnabled(!lowBypass);
    // The cover in paintOverChildren depends on the same low-band value, so a change has to redraw
    // the panel too.
    repaint();
}

void QXVDorrelFilterView::paintOverChildren(juce::Graphics& g)
{
    // Same reading as in updateBypassState; keep the two alike, or the cover and the disabled
    // controls would disagree.
    const bool lowBypass = lowCrossoverButton->getBoundProperty().isNull()
                               ? lowCrossoverButton->getToggleState()
                               : static_cast<bool>(lowCrossoverButton->getPropertyValueOr(false));
    if (!lowBypass || g.getClipBounds().isEmpty())
        return;
    g.setColour(juce::Colour(coverColour));
    // Spans x 10 to 177 and y 35 to 228, over the crossover knob and Mono Lows but ending short of
    // the response display at x 186. The colour's alpha is 0x40, about a quarter, so the controls
    // show through.
    g.fillRoundedRectangle(10.0f, 35.0f, 167.0f, 193.0f, 8.0f);
}

void QXVDorrelFilterView::handleMessage(const QXVMessage*)
{
    // The message's content is not looked at: whichever arrives, the states are worked out again
    // from the current values.
    updateBypassState();
}

void QXVDorrelFilterView::resized()
{
    QXVEffectPanelBase::resized();
    typeDropdown->setBounds(286, 35, 174, 22);
    response->setBounds(186, 56, 374, 171);
    // Knobs are only moved and keep the size they already have. Moving the crossover controls also
    // means adjusting the fixed rectangle in paintOverChildren.
    crossoverKnob->setTopLeftPosition(38, 72);
    lowCrossoverButton->setBounds(6, 29, 34, 34);
    monoLowsToggle->setBounds(46, 174, 95, 21);
    spreadKnob->setTopLeftPosition(38, 280);
    morphKnob->setTopLeftPosition(158, 244);
    cutoffTuneToggle->setBounds(338, 360, 70, 20);
    cutoffKnob->setTopLeftPosition(301, 244);
    resonanceKnob->setTopLeftPosition(444, 244);
    ampModKnob->setTopLeftPosition(598, 280);
    followAttackReadout->setBounds(569, 65, 166, 18);
    followReleaseReadout->setBounds(569, 86, 166, 18);
    cutoffFollowKnob->setTopLeftPosition(569, 142);
    morphFollowKnob->setTopLeftPosition(649, 142);
}

void QXVDorrelFilterView::connectToNode()
{
    auto* effect = lookUpEffectNode();
    auto* node = dynamic_cast<QXVDorrelFilterNode*>(effect);
    // A missing node, or one of another class, leaves the controls unbound and the display without
    // its frame callback.
    if (node == nullptr)
        return;
    bindAll({property(*typeDropdown, "FilterMode"), parameter(*ampModKnob, "AmpMod"),
             parameter(*crossoverKnob, "LowCrossoverFreq"), property(*lowCrossoverButton, "LowBandBypass"),
             property(*monoLowsToggle, "MonoLowBandActive"), property(*followAttackReadout, "FollowAttack"),
             property(*followReleaseReadout, "FollowRelease"), parameter(*cutoffFollowKnob, "CutoffFollow"),
             parameter(*morphFollowKnob, "MorphFollow"), property(*cutoffTuneToggle, "CutoffTessalyMapping"),
             parameter(*cutoffKnob, "Cutoff")});
    // Has to follow the binding above, since the flag sits on the parameter that the knob is bound
    // to.
    if (auto* cutoff = cutoffKnob->getBoundParameter())
        cutoff->convertValueOnMappingChange = true;
    bindAll({parameter(*spreadKnob, "Spread"), parameter(*morphKnob, "Morph"),
             parameter(*resonanceKnob, "NormResonance")});

    response->node = node;
    response->crossoverParameter = crossoverKnob->getBoundParameter();
    // Runs after both bindAll calls, because the pad shares the knobs' bound parameters;
    // updateRanges then takes its ranges from them, so it comes after this call.
    response->pad->setParameters(cutoffKnob->getBoundParameter(), resonanceKnob->getBoundParameter(),
                                 morphKnob->getBoundParameter());
    response->pad->updateRanges();
    // Frame callbacks are turned on once the display has its node, crossover parameter and pad
    // parameters.
    response->setCallVBlankCallback(true);
    bindFooter();
}
