/*
 * Builds and binds the editor for one envelope node. The constructor makes the controls without a
 * node; bindToModule then finds the node, hands it to the graphical control, and attaches the
 * knobs to parameters and the dropdown, readouts and Auto button to properties of the node's
 * state. That state is what the parts share: refreshFromState reads it to choose the visible
 * readout and the Auto text, while applyModeRules follows the chosen mode. syncClicked converts
 * the stored times between seconds and rate numbers, then calls both.
 */
#include "ui/modulation/QXVADSRContainer.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVADSRNode.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVADSRControl.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

#include <cmath>

const juce::Colour QXVADSRContainer::captionColour{QXVPalette::modulatorViews::caption};

namespace
{
const juce::Identifier envelopeModeId{"EnvelopeMode"};
const juce::Identifier autoScalingId{"AutoTimeScalingActive"};
const juce::Identifier scalingSecId{"TimeScalingSec"};
const juce::Identifier scalingSyncedId{"TimeScalingSynced"};
// syncClicked writes these four flags together, and the rest of this code reads the first one
// alone as the state of Sync.
const juce::Identifier mappingIds[] = {"AttackTessalyMapping", "HoldTessalyMapping", "DecayTessalyMapping",
                                       "ReleaseTessalyMapping"};
constexpr int timeIndexes[] = {QXVADSRControl::attack, QXVADSRControl::hold, QXVADSRControl::decay,
                               QXVADSRControl::release};

std::unique_ptr<QXVKnobContainer> makeKnob(QXVComponent& owner, QXVProcessorInterface* p,
                                           QXVKnobLook::Look style, const juce::String& tooltip)
{
    auto knob = std::make_unique<QXVKnobContainer>(p);
    knob->setStyle(style);
    knob->getKnob().setTooltip(tooltip);
    owner.addAndMakeVisible(*knob);
    return knob;
}

std::unique_ptr<QXVValueReadoutSlider> makeReadout(QXVProcessorInterface* p, double start, double end,
                                                   double interval, double skew, double reset, bool synced)
{
    auto readout = std::make_unique<QXVValueReadoutSlider>(p);
    readout->setFont(QXVFonts::inter10());
    readout->getSlider().setRange(start, end, interval);
    readout->getSlider().setSkewFactor(skew);
    readout->getSlider().setDoubleClickReturnValue(true, reset);
    const juce::NormalisableRange<double> range(start, end, interval, skew);
    if (synced)
    {
        const QXVTextToValue_SyncRateZeroStart converter(range);
        readout->setTextConverters([converter](float v, bool unit) { return converter(v, unit); },
                                   [converter](const juce::String& t) { return converter(t); });
    }
    else
    {
        const QXVTextToValue_Time converter(range);
        readout->setTextConverters([converter](float v, bool unit) { return converter(v, unit); },
                                   [converter](const juce::String& t) { return converter(t); });
    }
    auto& look = readout->getLookAndFeelOfSlider();
    look.caption = "Time";
    look.captionColour = QXVADSRContainer::captionColour;
    return readout;
}

// A legal plain value of a parameter's active range.
float snapped(const QXVParameter& parameter, float plain)
{
    return QXVParameter::snapToRange(parameter.getActiveRange(), plain);
}
} // namespace

QXVADSRContainer::QXVADSRContainer(QXVProcessorInterface* p)
    : QXVComponent(p), ampIcon(QXVBinaryData::envelope_amp_icon_svg,
                               static_cast<size_t>(QXVBinaryData::envelope_amp_icon_svgSize))
{
    const auto& texts = QXVHelpTexts::envelope();

    modeDropdown = std::make_unique<QXVDropdown>(p);
    modeDropdown->setStyle(QXVDropdownLook::FlatTextCentered);
    modeDropdown->getStyle().font = QXVFonts::inter10();
    // Narrow chevrons; with them "Standard" and "One-Shot" fit whole between
    // the chevrons of the 72-pixel dropdown (see resized).
    modeDropdown->getStyle().arrowButtonWidth = 9;
    modeDropdown->_updateLookAndFeel();
    auto& box = modeDropdown->getDropdownBase();
    // The items have ids 1 to 3 but indexes 0 to 2: Loop is id 3 and index 2, the number that
    // applyModeRules and the control's updateFromNode compare with.
    box.addItem("Standard", 1);
    box.addItem("One-Shot", 2);
    box.addItem("Loop", 3);
    box.setTooltip(texts.envelopeMode);
    // Loop disables the sustain knob and makes the control draw a sustain of 0, so a new mode
    // needs both calls. The control is created further down, so this callback must not run before
    // the constructor has got there.
    box.onPropertyWritten = [this]
    {
        applyModeRules();
        control->updateFromNode(true);
    };
    addAndMakeVisible(*modeDropdown);

    syncButton = std::make_unique<QXVButton>(p);
    syncButton->setStyle(QXVButtonLook::TextOne);
    syncButton->setClickingTogglesState(true);
    syncButton->setButtonText("Sync");
    if (auto* style = syncButton->style.get())
        style->font = QXVFonts::inter10();
    syncButton->setTooltip(texts.envelopeSync);
    syncButton->onClick = [this] { syncClicked(); };
    addAndMakeVisible(*syncButton);

    attackKnob = makeKnob(*this, p, QXVKnobLook::LightSteelMini, texts.attackTime);
    attackCurveKnob =
        makeKnob(*this, p, QXVKnobLook::DarkSteelMini, QXVNumberedHelpTexts::getCurveHelpText("Attack"));
    holdKnob = makeKnob(*this, p, QXVKnobLook::LightSteelMini, texts.holdTime);
    decayKnob = makeKnob(*this, p, QXVKnobLook::LightSteelMini, texts.decayTime);
    decayCurveKnob =
        makeKnob(*this, p, QXVKnobLook::DarkSteelMini, QXVNumberedHelpTexts::getCurveHelpText("Decay"));
    sustainKnob = makeKnob(*this, p, QXVKnobLook::LightSteelMini, texts.sustainLevel);
    releaseKnob = makeKnob(*this, p, QXVKnobLook::LightSteelMini, texts.releaseTime);
    releaseCurveKnob =
        makeKnob(*this, p, QXVKnobLook::DarkSteelMini, QXVNumberedHelpTexts::getCurveHelpText("Release"));

    control = std::make_unique<QXVADSRControl>(p);
    addAndMakeVisible(*control);

    levelKnob = makeKnob(*this, p, QXVKnobLook::DarkSteelMini, QXVHelpTexts::modulationControls().level);

    // The skew of 0.25 gives short times more of the slider's travel: at the middle position the
    // value is 0.005 + 139.995 * 0.5^4, about 8.75 seconds. The ends 0.005 and 140 are also the
    // limits syncClicked applies when it writes a length in seconds.
    timeScaleReadout = makeReadout(p, 0.005, 140.0, 0.0, 0.25, 3.5, false);
    timeScaleReadout->getLabel().setTooltip(texts.timeScale);
    timeScaleReadout->getSlider().onValueChange = [this] { control->updateLayout(); };
    addAndMakeVisible(*timeScaleReadout);
    syncedTimeScaleReadout = makeReadout(p, 1.0, 31.0, 1.0, 1.0, 24.0, true);
    syncedTimeScaleReadout->getLabel().setTooltip(texts.timeScale);
    syncedTimeScaleReadout->getSlider().onValueChange = [this] { control->updateLayout(); };
    addAndMakeVisible(*syncedTimeScaleReadout);

    autoScaleButton = std::make_unique<QXVButton>(p);
    autoScaleButton->setStyle(QXVButtonLook::TextOneLabelled);
    autoScaleButton->setClickingTogglesState(true);
    if (auto* style = autoScaleButton->style.get())
    {
        style->font = QXVFonts::inter10();
        style->setLabel("Auto", captionColour);
    }
    autoScaleButton->setButtonText("On");
    autoScaleButton->setToggleState(true, juce::dontSendNotification);
    autoScaleButton->setTooltip(texts.automaticTimeScale);
    autoScaleButton->onClick = [this] { refreshFromState(); };
    // A host, undo or load that writes the property reaches the editor too.
    autoScaleButton->onBoundValueChanged = [this] { refreshFromState(); };
    addAndMakeVisible(*autoScaleButton);

    ampIcon.recolourMode = QXVSvg::fillAndStroke;
    ampIcon.setColour(captionColour);

    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    applyModeRules();
}

QXVADSRContainer::~QXVADSRContainer()
{
    // Children go before the node binding they use: reverse order of the members.
    autoScaleButton.reset();
    syncedTimeScaleReadout.reset();
    timeScaleReadout.reset();
    levelKnob.reset();
    // The control's destructor ends open gestures and removes itself from the node's parameters,
    // so the node must still exist at this point.
    control.reset();
    releaseCurveKnob.reset();
    releaseKnob.reset();
    sustainKnob.reset();
    decayCurveKnob.reset();
    decayKnob.reset();
    holdKnob.reset();
    attackCurveKnob.reset();
    attackKnob.reset();
    syncButton.reset();
    modeDropdown.reset();
}

// Takes the control's parameter indexes, so that bindToModule can pair knob i with parameter i.
// The default branch serves attack, and an index outside the list also yields the attack knob
// rather than an error.
QXVKnobContainer& QXVADSRContainer::getKnob(int index) noexcept
{
    switch (index)
    {
    case QXVADSRControl::attackCurve:
        return *attackCurveKnob;
    case QXVADSRControl::hold:
        return *holdKnob;
    case QXVADSRControl::decay:
        return *decayKnob;
    case QXVADSRControl::decayCurve:
        return *decayCurveKnob;
    case QXVADSRControl::sustain:
        return *sustainKnob;
    case QXVADSRControl::release:
        return *releaseKnob;
    case QXVADSRControl::releaseCurve:
        return *releaseCurveKnob;
    case QXVADSRControl::level:
        return *levelKnob;
    default:
        return *attackKnob;
    }
}

// The control gets the node before the calls at the end, because refreshFromState lays the control
// out from it. Without a processor, a graph or an envelope node under this number, nothing is
// attached and getNode returns null; a node of another type counts as none.
void QXVADSRContainer::bindToModule(int moduleNumber)
{
    auto* p = getProcessorInterface();
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    node = graph != nullptr ? dynamic_cast<QXVADSRNode*>(graph->getNode(moduleNumber)) : nullptr;
    if (node == nullptr)
        return;
    showLevelKnob = !(node->isAmpEnvelope || moduleNumber == 7);

    control->setNode(node);
    control->updateFromNode(true);

    const auto& parameters = node->parameterHandler->parameters;
    // The second limit lets a node with fewer parameters bind those it has, and a null entry
    // leaves its knob as it was.
    for (int i = 0; i <= QXVADSRControl::level && i < static_cast<int>(parameters.size()); ++i)
        if (parameters[static_cast<size_t>(i)] != nullptr)
            getKnob(i).attachToParameter(parameters[static_cast<size_t>(i)]->getGlobalIndex());

    modeDropdown->getDropdownBase().attachToProperty(moduleNumber, envelopeModeId);
    timeScaleReadout->attachToProperty(moduleNumber, scalingSecId);
    syncedTimeScaleReadout->attachToProperty(moduleNumber, scalingSyncedId);
    autoScaleButton->attachToProperty(moduleNumber, autoScalingId);

    // Sync stands for four properties, not one, so the button is not attached to a property but
    // set from the state here and after a preset load.
    updateSyncButton();
    refreshFromState();
    applyModeRules();
    repaint();
}

// Works from the dropdown and showLevelKnob, not from the node, so the constructor can call it
// before anything is bound. Index 2 is Loop, where the control draws the sustain as 0.
void QXVADSRContainer::applyModeRules()
{
    levelKnob->setVisible(showLevelKnob);
    sustainKnob->setEnabled(modeDropdown->getDropdownBase().getSelectedItemIndex() != 2);
}

// Sends no notification: a click message would run syncClicked and convert times that are already
// in the right unit.
void QXVADSRContainer::updateSyncButton()
{
    if (node != nullptr)
        syncButton->setToggleState(static_cast<bool>(node->nodeState.getProperty(mappingIds[0], false)),
                                   juce::dontSendNotification);
}

// A missing property counts as false, which means seconds and a fixed view length. Both readouts
// lie on the same spot, so one is shown and the other hidden. While Auto is on both are disabled,
// because the control computes the length itself and writes it to the state. The control's
// parameterValueChanged comes through here too.
void QXVADSRContainer::refreshFromState()
{
    if (node == nullptr)
        return;
    const bool autoScale = static_cast<bool>(node->nodeState.getProperty(autoScalingId, false));
    const bool synced = static_cast<bool>(node->nodeState.getProperty(mappingIds[0], false));
    timeScaleReadout->setEnabled(!autoScale);
    syncedTimeScaleReadout->setEnabled(!autoScale);
    timeScaleReadout->setVisible(!synced);
    syncedTimeScaleReadout->setVisible(synced);
    const juce::String text = autoScale ? "On" : "Off";
    if (autoScaleButton->getButtonText() != text)
        autoScaleButton->setButtonText(text);
    control->updateFromNode(true);
}

// Turning Sync on takes the times in seconds to the nearest rate numbers; turning it off takes the
// rate numbers to their lengths at the present host tempo. The time-scale length is converted
// along with them, so the view keeps roughly its length.
void QXVADSRContainer::syncClicked()
{
    if (node == nullptr)
        return;
    const bool on = syncButton->getToggleState();
    const double bpm = static_cast<double>(getProcessorInterface()->getHostBpm());
    QXVParameter* parameters[4]{};
    float remembered[4]{};
    for (int i = 0; i < 4; ++i)
    {
        // The old values are read before the flags change, since the conversion starts from them
        // in their old unit. A missing parameter stays null and is skipped below.
        parameters[i] = control->parameterAt(timeIndexes[i]);
        remembered[i] = parameters[i] != nullptr ? parameters[i]->getPlainValue() : 0.0f;
    }
    // Set before the new values are written, because the ranges used below are read from the
    // parameters after this point. No undo manager is passed, so these changes are not undo steps.
    for (const auto& id : mappingIds)
        node->nodeState.setProperty(id, on ? 1 : 0, nullptr);

    // Each conversion is one gesture of its own, so that a host records it.
    auto write = [](QXVParameter& parameter, float plain)
    {
        parameter.beginChangeGesture();
        parameter.setPlainValueNotifyingHost(snapped(parameter, plain));
        parameter.endChangeGesture();
    };
    if (on)
    {
        for (int i = 0; i < 4; ++i)
            if (auto* parameter = parameters[i])
            {
                const auto& range = parameter->getActiveRange();
                const int n = juce::jlimit(static_cast<int>(std::round(range.start)),
                                           static_cast<int>(std::round(range.end)),
                                           QXVADSRControl::nearestRateNumber(remembered[i], bpm));
                write(*parameter, static_cast<float>(n));
            }
        const int length = juce::jlimit(
            0, 30, QXVADSRControl::nearestRateNumber(timeScaleReadout->getSlider().getValue(), bpm));
        node->nodeState.setProperty(scalingSyncedId, length, nullptr);
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            if (auto* parameter = parameters[i])
            {
                // Rounds because a rate number can come back a fraction off: 6.9999995 means rate
                // 7, and a plain cast would make it 6.
                const int n = static_cast<int>(std::round(remembered[i]));
                write(*parameter, static_cast<float>(QXVADSRControl::rateSeconds(n, bpm)));
            }
        const int n = static_cast<int>(std::round(syncedTimeScaleReadout->getSlider().getValue()));
        // Rate 0 lasts 0 seconds, so the lower limit turns it into 0.005, the shortest length on
        // the readout's slider.
        const double seconds = juce::jlimit(0.005, 140.0, QXVADSRControl::rateSeconds(n, bpm));
        node->nodeState.setProperty(scalingSecId, seconds, nullptr);
    }
    refreshFromState();
    applyModeRules();
}

// A loaded preset can change the state without a click, so the Sync button, the readouts and the
// mode rules are brought up to date. The bound node stays the same; bindToModule is not repeated.
void QXVADSRContainer::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::PRESET_LOAD_FINISHED)
        return;
    updateSyncButton();
    refreshFromState();
    applyModeRules();
}

void QXVADSRContainer::paint(juce::Graphics& g)
{
    if (showLevelKnob)
        return;
    // The rectangle just names a centre: 946.5 - 10000 + 20000 / 2 is 946.5 again, and 53.5 works
    // out likewise.
    ampIcon.drawAt(
        g, juce::Rectangle<float>(ampIconCentreX - 10000.0f, ampIconCentreY - 10000.0f, 20000.0f, 20000.0f),
        juce::Justification::centred);
}

void QXVADSRContainer::resized()
{
    // 8 pixels wider than 64, about the same centre: a 54-pixel text box.
    modeDropdown->setBounds(96, 4, 72, 15);
    syncButton->setBounds(271, 4, 67, 15);
    // Knobs are moved but not resized. The curve knobs take their x from the time knobs, which
    // must therefore be placed first.
    auto place = [](QXVKnobContainer& knob, int x, int y) { knob.setTopLeftPosition(x, y); };
    place(*attackKnob, 2, 68);
    place(*attackCurveKnob, attackKnob->getX(), 3);
    place(*holdKnob, 87, 36);
    place(*decayKnob, 175, 68);
    place(*decayCurveKnob, decayKnob->getX(), 3);
    place(*sustainKnob, 260, 36);
    place(*releaseKnob, 346, 68);
    place(*releaseCurveKnob, releaseKnob->getX(), 3);
    place(*levelKnob, 902, 21);
    control->setBounds(436, 1, 462, getHeight() - 2);
    timeScaleReadout->setBounds(899, 98, 94, 21);
    syncedTimeScaleReadout->setBounds(timeScaleReadout->getBounds());
    autoScaleButton->setBounds(909, 121, 73, 20);
}

// A component is told of its own change of visibility, not of a parent's, so the container passes
// the news on; the control then checks the whole chain of parents.
void QXVADSRContainer::visibilityChanged()
{
    control->updateFrameCallback();
}

void QXVADSRContainer::parentHierarchyChanged()
{
    control->updateFrameCallback();
}
