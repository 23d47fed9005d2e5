#include "ui/effects/QXVDorrelFilterView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVHelpTexts.h"
#include "dsp/QXVDorrelFilter.h"
#include "managers/QXVParameter.h"
#include "nodes/QXVVoiceFilterMappings.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <QXVBinaryData.h>

namespace
{
constexpr int filterNodeType = 12;

// Writes a range choice (0 or 1) into the node state when it is absent or
// differs; the node's parameter handler switches the parameter's range on
// the write. True when it wrote.
bool writeMapping(juce::ValueTree state, const juce::Identifier& key, int mapping)
{
    if (state.hasProperty(key) && static_cast<int>(state.getProperty(key)) == mapping)
        return false;
    state.setProperty(key, mapping, nullptr);
    return true;
}
} // namespace

//==============================================================================
QXVDorrelFilterResponse_XOverHandle::QXVDorrelFilterResponse_XOverHandle(QXVProcessorInterface* p,
                                                                         QXVDorrelFilterResponseView* owner)
    : QXVComponent(p), response(owner)
{
}

QXVDorrelFilterResponseView::QXVDorrelFilterResponseView(QXVProcessorInterface* p) : QXVComponent(p)
{
    for (auto& line : lines)
        line.enabled = true;
    fillsUnderLines = false;
    getShadow().setDrawingEnabled(false, false);

    pad = std::make_unique<XYPad>(p);
    pad->handleStyle = 2;
    pad->xMin = 6.0f;
    pad->xMax = 22000.0f;
    addAndMakeVisible(*pad);

    crossoverHandle = std::make_unique<QXVDorrelFilterResponse_XOverHandle>(p, this);
    crossoverHandle->onValueChange = [this](float value)
    {
        if (crossoverBinding)
            crossoverBinding(value);
    };
    addAndMakeVisible(*crossoverHandle);
}

QXVDorrelFilterResponseView::~QXVDorrelFilterResponseView() = default;

void QXVDorrelFilterResponseView::resized()
{
    pad->setBounds(getLocalBounds());
    crossoverHandle->setBounds(getLocalBounds().removeFromLeft(12));
}

void QXVDorrelFilterResponseView::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff1c1f24u));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);
}

//==============================================================================
QXVDorrelFilterView::QXVDorrelFilterView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Dorrel_Filter_Backplate_png,
                         QXVBinaryData::Dorrel_Filter_Backplate_pngSize, 0x0000)
{
    const auto& texts = QXVEffectHelpTexts::filter();
    const auto& follower = QXVHelpTexts::envelopeFollower();
    const auto refresh = [this] { updateBypassState(); };

    auto& type = addControl(typeDropdown, std::make_unique<QXVDropdown>(p), texts.filterType);
    type.setStyle(QXVDropdown::FlatTextCentered);
    QXVDorrelFilter::createModelMenu(type.getDropdownBase());
    type.getDropdownBase().onChange = [this] { filterTypeChanged(getShownType()); };

    addControl(cutoffKnob, makeKnob(0), texts.cutoff);
    addControl(morphKnob, makeKnob(0), texts.morph);
    addControl(resonanceKnob, makeKnob(0), texts.resonance);
    addControl(spreadKnob, makeKnob(3), texts.spread);
    addControl(ampModKnob, makeKnob(3), texts.ampMod);
    addControl(crossoverKnob, makeKnob(3), texts.crossoverFrequency);
    addControl(lowCrossoverButton, makeIconButton(), texts.lowCrossover).onClick = refresh;
    addControl(monoLowsToggle, makeTextToggle("Mono Lows"), texts.monoLows);
    addControl(cutoffFollowKnob, makeKnob(4), texts.cutoffFollow);
    addControl(morphFollowKnob, makeKnob(4), texts.morphFollow);

    const auto makeTimeReadout = [this](std::unique_ptr<QXVValueReadoutSlider>& slot, const juce::String& title,
                                        double minimum, double maximum, float reset, const juce::String& tooltip)
    {
        auto& readout = addControl(slot, makeReadout<QXVTextToValue_Time>(minimum, maximum, 0.0), tooltip);
        readout.getLookAndFeelOfSlider().caption = title;
        readout.resetValue = reset;
        readout.resetEnabled = true;
    };
    makeTimeReadout(followAttackReadout, "Attack", 0.0001, 0.5, 0.005f, follower.attackTime);
    makeTimeReadout(followReleaseReadout, "Release", 0.001, 1.0, 0.25f, follower.releaseTime);

    addControl(cutoffTuneToggle, makeTextToggle("Tune"), texts.cutoffTune);
    addControl(response, std::make_unique<QXVDorrelFilterResponseView>(p), {});

    listenForPresetLoads();
}

QXVDorrelFilterView::~QXVDorrelFilterView() = default;

juce::String QXVDorrelFilterView::getEffectName() const
{
    return "Dorrel Filter";
}

int QXVDorrelFilterView::getShownType() const
{
    return typeDropdown->getDropdownBase().getSelectedItemIndex();
}

void QXVDorrelFilterView::filterTypeChanged(int type)
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph != nullptr && nodeId >= 0 && graph->getNodeType(nodeId) == filterNodeType)
    {
        auto state = graph->getNodeStateTree(nodeId);
        if (state.isValid())
        {
            writeMapping(state, "MorphTessalyMapping", QXVVoiceFilterMappings::morphMappingForMode(type));
            writeMapping(state, "NormResonanceTessalyMapping", QXVVoiceFilterMappings::resonanceMappingForMode(type));
        }
    }
    updateBypassState();
}

void QXVDorrelFilterView::handleMessage(const QXVMessage*)
{
    updateBypassState();
}

void QXVDorrelFilterView::resized()
{
    QXVEffectPanelBase::resized();
    auto area = getControlArea();
    auto controls = getControls();
    controls.pop_back(); // the response display takes the top
    response->setBounds(area.removeFromTop(area.getHeight() * 2 / 5).reduced(4));
    layoutInGrid(controls, area, 7);
}

void QXVDorrelFilterView::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    bindAll({property(*typeDropdown, "FilterMode"), parameter(*cutoffKnob, "Cutoff"), parameter(*morphKnob, "Morph"),
             parameter(*resonanceKnob, "NormResonance"), parameter(*spreadKnob, "Spread"),
             parameter(*ampModKnob, "AmpMod"), parameter(*crossoverKnob, "LowCrossoverFreq"),
             property(*lowCrossoverButton, "LowBandBypass"), property(*monoLowsToggle, "MonoLowBandActive"),
             parameter(*cutoffFollowKnob, "CutoffFollow"), parameter(*morphFollowKnob, "MorphFollow"),
             property(*followAttackReadout, "FollowAttack"), property(*followReleaseReadout, "FollowRelease"),
             property(*cutoffTuneToggle, "CutoffTessalyMapping")});
    response->crossoverBinding = [this](float value)
    {
        if (auto* bound = crossoverKnob->getBoundParameter())
            bound->setPlainValueNotifyingHost(value);
    };
    bindFooter();
}
