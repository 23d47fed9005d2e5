#include "ui/modulation/QXVSingleModulatorViews.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVTextToValue.h"
#include "parameters/QXVValueConversions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "ui/modulation/QXVWaveformDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <cmath>

QXVSingleModulatorView::QXVSingleModulatorView(QXVProcessorInterface* p, const juce::String& componentId,
                                               int module, const void* backplateData, size_t backplateSize)
    : QXVComponent(p), moduleNumber(module)
{
    setName(componentId);
    setComponentID(componentId);
    if (backplateData != nullptr && backplateSize > 0)
        background.setSource(QXVEmbeddedImages::get(backplateData, static_cast<int>(backplateSize)));
}

QXVSingleModulatorView::~QXVSingleModulatorView() = default;

void QXVSingleModulatorView::paint(juce::Graphics& g)
{
    // Zero width or height draws nothing and makes nothing.
    if (getWidth() > 0 && getHeight() > 0)
        background.draw(g, getLocalBounds().toFloat(), this);
}

//==============================================================================
QXVSingleADSRView::QXVSingleADSRView(QXVProcessorInterface* p, int module)
    : QXVSingleModulatorView(p, "Envelope", module, QXVBinaryData::Tessaly_Envelope_Panel_Backplate_png,
                             static_cast<size_t>(QXVBinaryData::Tessaly_Envelope_Panel_Backplate_pngSize))
{
    container = std::make_unique<QXVADSRContainer>(p);
    addAndMakeVisible(*container);
    container->bindToModule(module);
}

QXVSingleADSRView::~QXVSingleADSRView() = default;

void QXVSingleADSRView::resized()
{
    container->setBounds(getLocalBounds());
}

QXVSingleCurveView::QXVSingleCurveView(QXVProcessorInterface* p, int k, int module)
    : QXVSingleModulatorView(p, "Curve", module, QXVBinaryData::Tessaly_Curve_Panel_Backplate_png,
                             static_cast<size_t>(QXVBinaryData::Tessaly_Curve_Panel_Backplate_pngSize))
{
    container = std::make_unique<QXVClickableWavetableContainer_Synth>(p);
    addAndMakeVisible(*container);
    container->setModulatorID(k);
}

QXVSingleCurveView::~QXVSingleCurveView() = default;

void QXVSingleCurveView::resized()
{
    container->setBounds(getLocalBounds());
}

QXVSingleEnvFollowView::QXVSingleEnvFollowView(QXVProcessorInterface* p, int module)
    : QXVSingleModulatorView(p, "Follower", module, QXVBinaryData::Tessaly_Follower_Panel_Backplate_png,
                             static_cast<size_t>(QXVBinaryData::Tessaly_Follower_Panel_Backplate_pngSize))
{
    container = std::make_unique<QXVSynthEnvelopeFollowerContainer>(p);
    addAndMakeVisible(*container);
    container->bindToModule(module);
}

QXVSingleEnvFollowView::~QXVSingleEnvFollowView() = default;

void QXVSingleEnvFollowView::resized()
{
    container->setBounds(getLocalBounds());
}

//==============================================================================
namespace
{
constexpr juce::uint32 captionColour = QXVPalette::modulatorViews::caption;

// The rate mode menu's arrow: an 11 x 6 chevron.
const char chevronSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="11" height="6" viewBox="0 0 11 6" fill="none">)"
    R"(<path d="M10.25 0.75L5.5 5.25L0.75 0.75" stroke="#B3A4FF" stroke-width="0.75" )"
    R"(stroke-linecap="round" stroke-linejoin="round"/></svg>)";

template <typename Converter>
void setUpReadout(QXVValueReadoutSlider& readout, double end, double step, const juce::String& caption)
{
    readout.getSlider().setRange(0.0, end, step);
    const Converter converter(juce::NormalisableRange<double>(0.0, end, step));
    readout.setTextConverters([converter](float value, bool withUnit) { return converter(value, withUnit); },
                              [converter](const juce::String& text) { return converter(text); });
    readout.setFont(QXVFonts::inter10());
    auto& look = readout.getLookAndFeelOfSlider();
    look.caption = caption;
    look.captionColour = juce::Colour(captionColour);
    readout.setName(caption);
    readout.resetEnabled = true;
}

void setTip(QXVValueReadoutSlider& readout, const juce::String& tip)
{
    readout.getLabel().setTooltip(tip);
    readout.getSlider().setTooltip(tip);
}

QXVSynthMorphingLFONode* lfoNode(QXVProcessorInterface* p, int module)
{
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVSynthMorphingLFONode*>(graph->getNode(module)) : nullptr;
}

QXVParameter* nodeParameter(QXVSynthMorphingLFONode* node, size_t row)
{
    if (node == nullptr || node->parameterHandler == nullptr ||
        row >= node->parameterHandler->parameters.size())
        return nullptr;
    return node->parameterHandler->parameters[row];
}
} // namespace

QXVSingleMorphLFOView::QXVSingleMorphLFOView(QXVProcessorInterface* p, int module)
    : QXVSingleModulatorView(p, "LFO", module, QXVBinaryData::Tessaly_LFO_Panel_Backplate_png,
                             static_cast<size_t>(QXVBinaryData::Tessaly_LFO_Panel_Backplate_pngSize))
{
    const auto& texts = QXVHelpTexts::lfo();
    const auto& shared = QXVHelpTexts::modulationControls();
    auto* node = lfoNode(p, module);

    rateModeMenu = std::make_unique<QXVDropdown>(p);
    rateModeMenu->setStyle(QXVDropdownLook::FlatTextWithLabel);
    {
        auto& style = rateModeMenu->getStyle();
        style.font = QXVFonts::inter10();
        style.textJustification = juce::Justification::centred;
        style.dropArrowSvg = {chevronSvg, sizeof(chevronSvg) - 1};
        style.drawDropArrow = true;
        rateModeMenu->_updateLookAndFeel();
        auto& menu = *rateModeMenu->getDropdownBase().getRootMenu();
        menu.addItem(1, "Hz");
        menu.addSeparator();
        menu.addItem(2, "Sync");
        menu.addItem(3, "Normal");
        menu.addItem(4, "Triplet");
        menu.addItem(5, "Dotted");
    }
    rateModeMenu->getDropdownBase().setTooltip(texts.rateMode);

    triggerMenu = std::make_unique<QXVDropdown>(p);
    triggerMenu->setStyle(QXVDropdownLook::DarkMini);
    {
        auto& menu = *triggerMenu->getDropdownBase().getRootMenu();
        menu.addItem(1, "Free");
        menu.addItem(2, "Trigger");
        menu.addItem(3, "One-Shot");
    }
    triggerMenu->getDropdownBase().setTooltip(shared.triggerMode);

    const auto makeKnob = [p](const juce::String& tip)
    {
        auto knob = std::make_unique<QXVKnobContainer>(p);
        knob->setStyle(QXVKnobLook::Gear);
        knob->getKnob().setTooltip(tip);
        return knob;
    };
    rateKnob = makeKnob(texts.lfoRate);
    shapeKnob = makeKnob(texts.lfoShape);

    snapButton = std::make_unique<QXVButton>(p);
    snapButton->setStyle(QXVButtonLook::TextOne);
    snapButton->setClickingTogglesState(true);
    snapButton->setButtonText("Snap");
    if (auto* style = snapButton->style.get())
        style->font = QXVFonts::inter10();
    snapButton->setTooltip(texts.shapeSnap);

    randomizeKnob = makeKnob(texts.lfoRandomize);
    levelKnob = makeKnob(shared.level);

    waveformDisplay = std::make_unique<QXVWaveformDisplay>(p);

    phaseSlider = std::make_unique<QXVValueReadoutSlider>(p);
    setUpReadout<QXVTextToValue_Degrees>(*phaseSlider, 1.0, 0.0, "Phase");
    phaseSlider->resetValue = 0.0f;
    setTip(*phaseSlider, texts.phase);

    fadeSlider = std::make_unique<QXVValueReadoutSlider>(p);
    setUpReadout<QXVTextToValue_SyncRateBipolarInverted>(*fadeSlider, 62.0, 1.0, "Fade In");
    fadeSlider->resetValue = static_cast<float>(noFadeEntry);
    setTip(*fadeSlider, texts.fade);

    for (juce::Component* child :
         {static_cast<juce::Component*>(rateModeMenu.get()), static_cast<juce::Component*>(triggerMenu.get()),
          static_cast<juce::Component*>(rateKnob.get()), static_cast<juce::Component*>(shapeKnob.get()),
          static_cast<juce::Component*>(snapButton.get()), static_cast<juce::Component*>(randomizeKnob.get()),
          static_cast<juce::Component*>(levelKnob.get()),
          static_cast<juce::Component*>(waveformDisplay.get()),
          static_cast<juce::Component*>(phaseSlider.get()), static_cast<juce::Component*>(fadeSlider.get())})
        addAndMakeVisible(*child);

    // Bindings: the knobs to the node's four rows (the rate's range follows
    // its mapping), the rest to the node's settings. The two menus store the
    // position of the chosen item, as the node reads them.
    const std::pair<QXVKnobContainer*, size_t> knobs[] = {
        {rateKnob.get(), QXVSynthMorphingLFONode::rateRow},
        {shapeKnob.get(), QXVSynthMorphingLFONode::shapeRow},
        {randomizeKnob.get(), QXVSynthMorphingLFONode::randomizeRow},
        {levelKnob.get(), QXVSynthMorphingLFONode::levelRow}};
    for (const auto& [knob, row] : knobs)
        if (auto* parameter = nodeParameter(node, row))
            knob->attachToParameter(parameter->getGlobalIndex());
    waveformDisplay->setModuleNumber(module);
    rateModeMenu->getDropdownBase().attachToProperty(module, "RateTessalyMapping");
    snapButton->attachToProperty(module, "ShapeTessalyMapping");
    phaseSlider->attachToProperty(module, "PhaseOffset");
    fadeSlider->attachToProperty(module, "TriggerFade");
    triggerMenu->getDropdownBase().attachToProperty(module, "TriggerMode");

    triggerMenu->getDropdownBase().onChange = [this] { updateFadeControl(); };
    auto& phase = phaseSlider->getSlider();
    phase.onValueChange = [this] { previewPhase(previewDragging); };
    phase.onDragStart = [this] { previewPhase(true); };
    phase.onDragEnd = [this] { previewPhase(false); };
    phaseSlider->onAfterReset = [this] { previewPhase(previewDragging); };
    auto& fade = fadeSlider->getSlider();
    fade.onValueChange = [this]
    {
        previewFade(previewDragging);
        updateFadeControl();
    };
    fade.onDragStart = [this] { previewFade(true); };
    fade.onDragEnd = [this] { previewFade(false); };
    fadeSlider->onAfterReset = [this] { updateFadeControl(); };

    updateFadeControl();
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVSingleMorphLFOView::~QXVSingleMorphLFOView()
{
    triggerMenu->getDropdownBase().onChange = nullptr;
    for (auto* readout : {phaseSlider.get(), fadeSlider.get()})
    {
        auto& slider = readout->getSlider();
        slider.onValueChange = nullptr;
        slider.onDragStart = nullptr;
        slider.onDragEnd = nullptr;
        readout->onAfterReset = nullptr;
    }
    // The display first: nothing draws the previews of controls already gone.
    waveformDisplay.reset();
}

void QXVSingleMorphLFOView::updateFadeControl()
{
    fadeSlider->setEnabled(triggerMenu->getDropdownBase().getSelectedId() != 1);
    const auto name = fadeSlider->getSlider().getValue() >= noFadeEntry ? "Fade In" : "Fade Out";
    if (fadeSlider->getName() != name)
    {
        fadeSlider->setName(name);
        fadeSlider->getLookAndFeelOfSlider().caption = name;
        fadeSlider->getLookAndFeelOfSlider().captionColour = juce::Colour(captionColour);
        fadeSlider->repaint();
    }
}

float QXVSingleMorphLFOView::fadeRatio() const
{
    auto* p = getProcessorInterface();
    auto* node = lfoNode(p, moduleNumber);
    auto* rate = nodeParameter(node, QXVSynthMorphingLFONode::rateRow);
    if (rate == nullptr)
        return 0.0f;
    // The tempo the node runs at: the host's times the session's scalar.
    double scalar = 1.0;
    if (auto* session = p->getSessionInfo())
        scalar = session->getBpmScalar();
    const double bpm = effectiveBpm(static_cast<double>(p->getHostBpm()) * scalar);

    const double period =
        mappedValueToSeconds(rate->getPlainValue(), rate->getActiveRange().converterName, bpm);
    const double fadeValue = fadeSlider->getSlider().getValue();
    const int entry = std::isfinite(fadeValue) ? static_cast<int>(std::lround(fadeValue)) : noFadeEntry;
    const double fade = bipolarInvertedSyncRateToSeconds(1.0, entry, bpm);
    if (!(std::isfinite(fade) && std::isfinite(period)) || fade == 0.0 || period == 0.0 ||
        1.0 / period == 0.0)
        return 0.0f;
    return static_cast<float>(fade / period);
}

void QXVSingleMorphLFOView::previewPhase(bool dragging)
{
    previewDragging = dragging;
    waveformDisplay->setPreview(dragging, static_cast<float>(phaseSlider->getSlider().getValue()),
                                waveformDisplay->fadeRatio);
}

void QXVSingleMorphLFOView::previewFade(bool dragging)
{
    previewDragging = dragging;
    waveformDisplay->setPreview(dragging, waveformDisplay->previewPhase, fadeRatio());
}

void QXVSingleMorphLFOView::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        updateFadeControl();
}

void QXVSingleMorphLFOView::resized()
{
    const int h = getHeight();
    const auto centred = [h](QXVKnobContainer& knob, int x)
    { knob.setTopLeftPosition(x, h / 2 - knob.getHeight() / 2); };
    rateModeMenu->setBounds(26, 4, 90, 15);
    snapButton->setBounds(423, 4, 89, 15);
    triggerMenu->setBounds(229, 9, 87, 17);
    centred(*rateKnob, 16);
    centred(*randomizeKnob, 152);
    centred(*levelKnob, 282);
    centred(*shapeKnob, 413);
    waveformDisplay->setBounds(544, 1, 448, 119);
    phaseSlider->setBounds(551, 126, 185, 12);
    fadeSlider->setBounds(757, 126, 236, 12);
}
