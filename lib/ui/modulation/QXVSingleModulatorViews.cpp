#include "ui/modulation/QXVSingleModulatorViews.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/QXVParameter.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "ui/modulation/QXVWaveformDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

QXVSingleModulatorView::QXVSingleModulatorView(QXVProcessorInterface* p, const juce::String& name, int module,
                                               const void* backgroundData, size_t backgroundSize)
    : QXVComponent(p), moduleNumber(module)
{
    setName(name);
    if (backgroundData != nullptr && backgroundSize > 0)
    {
        background.setSource(juce::ImageCache::getFromMemory(backgroundData, static_cast<int>(backgroundSize)));
        hasBackground = true;
    }
}

QXVSingleModulatorView::~QXVSingleModulatorView()
{
    editor.reset();
}

void QXVSingleModulatorView::setEditor(std::unique_ptr<juce::Component> newEditor)
{
    editor = std::move(newEditor);
    if (editor != nullptr)
    {
        addAndMakeVisible(*editor);
        editor->setBounds(getLocalBounds());
    }
}

void QXVSingleModulatorView::paint(juce::Graphics& g)
{
    if (hasBackground)
        background.draw(g, getLocalBounds().toFloat());
}

void QXVSingleModulatorView::resized()
{
    if (editor != nullptr)
        editor->setBounds(getLocalBounds());
}

//==============================================================================
QXVSingleADSRView::QXVSingleADSRView(QXVProcessorInterface* p, int module)
    : QXVSingleModulatorView(p, "Envelope", module, nullptr, 0)
{
    auto editor = std::make_unique<QXVADSRContainer>(p);
    container = editor.get();
    setEditor(std::move(editor));
    container->bindToModule(module);
}

QXVSingleCurveView::QXVSingleCurveView(QXVProcessorInterface* p, int k, int module)
    : QXVSingleModulatorView(p, "Curve", module, QXVBinaryData::Tessaly_Curve_Panel_Backplate_png,
                             static_cast<size_t>(QXVBinaryData::Tessaly_Curve_Panel_Backplate_pngSize))
{
    auto editor = std::make_unique<QXVClickableWavetableContainer_Synth>(p);
    container = editor.get();
    setEditor(std::move(editor));
    container->setModulatorID(k);
}

QXVSingleEnvFollowView::QXVSingleEnvFollowView(QXVProcessorInterface* p, int module)
    : QXVSingleModulatorView(p, "Follower", module, QXVBinaryData::Tessaly_Follower_Panel_Backplate_png,
                             static_cast<size_t>(QXVBinaryData::Tessaly_Follower_Panel_Backplate_pngSize))
{
    auto editor = std::make_unique<QXVSynthEnvelopeFollowerContainer>(p);
    container = editor.get();
    setEditor(std::move(editor));
    container->bindToModule(module);
}

QXVSingleMorphLFOView::QXVSingleMorphLFOView(QXVProcessorInterface* p, int module)
    : QXVSingleModulatorView(p, "LFO", module, QXVBinaryData::Tessaly_LFO_Panel_Backplate_png,
                             static_cast<size_t>(QXVBinaryData::Tessaly_LFO_Panel_Backplate_pngSize))
{
    auto editor = std::make_unique<Controls>(p, module);
    controls = editor.get();
    setEditor(std::move(editor));
}

//==============================================================================
namespace
{
constexpr juce::uint32 captionColour = 0xffa6aec0u;
constexpr int fadeNeutral = 31;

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
} // namespace

QXVSingleMorphLFOView::Controls::Controls(QXVProcessorInterface* p, int module) : QXVComponent(p)
{
    const auto& texts = QXVHelpTexts::lfo();
    const auto& shared = QXVHelpTexts::modulationControls();
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    auto* node = graph != nullptr ? dynamic_cast<QXVSynthMorphingLFONode*>(graph->getNode(module)) : nullptr;

    const auto makeKnob = [&](const juce::String& tip, size_t parameter)
    {
        auto knob = std::make_unique<QXVKnobContainer>(p);
        knob->setStyle(3);
        knob->getKnob().setTooltip(tip);
        if (node != nullptr && parameter < node->parameterHandler->parameters.size())
            if (auto* row = node->parameterHandler->parameters[parameter])
                knob->attachToParameter(row->getGlobalIndex());
        addAndMakeVisible(*knob);
        return knob;
    };
    rateKnob = makeKnob(texts.lfoRate, 0);
    shapeKnob = makeKnob(texts.lfoShape, 1);
    randomiseKnob = makeKnob(texts.lfoRandomize, 2);
    levelKnob = makeKnob(shared.level, 3);

    rateModeDropdown = std::make_unique<QXVDropdown>(p);
    rateModeDropdown->setStyle(QXVDropdown::FlatTextWithLabel);
    rateModeDropdown->getStyle().font = QXVFonts::inter10();
    rateModeDropdown->_updateLookAndFeel();
    rateModeDropdown->getDropdownBase().useItemIds = true; // the property holds the item ids
    {
        auto& menu = *rateModeDropdown->getDropdownBase().getRootMenu();
        menu.addItem(1, "Hz");
        menu.addSeparator();
        menu.addItem(2, "Sync");
        menu.addItem(3, "Normal");
        menu.addItem(4, "Triplet");
        menu.addItem(5, "Dotted");
    }
    rateModeDropdown->getDropdownBase().setTooltip(texts.rateMode);
    addAndMakeVisible(*rateModeDropdown);

    triggerDropdown = std::make_unique<QXVDropdown>(p);
    triggerDropdown->setStyle(QXVDropdown::DarkMini);
    triggerDropdown->getDropdownBase().useItemIds = true;
    {
        auto& menu = *triggerDropdown->getDropdownBase().getRootMenu();
        menu.addItem(1, "Free");
        menu.addItem(2, "Trigger");
        menu.addItem(3, "One-Shot");
    }
    triggerDropdown->getDropdownBase().setTooltip(shared.triggerMode);
    addAndMakeVisible(*triggerDropdown);

    snapButton = std::make_unique<QXVButton>(p);
    snapButton->setStyle(12);
    snapButton->setClickingTogglesState(true);
    snapButton->setButtonText("Snap");
    if (auto* style = snapButton->style.get())
        style->font = QXVFonts::inter10();
    snapButton->setTooltip(texts.shapeSnap);
    addAndMakeVisible(*snapButton);

    display = std::make_unique<QXVWaveformDisplay>(p);
    addAndMakeVisible(*display);

    phaseReadout = std::make_unique<QXVValueReadoutSlider>(p);
    setUpReadout<QXVTextToValue_Degrees>(*phaseReadout, 1.0, 0.0, "Phase");
    phaseReadout->resetValue = 0.0f;
    setTip(*phaseReadout, texts.phase);
    addAndMakeVisible(*phaseReadout);

    fadeReadout = std::make_unique<QXVValueReadoutSlider>(p);
    setUpReadout<QXVTextToValue_SyncRateBipolarInverted>(*fadeReadout, 62.0, 1.0, "Fade In");
    fadeReadout->resetValue = static_cast<float>(fadeNeutral);
    setTip(*fadeReadout, texts.fade);
    addAndMakeVisible(*fadeReadout);

    // Bindings: the display follows the node's shape; the rest its settings.
    display->setModuleNumber(module);
    rateModeDropdown->getDropdownBase().attachToProperty(module, "RateTessalyMapping");
    snapButton->attachToProperty(module, "ShapeTessalyMapping");
    phaseReadout->attachToProperty(module, "PhaseOffset");
    fadeReadout->attachToProperty(module, "TriggerFade");
    triggerDropdown->getDropdownBase().attachToProperty(module, "TriggerMode");

    triggerDropdown->getDropdownBase().onChange = [this] { refreshFadeReadout(); };
    for (auto* readout : {phaseReadout.get(), fadeReadout.get()})
    {
        auto& slider = readout->getSlider();
        slider.onValueChange = [this] { refreshFadeReadout(); updatePreview(true); };
        slider.onDragStart = [this] { updatePreview(true); };
        slider.onDragEnd = [this] { updatePreview(false); };
        readout->onAfterReset = [this] { refreshFadeReadout(); };
    }
    refreshFadeReadout();
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVSingleMorphLFOView::Controls::~Controls()
{
    triggerDropdown->getDropdownBase().onChange = nullptr;
    for (auto* readout : {phaseReadout.get(), fadeReadout.get()})
    {
        auto& slider = readout->getSlider();
        slider.onValueChange = nullptr;
        slider.onDragStart = nullptr;
        slider.onDragEnd = nullptr;
        readout->onAfterReset = nullptr;
    }
    fadeReadout.reset();
    phaseReadout.reset();
    display.reset();
    snapButton.reset();
    triggerDropdown.reset();
    rateModeDropdown.reset();
    levelKnob.reset();
    randomiseKnob.reset();
    shapeKnob.reset();
    rateKnob.reset();
}

void QXVSingleMorphLFOView::Controls::refreshFadeReadout()
{
    fadeReadout->setEnabled(triggerDropdown->getDropdownBase().getSelectedId() != 1);
    const auto name = fadeReadout->getSlider().getValue() >= fadeNeutral ? "Fade In" : "Fade Out";
    if (fadeReadout->getName() != name)
    {
        fadeReadout->setName(name);
        fadeReadout->getLookAndFeelOfSlider().caption = name;
        fadeReadout->repaint();
    }
}

void QXVSingleMorphLFOView::Controls::updatePreview(bool active)
{
    const bool dragging = active && (phaseReadout->getSlider().isMouseButtonDown() ||
                                     fadeReadout->getSlider().isMouseButtonDown());
    const float fade = static_cast<float>(fadeReadout->getSlider().getValue());
    display->setPreview(dragging, static_cast<float>(phaseReadout->getSlider().getValue()),
                        (fade - static_cast<float>(fadeNeutral)) / static_cast<float>(fadeNeutral));
}

void QXVSingleMorphLFOView::Controls::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        refreshFadeReadout();
}

void QXVSingleMorphLFOView::Controls::resized()
{
    const int h = getHeight();
    const auto centred = [h](QXVKnobContainer& knob, int x)
    { knob.setTopLeftPosition(x, h / 2 - knob.getHeight() / 2 + 8); };
    centred(*rateKnob, 13);
    centred(*shapeKnob, 113);
    centred(*randomiseKnob, 213);
    centred(*levelKnob, 313);
    rateModeDropdown->setBounds(rateKnob->getX() + rateKnob->getWidth() / 2 - 40, 6, 80, 15);
    snapButton->setBounds(shapeKnob->getX() + shapeKnob->getWidth() / 2 - 30, 6, 60, 15);
    triggerDropdown->setBounds(413, 24, 90, 16);
    phaseReadout->setBounds(413, 62, 90, 14);
    fadeReadout->setBounds(413, 96, 90, 14);
    display->setBounds(530, 12, 448, 119);
}
