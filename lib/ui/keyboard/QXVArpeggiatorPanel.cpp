/*
 * Builds the arpeggiator's controls, binds each to a parameter or a stored property of the
 * manipulator module, and lays them out at fixed places. The bindings carry the values; the panel
 * itself only decides what is visible and enabled. The stored rhythm picks which of three modifier
 * readouts shows, and the number of steps decides whether shift and alternate can be used. Rhythm
 * menu ids tie this together: they run from 1 in the order of the entries, a stored position is
 * the id less one, and the ids noted while the menu is built mark the exponential group.
 */
#include "ui/keyboard/QXVArpeggiatorPanel.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVHelpTexts.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <QXVBinaryData.h>

#include <initializer_list>

namespace
{
constexpr juce::uint32 accentColour = QXVPalette::arpeggiator::accent;
constexpr juce::uint32 accentHoverColour = QXVPalette::arpeggiator::accentHover;
constexpr juce::uint32 offsetCaptionColour = QXVPalette::arpeggiator::offsetCaption;
constexpr juce::uint32 modifierCaptionColour = QXVPalette::arpeggiator::modifierCaption;

// One submenu's entries; an empty text is a separator.
using Entries = std::initializer_list<juce::String>;

// Adds the entries with ids running on from `nextId`.
juce::PopupMenu makeSubMenu(Entries entries, int& nextId)
{
    // Separators take no id, so the numbering has no gaps and carries on across submenus through
    // the reference. Starting at 1, "Up", "Down", a separator and "Up Down" get 1, 2, none and 3,
    // and the next submenu goes on from the count reached.
    juce::PopupMenu menu;
    for (const auto& text : entries)
    {
        if (text.isEmpty())
            menu.addSeparator();
        else
            menu.addItem(nextId++, text);
    }
    return menu;
}

void styleDropdown(QXVDropdown& dropdown)
{
    // The style is chosen first because the font is then set on that style; the final call passes
    // the finished style on to the look and feel.
    dropdown.setStyle(QXVDropdownLook::FlatTextCentered);
    dropdown.getStyle().font = QXVFonts::inter10();
    dropdown._updateLookAndFeel();
}

void styleTextButton(QXVButton& button, const juce::String& text)
{
    button.setStyle(QXVButtonLook::TextOne);
    button.style->font = QXVFonts::inter10();
    button.setButtonText(text);
    // These buttons mirror on/off properties, so a click has to flip and keep the toggle state.
    button.setClickingTogglesState(true);
}

// A readout over a range with the generic signed or percent texts both ways.
template <typename Converter>
void setUpReadout(QXVValueReadoutSlider& readout, double start, double end, double step,
                  const juce::String& caption, juce::uint32 captionColour)
{
    // Slider and converter get the same range, so the text shown and a text typed in refer to the
    // same values. A step of 0 makes the range continuous.
    readout.getSlider().setRange(start, end, step);
    const Converter converter(juce::NormalisableRange<double>(start, end, step));
    // Each lambda holds its own copy of the converter, since the local one is gone when this
    // function returns.
    readout.setTextConverters([converter](float value, bool withUnit) { return converter(value, withUnit); },
                              [converter](const juce::String& text) { return converter(text); });
    readout.setFont(QXVFonts::inter10());
    auto& look = readout.getLookAndFeelOfSlider();
    look.caption = caption;
    look.captionColour = juce::Colour(captionColour);
}
} // namespace

// Follows the stored rhythm, whoever writes it.
class QXVArpeggiatorPanel::RhythmFollower : public QXVValueTreeControlBase
{
public:
    RhythmFollower(QXVProcessorInterface* processorInterface, QXVArpeggiatorPanel& ownerPanel)
        : QXVValueTreeControlBase(processorInterface), owner(ownerPanel)
    {
    }
    // Detaches while this class's override is still in place, before the base class is torn down.
    ~RhythmFollower() override { detachFromProperty(); }

protected:
    void onPropertyValueChanged(const juce::Identifier&) override
    {
        // The stored position as the menu id the dropdown selects for it
        // (the dropdown may hear the change after this binding does).
        const auto stored = getPropertyValue();
        // A property that has never been written counts as position 0, the first entry, "Classic".
        const int position = stored.isVoid() ? 0 : static_cast<int>(stored);
        // With ids 1 to 29 in the menu, endExponentialId is 30 and positions 0 to 28 are valid.
        // Position 25 becomes id 26, the first exponential rhythm; 29 or -1 becomes 0, for which
        // the start readout shows.
        const int lastId = owner.endExponentialId - 1;
        owner.showRhythmModifier(position >= 0 && position < lastId ? position + 1 : 0);
    }

private:
    // A plain reference, so the follower must not outlive the panel; the destructor drops it
    // first.
    QXVArpeggiatorPanel& owner;
};

// The order matters towards the end: each menu is filled before its binding, tooltips are set once
// all the controls exist, and the rhythm follower is attached last because it calls back into the
// panel straight away.
QXVArpeggiatorPanel::QXVArpeggiatorPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Arp_Panel_Backplate_png,
                                               QXVBinaryData::Arp_Panel_Backplate_pngSize));
    // Generic, because dropdowns, buttons and readouts are different types that share the same
    // attach call.
    const auto bindProperty = [](auto& control, const char* property)
    { control.attachToProperty(manipulatorModule, property); };
    const auto makeKnob = [processorInterface](int parameter, QXVKnobLook::Look style)
    {
        auto knob = std::make_unique<QXVKnobContainer>(processorInterface);
        knob->attachToParameter(parameter);
        knob->setStyle(style);
        return knob;
    };

    notePatternDropdown = std::make_unique<QXVDropdown>(processorInterface);
    styleDropdown(*notePatternDropdown);
    notePatternDropdown->getStyle().arrowOnColour = juce::Colour(accentColour);
    notePatternDropdown->getStyle().arrowOnHoverColour = juce::Colour(accentHoverColour);
    // styleDropdown() has already updated the look once, before the arrow colours were set, so it
    // is updated again. The rhythm dropdown keeps its style's own arrow colours.
    notePatternDropdown->_updateLookAndFeel();
    // Filled before the binding, so that the entries exist by the time a stored pattern is to be
    // selected.
    buildNotePatternMenu();
    bindProperty(notePatternDropdown->getDropdownBase(), "ArpStepPattern");

    oneShotButton = std::make_unique<QXVButton>(processorInterface);
    styleTextButton(*oneShotButton, "One-Shot " + QXVGlyphs::longArrowRight());
    bindProperty(*oneShotButton, "ArpOneshotActive");

    stepsKnob = makeKnob(stepsParameter, QXVKnobLook::LightSteelMini);
    shiftKnob = makeKnob(shiftParameter, QXVKnobLook::LightSteelMini);

    alternateButton = std::make_unique<QXVButton>(processorInterface);
    styleTextButton(*alternateButton, "Alternate");
    bindProperty(*alternateButton, "ArpAlternateShift");

    offsetReadout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    // Whole steps from -8 to 8, with the sign in the text; the start readout below uses the same
    // range.
    setUpReadout<QXVTextToValue_GenericSigned>(*offsetReadout, -8.0, 8.0, 1.0, "Offset", offsetCaptionColour);
    bindProperty(*offsetReadout, "ArpStepOffset");

    rhythmDropdown = std::make_unique<QXVDropdown>(processorInterface);
    styleDropdown(*rhythmDropdown);
    // Besides filling the menu this sets firstExponentialId and endExponentialId, which
    // showRhythmModifier() and the follower rely on. It has to run before the follower is
    // attached.
    buildRhythmMenu();
    bindProperty(rhythmDropdown->getDropdownBase(), "ArpPatternMode");
    // The combo box writes the property before this runs.
    rhythmDropdown->getDropdownBase().onChange = [this] { rhythmChanged(); };

    swingReadout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    setUpReadout<QXVTextToValue_Percent>(*swingReadout, 0.0, 2.0, 0.0, "Swing", modifierCaptionColour);
    bindProperty(*swingReadout, "ArpSwingAmount");
    startReadout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    setUpReadout<QXVTextToValue_GenericSigned>(*startReadout, -8.0, 8.0, 1.0, "Start", modifierCaptionColour);
    bindProperty(*startReadout, "ArpRhythmicStart");
    curveReadout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    setUpReadout<QXVTextToValue_Percent>(*curveReadout, 0.0, 2.0, 0.0, "Curve", modifierCaptionColour);
    bindProperty(*curveReadout, "ArpExponentialAmount");

    stepLengthKnob = makeKnob(stepLengthParameter, QXVKnobLook::DarkSteelMini);

    // Which of the rate's two ranges is in use: synced when set, milliseconds otherwise.
    syncButton = std::make_unique<QXVButton>(processorInterface);
    styleTextButton(*syncButton, "Sync");
    bindProperty(*syncButton, "ARP_RateTessalyMapping");

    rateKnob = makeKnob(rateParameter, QXVKnobLook::DarkSteelMini);
    skipKnob = makeKnob(skipParameter, QXVKnobLook::DarkSteelMini);

    const auto& help = QXVHelpTexts::arpeggiator();
    // Paired by index with getTooltipCarriers(), not with the order in which the controls are
    // created or added. A new tooltip needs an entry at the same place in both lists and a larger
    // numTooltips.
    const juce::String* texts[numTooltips] = {&help.rhythmicPattern,
                                              &help.oneShotMode,
                                              &help.steps,
                                              &help.shift,
                                              &help.alternateSteps,
                                              &help.stepOffset,
                                              &help.notePattern,
                                              &help.stepLength,
                                              &help.rate,
                                              &help.rateSync,
                                              &help.skip,
                                              &help.swing,
                                              &help.rhythmStart,
                                              &help.exponentialCurve};
    const auto carriers = getTooltipCarriers();
    for (size_t i = 0; i < carriers.size(); ++i)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(carriers[i]))
            client->setTooltip(*texts[i]);

    // Being a child is also what makes a control follow setArpeggiatorActive(), which walks all
    // children. The three modifiers are all made visible here, and the follower then hides those
    // that do not apply.
    for (juce::Component* c :
         {static_cast<juce::Component*>(notePatternDropdown.get()),
          static_cast<juce::Component*>(oneShotButton.get()), static_cast<juce::Component*>(stepsKnob.get()),
          static_cast<juce::Component*>(shiftKnob.get()),
          static_cast<juce::Component*>(alternateButton.get()),
          static_cast<juce::Component*>(offsetReadout.get()),
          static_cast<juce::Component*>(rhythmDropdown.get()),
          static_cast<juce::Component*>(swingReadout.get()),
          static_cast<juce::Component*>(startReadout.get()),
          static_cast<juce::Component*>(curveReadout.get()),
          static_cast<juce::Component*>(stepLengthKnob.get()),
          static_cast<juce::Component*>(syncButton.get()), static_cast<juce::Component*>(rateKnob.get()),
          static_cast<juce::Component*>(skipKnob.get())})
        addAndMakeVisible(c);

    // Shift and alternate follow the number of steps at once, from a drag, the host or a preset.
    stepsKnob->onValueChange = [this] { setArpeggiatorActive(arpActive); };
    // The three modifiers share one place: only the stored rhythm's shows
    // (the controls stay enabled until the owner's first call).
    rhythmFollower = std::make_unique<RhythmFollower>(processorInterface, *this);
    // Attaching reports the current value, which ends in showRhythmModifier() and uses all three
    // readouts, so these must exist by now.
    rhythmFollower->attachToProperty(manipulatorModule, "ArpPatternMode"); // shows it at once
    // The places do not depend on the panel's size, so the children can be laid out before the
    // panel is given one.
    resized();
}

QXVArpeggiatorPanel::~QXVArpeggiatorPanel()
{
    // The follower goes first, as it calls into the panel's readouts. The two callbacks capture
    // this panel and are cleared as well, so a change during teardown cannot reach members that
    // are already gone.
    rhythmFollower.reset();
    stepsKnob->onValueChange = nullptr;
    rhythmDropdown->getDropdownBase().onChange = nullptr;
}

// The order is a contract with the constructor's list of texts. The pointers are borrowed from the
// panel's controls, so it may only be called once all of these exist.
std::array<juce::Component*, QXVArpeggiatorPanel::numTooltips> QXVArpeggiatorPanel::getTooltipCarriers()
{
    // The component under the pointer of each control: the combo box, the
    // button, the knob, the readout's inner slider.
    return {&rhythmDropdown->getDropdownBase(),
            oneShotButton.get(),
            &stepsKnob->getKnob(),
            &shiftKnob->getKnob(),
            alternateButton.get(),
            &offsetReadout->getSlider(),
            &notePatternDropdown->getDropdownBase(),
            &stepLengthKnob->getKnob(),
            &rateKnob->getKnob(),
            syncButton.get(),
            &skipKnob->getKnob(),
            &swingReadout->getSlider(),
            &startReadout->getSlider(),
            &curveReadout->getSlider()};
}

void QXVArpeggiatorPanel::buildNotePatternMenu()
{
    const auto& up = QXVGlyphs::arrowUp();
    const auto& down = QXVGlyphs::arrowDown();
    auto* root = notePatternDropdown->getDropdownBase().getRootMenu();
    // The running id gives "Simple" 1 to 6, "Melodic" 7 to 14 and "Random" 15 to 19. An entry put
    // in the middle shifts the ids of all that follow it.
    int id = 1;
    root->addSubMenu("Simple",
                     makeSubMenu({"Up", "Down", {}, "Up Down", "Down Up", {}, "Converge", "Diverge"}, id));
    root->addSubMenu("Melodic", makeSubMenu({"Rooted",
                                             "Pinky",
                                             {},
                                             "Cascade",
                                             "Rain",
                                             {},
                                             "Weave " + up,
                                             "Weave " + down,
                                             {},
                                             "Skip " + up,
                                             "Skip " + down},
                                            id));
    root->addSubMenu("Random", makeSubMenu({"Shuffle", {}, "Random", "Rnd Low", "Rnd Mid", "Rnd High"}, id));
}

void QXVArpeggiatorPanel::buildRhythmMenu()
{
    const auto& up = QXVGlyphs::arrowUp();
    const auto& down = QXVGlyphs::arrowDown();
    auto* root = rhythmDropdown->getDropdownBase().getRootMenu();
    // The ids come out as "Classic" 1, "Standard" 2 to 7, "Syncopated" 8 to 14, "Triplet" 15 to
    // 20, "Sequenced" 21 to 25 and "Exponential" 26 to 29. As the stored position is the id less
    // one, moving or inserting an entry changes which rhythm an already stored value selects.
    int id = 1;
    root->addItem(id++, "Classic");
    root->addSeparator();
    root->addSubMenu("Standard",
                     makeSubMenu({"Backbeat", "Pulse", "Hop To It", "Sneaker", "Catch Up", "Rolled"}, id));
    root->addSubMenu(
        "Syncopated",
        makeSubMenu({"Tresillo", "Clave 1", "Clave 2", "Rumba", "Knock", "Runner", "Habanera"}, id));
    root->addSubMenu("Triplet", makeSubMenu({"Bounce", "Switch", "Swung", "Juke", "Stomp", "Heads Up"}, id));
    root->addSubMenu("Sequenced", makeSubMenu({"Solid", "Sturdy", "In Place", "Stagger", "Rapid Fire"}, id));
    root->addSeparator();
    // Taken from the counter instead of being written as a number, so entries added to the earlier
    // groups move the boundary along with them.
    firstExponentialId = id;
    root->addSubMenu("Exponential",
                     makeSubMenu({"Exp " + up, "Exp " + down, "Exp " + up + down, "Exp " + down + up}, id));
    // One past the last id: the exponential group is firstExponentialId up to but not including
    // this, here 26 to 29.
    endExponentialId = id;
}

// Brings all enablement and the choice of modifier up to date. It is safe to call repeatedly with
// the same value, and the steps knob and the rhythm dropdown do so with the remembered arpActive
// to refresh the panel.
void QXVArpeggiatorPanel::setArpeggiatorActive(bool active)
{
    // Remembered so that later changes of steps or rhythm can refresh the panel without switching
    // it on or off.
    arpActive = active;
    // All children get the same state first; shift and alternate are narrowed down afterwards. In
    // the other order this loop would enable them again.
    for (auto* child : getChildren())
        child->setEnabled(active);

    // Uses the dropdown's selection here, whereas the follower works from the stored value; both
    // end in the same choice by menu id.
    showRhythmModifier(rhythmDropdown->getDropdownBase().getSelectedId());

    // Only needed while active, since otherwise everything has just been disabled and has to stay
    // so.
    if (active)
    {
        const auto* steps = stepsKnob->getBoundParameter();
        // The bound parameter's plain value is preferred, and the knob's own value serves only
        // when no parameter is bound.
        const float value =
            steps != nullptr ? steps->getPlainValue() : static_cast<float>(stepsKnob->getKnob().getValue());
        // Shift and alternate need more than one step to act between: at 1 both are disabled, at 2
        // both are enabled.
        const bool repeats = value > 1.0f;
        shiftKnob->setEnabled(repeats);
        alternateButton->setEnabled(repeats);
    }
    repaint();
}

void QXVArpeggiatorPanel::showRhythmModifier(int id)
{
    // The modifier of the rhythm with that menu id; with none (0), the start.
    swingReadout->setVisible(id == 1);
    startReadout->setVisible(id != 1 && id < firstExponentialId);
    curveReadout->setVisible(id >= firstExponentialId && id < endExponentialId);
}

void QXVArpeggiatorPanel::rhythmChanged()
{
    // Atomic: the node's next step starts the new rhythm from its first entry.
    if (auto* node = findManipulator())
        node->getArpeggiator().requestRhythmRestart();
    // Refreshes the modifier and the enabled states even when no node was found; the arpeggiator
    // stays on or off as it was.
    setArpeggiatorActive(arpActive);
}

QXVMidiManipulatorNode* QXVArpeggiatorPanel::findManipulator() const
{
    // Looked up anew on each call, so no pointer to a node is kept that a change of the graph
    // could leave dangling. The result is null without a processor or graph, or when the module's
    // node is absent or of another type, and callers must check for that.
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVMidiManipulatorNode*>(graph->getNode(manipulatorModule))
                            : nullptr;
}

void QXVArpeggiatorPanel::paint(juce::Graphics& g)
{
    backplate.draw(g, getLocalBounds().toFloat(), this);
}

// Fixed pixel positions that ignore the panel's width and height. The columns adjoin: the one
// starting at 259 is 102 wide and ends at 361, where the rhythm column begins.
void QXVArpeggiatorPanel::resized()
{
    notePatternDropdown->setBounds(0, 8, 104, 25);
    oneShotButton->setBounds(0, 49, 104, 25);
    // Knobs are only positioned; their size is not set here, unlike that of the buttons, dropdowns
    // and readouts.
    stepsKnob->setTopLeftPosition(107, 7);
    shiftKnob->setTopLeftPosition(184, 7);
    alternateButton->setBounds(259, 8, 102, 25);
    offsetReadout->setBounds(259, 49, 102, 25);
    rhythmDropdown->setBounds(361, 8, 102, 25);
    // All three modifiers get the same rectangle, which works because showRhythmModifier() never
    // shows more than one of them.
    for (auto* readout : {swingReadout.get(), startReadout.get(), curveReadout.get()})
        readout->setBounds(361, 49, 102, 25);
    stepLengthKnob->setTopLeftPosition(467, 12);
    rateKnob->setTopLeftPosition(546, 12);
    syncButton->setBounds(559, 1, 63, 13);
    skipKnob->setTopLeftPosition(625, 12);
}
