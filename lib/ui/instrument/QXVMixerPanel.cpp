/*
 * Builds the mixer page: a strip of controls for each of five sound sources, an output fader with
 * its value label, and a live waveform taken from the synth node's oscilloscope. The strips'
 * buttons and knobs are bound straight to the node's properties and parameters, so they need no
 * code here to pass values on. Each strip is also bound to its source's active property and greys
 * itself out when that goes off. Solo is the one action that crosses strips, and it reaches the
 * others through the panel's row list. The waveform is polled on the display's vertical blank
 * while the panel is visible.
 */
#include "ui/instrument/QXVMixerPanel.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/instrument/QXVAMFMView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_TextAndSVGCentered.h"
#include "ui/toolkit/button_styles/QXVBS_TextOne.h"

#include <QXVBinaryData.h>

namespace
{
// What one strip binds to: three flags in the synth node's state tree and the number of its level
// parameter.
struct StripSpec
{
    const char* activeProperty;
    const char* soloProperty;
    const char* directOutProperty;
    int levelParameter;
};

// Row k of the panel uses entry k. The property names equal those in the tab power buttons' source
// table, which is what makes both places act on the same flags; a name changed in one must change
// in the other. The fourth row really does mix the SmartSub and SmartOsc prefixes.
constexpr StripSpec stripSpecs[QXVMixerPanel::numRows] = {
    {"Wavetable1Active", "Wavetable1SoloActive", "Wavetable1DirectOutActive", 226},
    {"Wavetable2Active", "Wavetable2SoloActive", "Wavetable2DirectOutActive", 245},
    {"GranularActive", "GranularSoloActive", "GranularDirectOutActive", 192},
    {"SmartSubActive", "SmartOscSoloActive", "SmartOscDirectOutActive", 262},
    {"SamplerActive", "SamplerSoloActive", "SamplerDirectOutActive", 286},
};

// Null when there is no processor, no graph, or a node of another type under that number, so
// callers must test the result.
QXVTessalyNode* synthNodeOf(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVTessalyNode*>(graph->getNode(QXVMixerPanel::synthModule))
                            : nullptr;
}

// Only booleans and numbers are converted. A juce::var holding the text "1" would turn into true
// by its own rules; here it gives false, as does an empty value.
bool asBool(const juce::var& value)
{
    return value.isBool() || value.isInt() || value.isInt64() || value.isDouble() ? static_cast<bool>(value)
                                                                                  : false;
}
} // namespace

//==============================================================================
QXVMixerPanelScope::QXVMixerPanelScope(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), node(synthNodeOf(processorInterface))
{
    setInterceptsMouseClicks(false, false);
    getShadow().setDrawingEnabled(false, false);
    // It paints its whole area over a copy of the panel beneath, so a new
    // waveform repaints none of its ancestors.
    setOpaque(true);
    setCallVBlankCallback(true);
}

QXVMixerPanelScope::~QXVMixerPanelScope()
{
    // step gives the oscilloscope this view's address, so it is withdrawn before the view is gone.
    if (node != nullptr)
        node->getOscilloscope().removeViewer(this);
}

void QXVMixerPanelScope::vBlankCallback(double)
{
    // Whether the view is really on screen is asked anew on each frame, since a window can be
    // hidden without this component's own flag changing.
    step(isShownInWindow(*this));
}

// Kept apart from the frame callback so that the panel can call it with false when it is hidden
// and no more callbacks will come.
void QXVMixerPanelScope::step(bool showing)
{
    if (node == nullptr || !node->isPreparedForPlayback())
        return;
    auto& oscilloscope = node->getOscilloscope();
    oscilloscope.segmentsPerPixel = pointsPerColumn;
    // Also called with false, which is how a scope that is no longer showing gives up its place as
    // an active viewer.
    oscilloscope.setViewerActive(this, showing);
    registered = showing;
    // A new capture that looks different is drawn; silence, or the same
    // waveform again, costs no paint.
    if (showing && oscilloscope.getFrameLength() > 0 &&
        oscilloscope.getNumReady() >= oscilloscope.getFrameLength())
    {
        // Reached only when a whole frame is ready, so an incomplete capture leaves the last
        // waveform standing.
        oscilloscope.readSamples({0, 0, getWidth(), getHeight()});
        if (oscilloscope.path != drawnPath)
        {
            // paint draws from this copy, and the next step compares against it to tell whether
            // anything changed.
            drawnPath = oscilloscope.path;
            repaint();
        }
    }
}

void QXVMixerPanelScope::enablementChanged()
{
    QXVComponent::enablementChanged();
    backdrop.followAncestorAlpha();
}

void QXVMixerPanelScope::paint(juce::Graphics& g)
{
    ++paintCount;
    // Comes before the early return because the component is declared opaque and must fill its
    // area even when there is no waveform.
    backdrop.drawBeneath(g);
    if (node == nullptr || !node->isPreparedForPlayback() || drawnPath.isEmpty())
        return;
    // Set after the backdrop is drawn, so that the rounded top corners cut the waveform but not
    // the background.
    g.reduceClipRegion(clipPath);
    g.setGradientFill(fill);
    g.fillPath(drawnPath);
}

void QXVMixerPanelScope::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    clipPath.clear();
    clipPath.addRoundedRectangle(0.0f, 0.0f, w, h, 5.0f, 5.0f, true, true, false, false);
    // Clear at both ends and full violet in the middle third. At the panel's width of 60 the
    // gradient runs from x = 1 to 58, so the solid part lies between 20 and 39.
    fill = juce::ColourGradient(juce::Colour(QXVPalette::mixerPanel::fillClear), 1.0f, 0.0f,
                                juce::Colour(QXVPalette::mixerPanel::fillClear), w - 2.0f, 0.0f, false);
    fill.addColour(1.0 / 3.0, QXVPalette::violet2);
    fill.addColour(2.0 / 3.0, QXVPalette::violet2);
}

//==============================================================================
QXVMixerPanel::SourceRow::SourceRow(QXVProcessorInterface* processorInterface, int rowIndex,
                                    QXVMixerPanel* owner)
    : QXVComponent(processorInterface), QXVValueTreeControlBase(processorInterface), index(rowIndex),
      panel(owner)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    const auto& texts = QXVHelpTexts::soundSourceControls();

    nameButton = std::make_unique<QXVButton>(processorInterface);
    nameButton->setStyle(QXVButtonLook::TextOne);
    if (auto* style = dynamic_cast<QXVBS_TextOne*>(nameButton->style.get()))
    {
        style->font = QXVFonts::inter10();
        style->colourOff = QXVPalette::grey5;
        style->colourOffOver = QXVPalette::grey7;
        style->colourOn = QXVPalette::grey1;
        style->colourOnOver = QXVPalette::grey3;
        style->vertical = true;
    }
    nameButton->setButtonText(getSoundSourceName(index, true));
    addAndMakeVisible(*nameButton);

    soloButton = std::make_unique<QXVButton>(processorInterface);
    soloButton->setButtonText("Solo");
    soloButton->setTooltip(texts.solo);
    _setSoloButtonStyle(soloButton.get());
    addAndMakeVisible(*soloButton);

    directOutButton = std::make_unique<QXVButton>(processorInterface);
    directOutButton->setButtonText("Direct\nOut");
    directOutButton->setTooltip(texts.directOut);
    directOutButton->setStyle(QXVButtonLook::TextOne);
    if (auto* style = directOutButton->style.get())
    {
        style->font = QXVFonts::inter10();
        style->justification = juce::Justification::centred;
        style->colourOn = QXVPalette::violet2;
        style->colourOnOver = QXVPalette::violet1;
    }
    addAndMakeVisible(*directOutButton);

    levelKnob = std::make_unique<QXVKnobContainer>(processorInterface);
    levelKnob->setStyle(QXVKnobLook::LightSteelMini);
    levelKnob->getKnob().setTooltip(texts.level);
    addAndMakeVisible(*levelKnob);

    // An index outside the table leaves a strip whose controls exist but are bound to nothing.
    if (index < 0 || index >= numRows)
        return;
    const auto& spec = stripSpecs[index];
    // This makes the name button the source's on/off switch. The strip's own binding to the same
    // property is made by the panel.
    nameButton->attachToProperty(synthModule, spec.activeProperty);
    soloButton->attachToProperty(synthModule, spec.soloProperty);
    directOutButton->attachToProperty(synthModule, spec.directOutProperty);
    levelKnob->attachToParameter(spec.levelParameter);
}

QXVMixerPanel::SourceRow::~SourceRow()
{
    // Comes first, so that a property change can no longer reach this strip while its children are
    // being destroyed.
    detachFromProperty();
    // The handler captures this strip and walks the panel's rows, so it is removed before anything
    // is torn down.
    soloButton->onClick = nullptr;
    levelKnob.reset();
    directOutButton.reset();
    soloButton.reset();
    nameButton.reset();
}

void QXVMixerPanel::SourceRow::_setSoloButtonStyle(QXVButton* button)
{
    button->onClick = [this] { soloClicked(); };
    button->setStyle(QXVButtonLook::TextAndSVGCentered);
    if (auto* style = dynamic_cast<QXVBSTessaly_TextAndSVGCentered*>(button->style.get()))
    {
        style->icon.setData(QXVBinaryData::Mixer_Solo_Headphones_Icon_svg,
                            static_cast<size_t>(QXVBinaryData::Mixer_Solo_Headphones_Icon_svgSize));
        style->font = QXVFonts::inter10();
        style->justification = juce::Justification::centred;
        style->colourOn = QXVPalette::yellow1;
        style->colourOnOver = QXVPalette::yellow2;
        style->stacked = true;
    }
}

// Runs after the toggle has flipped, so a lit button means that solo was just switched on. With
// Osc A soloed and Sub clicked, Sub's handler switches Osc A's button off, which runs this method
// for Osc A at once; its toggle is now off, so it skips the loop and just posts. Sub then posts
// too, giving two messages in all.
void QXVMixerPanel::SourceRow::soloClicked()
{
    // Solo is exclusive: the other lit switches go off as clicks of their own
    // (each writes its property and posts the change).
    if (soloButton->getToggleState() && panel != nullptr)
        for (auto& row : panel->rows)
            if (row.get() != this && row->soloButton->getToggleState())
                row->soloButton->setToggleState(false, juce::sendNotificationSync);
    if (auto* bus =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::ENGINE_SOLO_STATE_CHANGED, {}, {}, {}, {});
}

bool QXVMixerPanel::SourceRow::isSourceOn() const
{
    return asBool(getPropertyValueOr(false));
}

void QXVMixerPanel::SourceRow::onPropertyValueChanged(const juce::Identifier&)
{
    const bool on = isSourceOn();
    // The name button stays enabled, as it is the switch that brings the source back on.
    for (auto* child : getChildren())
        if (child != nameButton.get())
            child->setEnabled(on);
    // The veil is drawn by the strip itself and has to appear or vanish with the change.
    repaint();
}

// Draws the veil of a source that is off in front of the controls, so that it dims them; drawn in
// paint it would lie behind them.
void QXVMixerPanel::SourceRow::paintOverChildren(juce::Graphics& g)
{
    if (isSourceOn() || g.getClipBounds().isEmpty() || veilPath.isEmpty())
        return;
    g.setColour(juce::Colour(veilColour));
    g.fillPath(veilPath);
}

void QXVMixerPanel::SourceRow::resized()
{
    const int w = getWidth(), h = getHeight();
    nameButton->setBounds(1, 1, 21, 68);
    soloButton->setBounds(25, 21, 45, 27);
    directOutButton->setBounds(79, 21, 45, 27);
    // Only the position is set, so the knob keeps the size it already has.
    levelKnob->setTopLeftPosition(127, 0);
    veilPath.clear();
    // Starts at x = 22, where the name button ends, so the name stays undimmed. In a strip of 206
    // by 70 it covers x 22 to 205 and y 1 to 69, rounded on the right side only.
    veilPath.addRoundedRectangle(22.0f, 1.0f, static_cast<float>(w - 23), static_cast<float>(h - 2), 5.0f,
                                 5.0f, false, true, false, true);
}

//==============================================================================
QXVMixerPanel::QXVMixerPanel(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    setName("Mix");
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Mixer_Panel_Backplate_png,
                                               QXVBinaryData::Mixer_Panel_Backplate_pngSize));

    rows.reserve(8);
    for (int k = 0; k < numRows; ++k)
    {
        rows.push_back(std::make_unique<SourceRow>(processorInterface, k, this));
        addAndMakeVisible(*rows.back());
    }
    // A second pass, so that the strips are bound only once all five are in the list.
    for (int k = 0; k < numRows; ++k)
        rows[static_cast<size_t>(k)]->attachToProperty(synthModule, stripSpecs[k].activeProperty);

    scope = std::make_unique<QXVMixerPanelScope>(processorInterface);
    addAndMakeVisible(*scope);
    // Until the page shows (a new component is hidden), the scope waits.
    scope->setCallVBlankCallback(isVisible());

    outputSlider = std::make_unique<QXVKnobContainer>(processorInterface);
    outputSlider->setStyle(QXVKnobLook::VerticalMeterLarge);
    outputSlider->getKnob().setTooltip(QXVHelpTexts::soundSourceControls().engineOutputLevel);
    outputSlider->attachToParameter(outputParameter);
    addAndMakeVisible(*outputSlider);

    outputLabel = std::make_unique<QXVParameterLabel>(processorInterface);
    // The same parameter as the fader's, so the label shows the fader's level.
    outputLabel->attachToParameter(outputParameter);
    outputLabel->useFixedMode = true;
    outputLabel->fixedMode = QXVLabelMode::Value;
    outputLabel->updateText(QXVLabelMode::Value);
    outputLabel->textColour = QXVPalette::grey2; // the colour the label draws its text in
    addAndMakeVisible(*outputLabel);
    // Has to stay last: setting the size runs resized, which dereferences the children created
    // above.
    setSize(286, 406);
}

// Takes the children down in the reverse order of their creation. The emptied rows stay in the
// list as null pointers, and soloClicked would dereference them; each strip therefore drops its
// click handler before its buttons go.
QXVMixerPanel::~QXVMixerPanel()
{
    outputLabel.reset();
    outputSlider.reset();
    scope.reset();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        it->reset();
}

void QXVMixerPanel::visibilityChanged()
{
    // The visibility can change while there is no scope yet or no longer one.
    if (scope == nullptr)
        return;
    const bool shown = isVisible();
    // Once the callbacks stop, the scope cannot sign off by itself, so a last step withdraws it as
    // an active viewer first.
    if (!shown)
        scope->step(false);
    scope->setCallVBlankCallback(shown);
}

void QXVMixerPanel::paint(juce::Graphics& g)
{
    ++paintCount;
    backplate.draw(g, getLocalBounds().toFloat(), this);
}

void QXVMixerPanel::paintOverChildren(juce::Graphics& g)
{
    // A frame of the scope repaints only its own area: the title is not laid out for it.
    const juce::Rectangle<int> title(9, 1, 50, 21);
    if (g.getClipBounds().intersects(title))
    {
        g.setFont(QXVFonts::inter10());
        g.setColour(QXVPalette::violet2);
        g.drawText("Mixer", title, juce::Justification::centredLeft, true);
    }
    // Taken from the scope's bounds, so the line follows its lower edge: 27 + 106 gives y = 133.
    const float b = static_cast<float>(scope->getBottom());
    g.setColour(QXVPalette::grey8);
    g.drawLine(226.0f, b, 272.0f, b, 1.0f);
    // The caption starts at x = 219. A repaint of a strip, which ends at 212, therefore skips the
    // text layout.
    if (g.getClipBounds().getRight() <= 219)
        return;
    // Its own font: a paint that skips the title must draw it the same.
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    // Here 149 is the baseline of the first line, not its top, and 60 is the width in which both
    // lines are centred.
    g.drawMultiLineText("Engine\nOutput", 219, 149, 60, juce::Justification::centred, 0.0f);
}

void QXVMixerPanel::resized()
{
    // The strips start at y = 26, 102, 178, 254 and 330. Each is 70 high with a gap of 6, so the
    // last one ends at 400 within the panel's 406.
    for (int k = 0; k < numRows; ++k)
        rows[static_cast<size_t>(k)]->setBounds(6, 26 + 76 * k, 206, 70);
    scope->setBounds(219, 27, 60, 106);
    outputSlider->setTopLeftPosition(229, 213);
    outputLabel->setBounds(224, 184, 50, 16);
}
