/*
 * Builds the reverb panel's controls, places them at fixed pixel positions and ties them to one
 * reverb node. The constructor makes the controls unbound; connectToNode later binds them to state
 * properties or parameters, then hands the node to the two displays and the balance to the blend
 * lines. Whether the predelay shows seconds or a synced rate, and whether its feedback can be set,
 * is decided in updateBypassState, which clicks, resets, preset messages and connectToNode all
 * reach. That method reads the controls, not the node, so the bindings have to come first.
 */
#include "ui/effects/QXVPlenthReverbView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVParameterNames.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

namespace
{
constexpr QXVPaletteColour labelColour = QXVPalette::grey4;

// The look's fields are assigned directly, which redraws nothing by itself, so the repaint makes a
// changed caption appear.
void setCaption(QXVValueReadoutSlider& readout, const juce::String& caption)
{
    auto& look = readout.getLookAndFeelOfSlider();
    look.caption = caption;
    look.captionColour = juce::Colour(labelColour);
    readout.repaint();
}
} // namespace

//==============================================================================
QXVPlenthReverbView::BlendLines::BlendLines(QXVProcessorInterface* processorInterface)
    : QXVBlendLines(processorInterface)
{
}

QXVPlenthReverbView::BlendLines::~BlendLines()
{
    // Ends the frame callbacks while the object is still whole, before its paths and then the base
    // class are destroyed.
    setCallVBlankCallback(false);
}

// Reads the present modulated value at once, so the first paint already shows the right split. A
// null balance clears the binding and paint then draws nothing; without a parameter manager the
// earlier shownValue stays.
void QXVPlenthReverbView::BlendLines::bindParameter(QXVParameter* balance)
{
    parameter = balance;
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    if (balance != nullptr && parameters != nullptr)
        shownValue = juce::jlimit(0.0f, 1.0f, parameters->getModulatedValue(balance->getParameterIndex()));
    repaint();
}

// The points are in the panel's coordinates, which works because the view gives this component its
// whole local bounds. The two lines mirror each other about x = 460.25: the early corner at 399
// and the late one at 521.5 both lie 61.25 pixels from it.
void QXVPlenthReverbView::BlendLines::resized()
{
    const auto polyline = [](std::initializer_list<juce::Point<float>> points)
    {
        juce::Path path;
        bool first = true;
        for (auto point : points)
        {
            if (first)
                path.startNewSubPath(point);
            else
                path.lineTo(point);
            first = false;
        }
        return path.createPathWithRoundedCorners(2.0f);
    };
    earlyPath = polyline({earlyStart, {399.0f, 250.5f}, earlyEnd});
    latePath = polyline({lateStart, {521.5f, 250.5f}, lateEnd});
}

void QXVPlenthReverbView::BlendLines::paint(juce::Graphics& g)
{
    if (parameter == nullptr)
        return;
    // The two lines share the light: at a balance of 0.25 the early line gets 0.75 and the late
    // one 0.25.
    const float x = juce::jlimit(0.0f, 1.0f, shownValue);
    const juce::Colour unlit(unlitColour), lit(litColour);
    drawBlendLine(g, earlyPath, earlyStart, earlyEnd, unlit, lit, 1.0f - x);
    drawBlendLine(g, latePath, lateStart, lateEnd, unlit, lit, x);
}

//==============================================================================
QXVPlenthReverbView::QXVPlenthReverbView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Plenth_Reverb_Backplate_png,
                         QXVBinaryData::Plenth_Reverb_Backplate_pngSize, 0x0101)
{
    const auto& texts = QXVEffectHelpTexts::reverb();
    const auto& ducker = QXVEffectHelpTexts::ducker();
    const auto reevaluate = [this] { updateBypassState(); };

    auto& time =
        addControl(predelayTimeReadout, makeReadout<QXVTextToValue_Time>(0.0, 0.5, 0.0), texts.predelayTime);
    setCaption(time, "Time");
    time.resetValue = 0.01f;
    time.resetEnabled = true;
    // A reset can lift the time off zero: it sets 0.01, which is above 0, so the feedback readout
    // has to be enabled again.
    time.onAfterReset = reevaluate;

    auto& rate =
        addControl(predelaySyncRateReadout, makeReadout<QXVTextToValue_SyncRateZeroStart>(0.0, 22.0, 1.0),
                   texts.predelayTime);
    setCaption(rate, "Time");
    rate.resetValue = 1.0f;
    rate.resetEnabled = true;
    rate.onAfterReset = reevaluate;

    auto& sync =
        addControl(predelaySyncButton, makeButton(QXVButtonLook::TextOneLabelled), texts.predelaySync);
    // The button flips its own state before onClick runs, so updateBypassState reads the new mode.
    sync.setClickingTogglesState(true);
    sync.setButtonText("Off");
    if (sync.style != nullptr)
    {
        sync.style->font = readoutFont();
        sync.style->setLabel("Sync", juce::Colour(labelColour));
        sync.style->colourOn = QXVPalette::grey2;
        sync.style->colourOnOver = QXVPalette::grey4;
    }
    sync.onClick = reevaluate;
    // A write of the property from anywhere (an undo, another view) swaps the readouts too.
    sync.onBoundValueChanged = reevaluate;

    auto& feedback =
        addControl(predelayFeedbackReadout, makeReadout<QXVTextToValue_PercentScaled>(0.0, 0.99, 0.0),
                   texts.predelayFeedback);
    setCaption(feedback, "Feedback");

    auto& amount = addControl(duckAmountReadout, makeReadout<QXVTextToValue_Percent>(0.0, 1.0, 0.0),
                              ducker.duckerAmount);
    setCaption(amount, "Amount");
    amount.resetValue = 0.0f;
    amount.resetEnabled = true;
    auto& release =
        addControl(duckTimeReadout, makeReadout<QXVTextToValue_Percent>(0.0, 1.0, 0.0), ducker.duckerTime);
    setCaption(release, "Time");
    release.resetValue = 0.5f;
    release.resetEnabled = true;

    addControl(attackKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.attack);
    addControl(sizeKnob, makeKnob(QXVKnobLook::Gear), texts.size);
    addControl(balanceKnob, makeKnob(QXVKnobLook::Gear), texts.balance);
    addControl(decayKnob, makeKnob(QXVKnobLook::Gear), texts.decay);
    addControl(dampingKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.damping);

    // Readouts made here get no range or text converter, unlike those from makeReadout;
    // connectToNode binds them to parameters.
    const auto makeParameterReadout = [this]
    {
        auto readout = std::make_unique<QXVValueReadoutSlider>(getProcessorInterface());
        readout->setFont(readoutFont());
        return readout;
    };
    addControl(widthReadout, makeParameterReadout(), texts.width);
    addControl(diffusionSendReadout, makeParameterReadout(), texts.diffusionSend);

    addControl(modDepthKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.modulationDepth);
    addControl(modRateKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.modulationRate);
    addControl(inputHighpassKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.inputHighpass);
    addControl(inputLowpassKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.inputLowpass);

    addControl(reverbDisplay, std::make_unique<QXVPlenthReverbDisplay>(p), {});
    addControl(shelfDisplay, std::make_unique<QXVPlenthReverbShelfDisplay>(p), {});

    setCaption(addControl(shelfGainReadout, makeParameterReadout(), texts.highShelfGain), "Gain");
    setCaption(addControl(shelfFreqReadout, makeParameterReadout(), texts.highShelfFrequency), "Freq");

    addControl(blendLines, std::make_unique<BlendLines>(p), {});

    listenForPresetLoads();
}

// Defined here because the header only forward-declares the control classes, and unique_ptr needs
// their full types to delete them.
QXVPlenthReverbView::~QXVPlenthReverbView() = default;

juce::String QXVPlenthReverbView::getEffectName() const
{
    return "Plenth Reverb";
}

void QXVPlenthReverbView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    // A loaded preset can change the predelay's mode or value without a click or a reset, so both
    // are looked at again.
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED)
        updateBypassState();
}

// Binds nothing when the node, the parameter manager or a full parameter list is missing. The mode
// is worked out last, because it depends on the values the bound controls show.
void QXVPlenthReverbView::connectToNode()
{
    auto* node = lookUpEffectNode();
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    if (node == nullptr || parameters == nullptr)
        return;
    auto* reverb = dynamic_cast<QXVPlenthReverbNode*>(node);
    const auto list = parameters->getModuleParameters(nodeId);
    // The list is indexed by row further down, so it must hold at least numRows entries.
    if (reverb == nullptr || list.size() < static_cast<size_t>(QXVPlenthReverbNode::numRows))
        return;
    using R = QXVPlenthReverbNode;
    using K = QXVReverbKeys::StateRow;
    // Both helpers turn a row into the text key the bind calls take. stateKey returns the address
    // of the identifier's own characters, not a copy.
    const auto parameterKey = [](R::Row row) { return QXVParameterNames::reverb[row].name; };
    const auto stateKey = [](K row)
    { return QXVReverbKeys::get().stateKeys[static_cast<size_t>(row)].id.getCharPointer().getAddress(); };

    bindAll({property(*predelayTimeReadout, stateKey(K::PredelayTimeSeconds)),
             property(*predelaySyncRateReadout, stateKey(K::PredelayTimeSyncRate)),
             property(*predelaySyncButton, stateKey(K::PredelaySync)),
             parameter(*predelayFeedbackReadout, parameterKey(R::predelayFeedback)),
             parameter(*balanceKnob, parameterKey(R::earlyLateBalance)),
             parameter(*widthReadout, parameterKey(R::width)),
             parameter(*diffusionSendReadout, parameterKey(R::diffusionSendAmount)),
             parameter(*attackKnob, parameterKey(R::attack)), parameter(*decayKnob, parameterKey(R::decay)),
             parameter(*sizeKnob, parameterKey(R::size)), parameter(*dampingKnob, parameterKey(R::damping)),
             property(*duckAmountReadout, stateKey(K::DuckAmount)),
             property(*duckTimeReadout, stateKey(K::DuckTime)),
             parameter(*modDepthKnob, parameterKey(R::modDepth)),
             parameter(*modRateKnob, parameterKey(R::modRate)),
             parameter(*inputHighpassKnob, parameterKey(R::highpass)),
             parameter(*inputLowpassKnob, parameterKey(R::lowpass))});

    bindFooter();

    reverbDisplay->setNode(reverb);
    shelfDisplay->setNode(nodeId);
    bindAll({parameter(*shelfGainReadout, parameterKey(R::highShelfGain)),
             parameter(*shelfFreqReadout, parameterKey(R::highShelfFreq))});
    // Picks the balance by its row, which relies on the manager listing the parameters in the
    // node's row order.
    blendLines->bindParameter(list[static_cast<size_t>(R::earlyLateBalance)]);

    // Calls the handler directly; a real click would also flip the sync setting.
    if (predelaySyncButton->onClick)
        predelaySyncButton->onClick();
}

void QXVPlenthReverbView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    // While bypassed, the state the base class left stands: going on could switch readouts back on
    // through setEnabled.
    if (bypassed)
        return;
    const bool synced = predelaySyncButton->getToggleState();
    const juce::String text = synced ? "On" : "Off";
    if (predelaySyncButton->getButtonText() != text)
        predelaySyncButton->setButtonText(text);

    // The two readouts occupy the same rectangle, so exactly one of them is visible and enabled at
    // a time.
    predelaySyncRateReadout->setVisible(synced);
    predelaySyncRateReadout->setEnabled(synced);
    predelayTimeReadout->setVisible(!synced);
    predelayTimeReadout->setEnabled(!synced);

    // Only the readout on show counts: unsynced, a time of 0 disables the feedback even if the
    // hidden rate is 1, and a time of 0.01 enables it.
    auto& shown = synced ? *predelaySyncRateReadout : *predelayTimeReadout;
    predelayFeedbackReadout->setEnabled(shown.getSlider().getValue() > 0.0);
}

// The positions are absolute, so the layout does not follow the panel's size, except for the blend
// lines, which cover all of it. Knobs are given a corner only and keep their own size.
void QXVPlenthReverbView::resized()
{
    predelayTimeReadout->setBounds(11, 65, 82, 18);
    predelaySyncRateReadout->setBounds(11, 65, 82, 18);
    predelaySyncButton->setBounds(94, 65, 82, 18);
    predelayFeedbackReadout->setBounds(10, 86, 167, 18);
    duckAmountReadout->setBounds(569, 65, 166, 18);
    duckTimeReadout->setBounds(569, 86, 166, 18);
    attackKnob->setTopLeftPosition(203, 298);
    sizeKnob->setTopLeftPosition(300, 275);
    balanceKnob->setTopLeftPosition(406, 275);
    decayKnob->setTopLeftPosition(511, 275);
    dampingKnob->setTopLeftPosition(630, 298);
    widthReadout->setBounds(215, 281, 64, 14);
    diffusionSendReadout->setBounds(642, 281, 64, 14);
    inputHighpassKnob->setTopLeftPosition(9, 142);
    inputLowpassKnob->setTopLeftPosition(89, 142);
    modDepthKnob->setTopLeftPosition(569, 142);
    modRateKnob->setTopLeftPosition(649, 142);
    reverbDisplay->setBounds(186, 35, 374, 193);
    shelfDisplay->setBounds(19, 267, 149, 91);
    shelfFreqReadout->setBounds(11, 370, 82, 20);
    shelfGainReadout->setBounds(94, 370, 83, 20);
    blendLines->setBounds(getLocalBounds());
    QXVEffectPanelBase::resized();
}
