/*
 * Builds and lays out the controls beside the keyboard and keeps them in step with the manipulator
 * node. A new scale type is written to the node's state tree first and then published through
 * _applyScaleToNode, since publishing reads that state. A finished preset load runs the other way:
 * the stored type goes into the scale controls, then the scale is published again. The compact
 * flag is held by both the panel and its ScaleControls, and setCompactMode moves the two together
 * with the fonts, the layout and the visibility of the other controls.
 */
#include "ui/keyboard/QXVGlideAndScalePanel.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <cmath>

namespace
{
constexpr juce::uint32 textColour = QXVPalette::keyboardPanels::text;
constexpr juce::uint32 mutedColour = QXVPalette::keyboardPanels::mutedText;

// The panel's own 15 x 15 lock icons.
const char smallLockOnSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="15" height="15" viewBox="0 0 15 15">)"
    R"(<path d="M4.5 7V5a3 3 0 0 1 6 0v2" fill="none" stroke="#E4E4EB" stroke-width="1.5"/>)"
    R"(<rect x="3" y="7" width="9" height="6.5" rx="1.5" fill="#E4E4EB"/></svg>)";
// Differs from the locked icon in the shackle alone: its right end stops at y 4.2, above the
// body's top edge at y 7, so the lock looks open.
const char smallLockOffSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="15" height="15" viewBox="0 0 15 15">)"
    R"(<path d="M4.5 7V5a3 3 0 0 1 5.9-0.8" fill="none" stroke="#E4E4EB" stroke-width="1.5"/>)"
    R"(<rect x="3" y="7" width="9" height="6.5" rx="1.5" fill="#E4E4EB"/></svg>)";

// On and off get the same colours, so a toggled button looks different only through its icon.
// Hovering switches from the text colour to the muted one in both states.
void setFlatColours(QXVButton& button)
{
    auto& style = *button.style;
    style.colourOff = style.colourOn = juce::Colour(textColour);
    style.colourOffOver = style.colourOnOver = juce::Colour(mutedColour);
    button.repaint();
}

// Gives null when there is no processor, no graph manager, or no node of this type under the
// module number. A non-null result therefore also proves that processor and graph manager exist,
// which _readScaleTypeFromNode relies on.
QXVMidiManipulatorNode* manipulatorOf(QXVProcessorInterface* processor)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVMidiManipulatorNode*>(
                                  graph->getNode(QXVGlideAndScalePanel::manipulatorModule))
                            : nullptr;
}
} // namespace

//==============================================================================
QXVGlideAndScalePanel::ScaleControls::ScaleControls(QXVProcessorInterface* processorInterface,
                                                    QXVGlideAndScalePanel& ownerPanel)
    : QXVScaleControlsComponentBase(processorInterface), owner(ownerPanel)
{
    // The first icon is the open lock for the off state, the second the closed lock. sizeof counts
    // the string's terminating zero, so one is taken off to pass the SVG text alone.
    scaleLockButton->style->icon.setData(smallLockOffSvg, sizeof(smallLockOffSvg) - 1);
    scaleLockButton->style->secondIcon.setData(smallLockOnSvg, sizeof(smallLockOnSvg) - 1);
    setFlatColours(*scaleLockButton);
    scaleTypeButton->style->font = QXVFonts::inter10();
    // The large font matches the initial compact = true; setCompactMode swaps it for inter10 in
    // the one-line layout.
    rootNoteDropdown->getStyle().font = QXVFonts::inter40();
    rootNoteDropdown->_updateLookAndFeel();
    _updateScaleDisplay();
    resized();
}

// Has to run again whenever a text changes, not only on a new size, because the one-line layout is
// measured from the root and type texts. The methods below call it directly for that reason.
void QXVGlideAndScalePanel::ScaleControls::resized()
{
    const int w = getWidth();
    if (compact)
    {
        // Leaves 25 pixels on each side: at a width of 130, d = 65 - 40 = 25 and the controls are
        // 80 wide.
        const int d = w / 2 - (w - 50) / 2;
        rootNoteDropdown->setBounds(d, 54, w - 50, 32);
        scaleTypeButton->setBounds(d, 92, w - 50, 24);
        scaleLockButton->setBounds(28, 41, 12, 12);
        return;
    }
    // One line, centred: a one-character root is measured as two.
    const auto& font = QXVFonts::inter10();
    // The added space gives "C" room close to that of "C#", so the line shifts less when the root
    // changes.
    auto rootText = rootNoteDropdown->getDropdownBase().getText();
    if (rootText.length() == 1)
        rootText << " ";
    const auto width = [&](const juce::String& text)
    { return static_cast<int>(std::ceil(font.getStringWidthFloat(text))); };
    const int r = width(rootText);
    const int s = width(" ");
    const int t = width(scaleTypeButton->getButtonText());
    const int x = (w - (r + s + t)) / 2;
    // The gap of one space is split between the two controls, so they touch and leave no dead
    // strip. With w = 130, r = 14, s = 3 and t = 40, x is 36 and h is 1: the dropdown covers 36 to
    // 51 and the button 51 to 93, together r + s + t = 57 pixels.
    const int h = s / 2;
    rootNoteDropdown->setBounds(x, 0, r + h, 26);
    scaleTypeButton->setBounds(x + r + h, 0, s - h + t, 26);
    scaleLockButton->setBounds(0, 0, 27, 27);
}

// The property has to be set before _applyScaleToNode, or the node would publish the previous
// type. The null undo manager keeps the change out of any undo history. Without a valid tree
// nothing is stored, but the line is still laid out again.
void QXVGlideAndScalePanel::ScaleControls::applyScaleType(int type)
{
    if (auto* processor = getTreeProcessor())
        if (auto* graph = processor->getAudioGraphManager())
            if (auto tree = graph->getNodeStateTree(manipulatorModule); tree.isValid())
                tree.setProperty("ScaleType", type, nullptr);
    owner._applyScaleToNode();
    resized();
}

// Stores nothing itself: the root dropdown is attached to "ScaleRoot" in the panel's constructor.
// What remains is to publish and to centre the line for the new root text.
void QXVGlideAndScalePanel::ScaleControls::applyRootNote()
{
    owner._applyScaleToNode();
    resized();
}

// Root and type are locked or unlocked as a pair, so one button can stand for both. Without a
// session the call does nothing.
void QXVGlideAndScalePanel::ScaleControls::setScaleLocked(bool locked)
{
    auto* processor = getTreeProcessor();
    if (auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr)
    {
        setNodePropertyLocked(*session, manipulatorModule, "ScaleRoot", locked);
        setNodePropertyLocked(*session, manipulatorModule, "ScaleType", locked);
    }
}

// Shortens names for the one-line layout only; the stacked one shows them in full. "Melodic" is
// cut wherever it occurs, a mode word only in names with a space: "Dorian" stays whole, while
// "Phrygian Dominant" becomes "Phryg. Dominant". At most one entry of the table is applied.
juce::String QXVGlideAndScalePanel::ScaleControls::getDisplayName(const juce::String& name) const
{
    auto text = QXVScaleControlsComponentBase::getDisplayName(name);
    if (compact)
        return text;
    text = text.replace("Melodic", "Mel.");
    if (text.containsChar(' '))
    {
        static const std::pair<const char*, const char*> shortForms[] = {{"Phrygian", "Phryg."},
                                                                         {"Mixolydian", "Mixo."},
                                                                         {"Lydian", "Lyd."},
                                                                         {"Dorian", "Dor."},
                                                                         {"Locrian", "Loc."}};
        for (const auto& [word, shortForm] : shortForms)
            if (text.contains(word))
                return text.replace(word, shortForm);
    }
    return text;
}

void QXVGlideAndScalePanel::ScaleControls::onPropertyValueChanged(const juce::Identifier& property)
{
    // The base class goes first, so that the layout measures the texts it leaves behind.
    QXVScaleControlsComponentBase::onPropertyValueChanged(property);
    resized();
}

//==============================================================================
QXVGlideAndScalePanel::QXVGlideAndScalePanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(false); // nothing of the panel's own drawing follows the pointer

    scaleControls = std::make_unique<ScaleControls>(processorInterface, *this);
    scaleControls->getRootNoteDropdown().getDropdownBase().attachToProperty(manipulatorModule, "ScaleRoot");
    scaleControls->_updateScaleLockButton();
    scaleControls->attachToProperty(manipulatorModule, "ScaleType");
    scaleControls->_updateScaleLockButton();
    addAndMakeVisible(*scaleControls);

    globalPitchKnob = std::make_unique<QXVKnobContainer>(processorInterface);
    globalPitchKnob->getKnob().useIntervalOverride = true; // whole semitones
    globalPitchKnob->getKnob().intervalOverride = 1.0f;
    globalPitchKnob->attachToParameter(globalPitchParameter);
    globalPitchKnob->setStyle(QXVKnobLook::DarkSteelMini);
    addChildComponent(*globalPitchKnob);

    glideSlider = std::make_unique<QXVKnobContainer>(processorInterface);
    glideSlider->attachToParameter(glideTimeParameter);
    glideSlider->setStyle(QXVKnobLook::HorizontalGlide);
    addChildComponent(*glideSlider);

    voicesReadout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    auto& slider = voicesReadout->getSlider();
    slider.setRange(1.0, 32.0, 1.0);
    // A skew below 1 gives the small counts more of the travel: the middle of the slider is 1 + 31
    // * 0.5^(1 / 0.6667), about 12 voices instead of 16.5.
    slider.setSkewFactor(0.6667);
    // Repeats the slider's limits, step and skew, so a change to one set of numbers belongs in the
    // other too.
    juce::NormalisableRange<double> range(1.0, 32.0, 1.0, 0.6667);
    QXVTextToValue_VoiceCount converter(range);
    // Both lambdas hold their own copy of the converter, because the local one ends with the
    // constructor.
    voicesReadout->setTextConverters([converter](float v, bool unit) { return converter(v, unit); },
                                     [converter](const juce::String& text)
                                     {
                                         // A text without a number is the fewest voices.
                                         const float value = converter(text);
                                         return std::isfinite(value) ? value : 1.0f;
                                     });
    voicesReadout->attachToProperty(synthModule, "MaxNumVoices");
    voicesReadout->resetValue = 8.0f;
    voicesReadout->resetEnabled = true;
    // The count before its caption: "8 Voice".
    voicesReadout->getLookAndFeelOfSlider().valueFirst = true;
    voicesReadout->getLookAndFeelOfSlider().separator = " ";
    // A value set before this point does not pass through the callback, so the constructor calls
    // updateVoicesCaption itself further down.
    slider.onValueChange = [this] { updateVoicesCaption(); };
    addChildComponent(*voicesReadout);

    legatoButton = std::make_unique<QXVButton>(processorInterface);
    legatoButton->setStyle(QXVButtonLook::TextOne);
    legatoButton->setButtonText("Legato");
    legatoButton->style->font = QXVFonts::inter10();
    legatoButton->setClickingTogglesState(true);
    legatoButton->attachToProperty(synthModule, "LegatoModeActive");
    addChildComponent(*legatoButton);

    _applyScaleToNode();

    const auto& help = QXVHelpTexts::scaleAndVoice();
    scaleControls->getRootNoteDropdown().getDropdownBase().setTooltip(help.scaleRoot);
    scaleControls->getScaleTypeButton().setTooltip(help.scale);
    scaleControls->getScaleLockButton().setTooltip(help.scaleLock);
    globalPitchKnob->getKnob().setTooltip(help.globalPitch);
    glideSlider->getKnob().setTooltip(help.glide);
    voicesReadout->getLabel().setTooltip(help.voices);
    legatoButton->setTooltip(help.legatoMode);

    // Visible exactly while not compact; the panel starts compact.
    for (juce::Component* c : {static_cast<juce::Component*>(globalPitchKnob.get()),
                               static_cast<juce::Component*>(glideSlider.get()),
                               static_cast<juce::Component*>(voicesReadout.get()),
                               static_cast<juce::Component*>(legatoButton.get())})
        c->setVisible(!compactMode);
    scaleControls->_updateScaleLockButton();
    updateVoicesCaption();
    _readScaleTypeFromNode();
    // Comes last because handleMessage uses scaleControls and voicesReadout without a null check;
    // the destructor unregisters before it releases them.
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVGlideAndScalePanel::~QXVGlideAndScalePanel()
{
    unlistenAll();
    legatoButton.reset();
    voicesReadout.reset();
    glideSlider.reset();
    globalPitchKnob.reset();
    scaleControls.reset();
}

void QXVGlideAndScalePanel::setCompactMode(bool compact)
{
    if (compact == compactMode)
        return;
    compactMode = compact;
    if (scaleControls->compact != compact)
    {
        // Set before the refresh below, since getDisplayName and resized both choose their form by
        // this flag.
        scaleControls->compact = compact;
        auto& dropdown = scaleControls->getRootNoteDropdown();
        dropdown.getStyle().font = compact ? QXVFonts::inter40() : QXVFonts::inter10();
        dropdown._updateLookAndFeel();
        setFlatColours(scaleControls->getScaleLockButton());
        scaleControls->_updateScaleDisplay();
        // Called directly because the panel's own resized sets the same bounds again when its size
        // has not changed, and JUCE calls resized on a child only for a new size.
        scaleControls->resized();
    }
    globalPitchKnob->setVisible(!compact);
    glideSlider->setVisible(!compact);
    voicesReadout->setVisible(!compact);
    legatoButton->setVisible(!compact);
    resized();
    repaint();
}

void QXVGlideAndScalePanel::_applyScaleToNode()
{
    // The node reads root and type from its own state and publishes them as
    // one word; its audio side takes the word only when it changed. No lock.
    if (auto* node = manipulatorOf(getProcessorInterface()))
        node->publishScale();
    repaint();
}

void QXVGlideAndScalePanel::_readScaleTypeFromNode()
{
    auto* processor = getProcessorInterface();
    if (manipulatorOf(processor) == nullptr)
        return;
    const auto tree = processor->getAudioGraphManager()->getNodeStateTree(manipulatorModule);
    // A missing property, or an invalid tree, reads as type 0.
    const int stored = static_cast<int>(tree.getProperty("ScaleType", 0));
    scaleControls->scaleTypeFromStored(stored);
}

void QXVGlideAndScalePanel::paint(juce::Graphics& g)
{
    if (compactMode)
        return;
    // The image is fetched at the first paint outside compact mode and kept from then on.
    if (!backplate.getSource().isValid())
        backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Keyboard_Right_Panel_Backplate_png,
                                                   QXVBinaryData::Keyboard_Right_Panel_Backplate_pngSize));
    backplate.draw(g, getLocalBounds().toFloat(), this);
}

void QXVGlideAndScalePanel::resized()
{
    // The scale controls fill the whole panel. The other four were added later, so they lie in
    // front and receive the mouse where they overlap.
    scaleControls->setBounds(getLocalBounds());
    globalPitchKnob->setTopLeftPosition(20, 24);
    glideSlider->setTopLeftPosition(5, 94);
    voicesReadout->setBounds(2, 120, 58, 21);
    legatoButton->setBounds(63, 120, 64, 21);
}

void QXVGlideAndScalePanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::PRESET_LOAD_FINISHED)
        return;
    // The controls take over the loaded type before the scale is published and the panel
    // repainted.
    _readScaleTypeFromNode();
    _applyScaleToNode();
    updateVoicesCaption();
}

void QXVGlideAndScalePanel::updateVoicesCaption()
{
    auto& look = voicesReadout->getLookAndFeelOfSlider();
    // A single voice shows the bare number; from 2 upwards the caption follows it.
    look.caption = juce::roundToInt(voicesReadout->getSlider().getValue()) >= 2 ? "Voice" : "";
    look.captionColour = juce::Colour(textColour);
    voicesReadout->repaint();
}
