/*
 * Builds the control strip around the smart sub display: a top row of tuning controls, the display
 * in the middle and a bottom row of phase, sub lock and partials controls. Values travel through
 * bindings to parameters or to properties of the synth module, while small callbacks pass
 * interface effects on to the display. The tuning mode decides which of four readouts sharing one
 * slot is visible, and both the dropdown and a property follower lead to the same update.
 * Construction order matters, because bindings may call back while controls are still being made,
 * and the destructor cuts those callbacks before anything they use is gone.
 */
#include "ui/sources/QXVSmartOscDisplayControls.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVOptionLists.h"
#include "parameters/QXVTextToValue.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

namespace
{
constexpr int numPartialsRow = 255, octaveRow = 256, semitoneRow = 257, fixedNoteRow = 258, ratioRow = 259,
              scaleOffsetRow = 260, startPhaseRow = 261;

// Returns a readout that is neither bound nor added to a parent; the caller does both. An empty
// caption leaves the slider's look untouched, as the sub lock range needs.
std::unique_ptr<QXVValueReadoutSlider> makeReadout(QXVProcessorInterface* processorInterface,
                                                   const juce::String& caption)
{
    auto readout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    readout->setFont(QXVFonts::inter10());
    if (caption.isNotEmpty())
    {
        auto& look = readout->getLookAndFeelOfSlider();
        look.caption = caption;
        look.captionColour = juce::Colour(QXVSmartOscDisplayControls::captionColour);
    }
    return readout;
}

// Each lambda keeps its own copy of the converter, so callers may pass a temporary. The converter
// must be callable both with a value and a unit flag and with a text.
template <typename Converter> void setConverters(QXVValueReadoutSlider& readout, const Converter& converter)
{
    readout.setTextConverters([converter](float value, bool unit) { return converter(value, unit); },
                              [converter](const juce::String& text) { return converter(text); });
}
} // namespace

// Follows the stored tuning mode, whoever writes it (a preset load selects
// the dropdown's item without telling it).
class QXVSmartOscDisplayControls::TuningFollower : public QXVValueTreeControlBase
{
public:
    TuningFollower(QXVProcessorInterface* processorInterface, QXVSmartOscDisplayControls& ownerControls)
        : QXVValueTreeControlBase(processorInterface), owner(ownerControls)
    {
    }
    // Detaches while this class is still whole; once the base destructor runs, a change would no
    // longer reach the override below.
    ~TuningFollower() override { detachFromProperty(); }

protected:
    void onPropertyValueChanged(const juce::Identifier&) override
    {
        // The dropdown's own binding may hear of the change after this one:
        // it is brought to the stored mode first, so the readouts follow it.
        const auto stored = getPropertyValue();
        auto& box = owner.tuningModeDropdown->getDropdownBase();
        // A missing or non-numeric property leaves the selection alone, but the readouts are still
        // updated from it. A stored double is truncated, so 2.7 counts as mode 2.
        if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
        {
            const int mode = static_cast<int>(stored);
            // Out-of-range modes are ignored: with four items, -1 and 4 change nothing. The
            // selection is made silently because the update is called directly afterwards.
            if (mode >= 0 && mode < box.getNumItems() && box.getSelectedItemIndex() != mode)
                box.setSelectedItemIndex(mode, juce::dontSendNotification);
        }
        owner.updateTuningControls();
    }

private:
    // Not owned. The strip must outlive the follower, so its destructor resets the follower first.
    QXVSmartOscDisplayControls& owner;
};

QXVSmartOscDisplayControls::QXVSmartOscDisplayControls(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setName("Smart Oscillator Strip");
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);

    display = std::make_unique<QXVSmartOscDisplay>(processorInterface);
    addAndMakeVisible(*display);

    octaveReadout = makeReadout(processorInterface, "Oct");
    octaveReadout->attachToParameter(octaveRow);
    addAndMakeVisible(*octaveReadout);
    semitoneReadout = makeReadout(processorInterface, "Semi");
    semitoneReadout->attachToParameter(semitoneRow);
    addAndMakeVisible(*semitoneReadout);

    // The start phase in whole degrees; dragging it shows the phase view.
    phaseReadout = makeReadout(processorInterface, "Phase");
    phaseReadout->attachToParameter(startPhaseRow);
    {
        // The range is read after attaching, so the degrees converter works on the limits the
        // slider then has. The jmax keeps the end from falling below the start.
        auto& slider = phaseReadout->getSlider();
        const double start = slider.getMinimum();
        const double end = juce::jmax(slider.getMaximum(), start);
        setConverters(*phaseReadout, QXVTextToValue_Degrees(juce::NormalisableRange<double>(start, end)));
        slider.onDragStart = [this] { display->setPhaseView(true); };
        slider.onDragEnd = [this] { display->setPhaseView(false); };
    }
    addAndMakeVisible(*phaseReadout);

    // Makes a bound on/off button, adds it to the strip and hands over ownership. The text is set
    // once more after attaching, so it is right whether or not the binding called back.
    const auto makeToggle =
        [this, processorInterface](const juce::String& label, const juce::Identifier& property)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::TextOneLabelled);
        if (auto* style = button->style.get())
        {
            style->setLabel(label, juce::Colour(captionColour));
            style->colourOn = juce::Colour(buttonOnColour);
            style->colourOnOver = juce::Colour(buttonOnOverColour);
            style->font = QXVFonts::inter10();
        }
        // The callbacks hold the plain pointer because the unique_ptr is moved out to a member;
        // the button's address stays the same.
        auto* raw = button.get();
        button->onClick = [raw] { updateOnOffText(*raw); };
        // A value applied from the property sets the toggle without a click.
        button->onBoundValueChanged = [raw] { updateOnOffText(*raw); };
        button->attachToProperty(synthModule, property);
        updateOnOffText(*button);
        addAndMakeVisible(*button);
        return button;
    };
    subLockButton = makeToggle("Sub Lock", "SmartOscSubRangeActive");

    // The lowest note of the lock octave, C1 .. B1, shown without the octave.
    subLockRangeReadout = makeReadout(processorInterface, {});
    // Twelve whole steps, one for each note name: 24 reads as C and 35 as B. The converter below
    // must be given the same range.
    subLockRangeReadout->getSlider().setRange(24.0, 35.0, 1.0);
    subLockRangeReadout->getSlider().setSkewFactor(1.0);
    setConverters(*subLockRangeReadout,
                  QXVTextToValue_NoteNameToMidiNoteWrapped(juce::NormalisableRange<double>(24.0, 35.0, 1.0)));
    subLockRangeReadout->attachToProperty(synthModule, "SmartOscSubRangeWrapNote");
    addAndMakeVisible(*subLockRangeReadout);

    tuningModeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    tuningModeDropdown->setStyle(QXVDropdownLook::FlatTextWithLabel);
    {
        auto& style = tuningModeDropdown->getStyle();
        style.labelText = "Tuning";
        style.labelColour = juce::Colour(captionColour);
        tuningModeDropdown->_updateLookAndFeel();
        style.font = QXVFonts::inter10();
        tuningModeDropdown->_updateLookAndFeel();
        style.dropArrowSvg = {QXVBinaryData::Arrow_Icon_Down_Small_2_svg,
                              static_cast<size_t>(QXVBinaryData::Arrow_Icon_Down_Small_2_svgSize)};
        tuningModeDropdown->_updateLookAndFeel();
        auto& box = tuningModeDropdown->getDropdownBase();
        // Ids start at 1 because a menu id of 0 means nothing chosen. Empty names use up no id, so
        // after "A", "", "B" the last has id 2 and index 1. That index is the tuning mode, so the
        // order of the names must match the cases in updateTuningControls.
        int id = 1;
        for (const auto& name : QXVOptionLists::tuningModeNames())
            if (name.isNotEmpty())
                box.getRootMenu()->addItem(id++, name);
        box.onChange = [this] { updateTuningControls(); };
        box.attachToProperty(synthModule, "SmartOscTuningMode");
    }
    addAndMakeVisible(*tuningModeDropdown);

    fixedNoteReadout = makeReadout(processorInterface, "Note");
    fixedNoteReadout->attachToParameter(fixedNoteRow);
    addAndMakeVisible(*fixedNoteReadout);
    ratioReadout = makeReadout(processorInterface, "Ratio");
    ratioReadout->attachToParameter(ratioRow);
    addAndMakeVisible(*ratioReadout);
    scaleOffsetReadout = makeReadout(processorInterface, "Note");
    scaleOffsetReadout->attachToParameter(scaleOffsetRow);
    addAndMakeVisible(*scaleOffsetReadout);

    partialsReadout = makeReadout(processorInterface, "Partials");
    partialsReadout->getSlider().setRange(1.0, 8.0, 1.0);
    partialsReadout->getSlider().setSkewFactor(1.0);
    partialsReadout->attachToParameter(numPartialsRow);
    // Repaints at once when the count changes, without waiting for the display's next frame to
    // notice it.
    partialsReadout->getSlider().onValueChange = [this] { display->repaint(); };
    addAndMakeVisible(*partialsReadout);

    // Must stay the last control built: updateTuningControls takes a non-null monoButton as the
    // sign that all the others exist. Made earlier, it would let a binding's callback reach
    // readouts that are still null.
    monoButton = makeToggle("Mono", "SmartOscAlwaysMono");

    tuningFollower = std::make_unique<TuningFollower>(processorInterface, *this);
    tuningFollower->attachToProperty(synthModule, "SmartOscTuningMode");

    const auto& source = QXVHelpTexts::soundSourceControls();
    const auto& sub = QXVHelpTexts::subOscillator();
    // Paired by index with getTooltipCarriers, so both lists need the same order and length; index
    // 3, for instance, is the sub lock text and the sub lock button.
    const juce::String* texts[] = {&source.octave,    &source.semitone,    &source.oscillatorPhase,
                                   &sub.subLock,      &sub.subLockRange,   &source.tuningMode,
                                   &source.fixedNote, &source.tuningRatio, &source.scaleTuningOffset,
                                   &sub.partials,     &sub.monophonicMode};
    const auto carriers = getTooltipCarriers();
    for (size_t i = 0; i < carriers.size(); ++i)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(carriers[i]))
            client->setTooltip(*texts[i]);

    // Earlier calls may have returned early, so this one makes sure the visibility matches the
    // selected mode.
    updateTuningControls();
}

QXVSmartOscDisplayControls::~QXVSmartOscDisplayControls()
{
    // No callback of a child may reach the strip while the children go.
    tuningFollower.reset();
    tuningModeDropdown->getDropdownBase().onChange = nullptr;
    phaseReadout->getSlider().onDragStart = nullptr;
    phaseReadout->getSlider().onDragEnd = nullptr;
    partialsReadout->getSlider().onValueChange = nullptr;
    // Goes after the slider callbacks are cleared, since the phase and partials lambdas
    // dereference the display.
    display.reset();
}

// Non-owning pointers, valid only once every control has been built. For readouts and the dropdown
// the inner slider or box is given instead of the wrapper.
std::array<juce::Component*, 11> QXVSmartOscDisplayControls::getTooltipCarriers() noexcept
{
    return {&octaveReadout->getSlider(),
            &semitoneReadout->getSlider(),
            &phaseReadout->getSlider(),
            subLockButton.get(),
            &subLockRangeReadout->getSlider(),
            &tuningModeDropdown->getDropdownBase(),
            &fixedNoteReadout->getSlider(),
            &ratioReadout->getSlider(),
            &scaleOffsetReadout->getSlider(),
            &partialsReadout->getSlider(),
            monoButton.get()};
}

// Acts only when the text differs, so repeated calls from bindings and layout cost no repaint.
void QXVSmartOscDisplayControls::updateOnOffText(QXVButton& button)
{
    const juce::String text = button.getToggleState() ? "On" : "Off";
    if (button.getButtonText() != text)
    {
        button.setButtonText(text);
        button.repaint();
    }
}

void QXVSmartOscDisplayControls::updateTuningControls()
{
    // Bindings made during construction call back before every control exists.
    if (monoButton == nullptr)
        return;
    // The index is -1 when nothing is selected; then, as for any index above 3, all four readouts
    // are hidden. Otherwise exactly one shows, such as the ratio for mode 2.
    const int mode = tuningModeDropdown->getDropdownBase().getSelectedItemIndex();
    semitoneReadout->setVisible(mode == 0);
    fixedNoteReadout->setVisible(mode == 1);
    ratioReadout->setVisible(mode == 2);
    scaleOffsetReadout->setVisible(mode == 3);
    updateOnOffText(*subLockButton);
    updateOnOffText(*monoButton);
    repaint();
}

void QXVSmartOscDisplayControls::resized()
{
    const int w = getWidth(), h = getHeight();
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    getShadow().setShadowPath(outline);

    // Leaves 16 pixels above and below. The bottom row has a fixed y of 125, so the display meets
    // it exactly at a height of 141: 16 + (141 - 32) = 125. The jmax keeps the size from going
    // negative while the strip is still tiny.
    display->setBounds(1, 16, juce::jmax(0, w - 2), juce::jmax(0, h - 32));
    octaveReadout->setBounds(1, 1, 72, 15);
    // All four take the same slot, which works because updateTuningControls shows at most one of
    // them.
    for (auto* tuning :
         {semitoneReadout.get(), fixedNoteReadout.get(), ratioReadout.get(), scaleOffsetReadout.get()})
        tuning->setBounds(74, 1, 75, 15);
    tuningModeDropdown->setBounds(150, 1, 94, 15);
    monoButton->setBounds(245, 1, 82, 15);
    phaseReadout->setBounds(1, 125, 90, 15);
    subLockButton->setBounds(100, 125, 95, 15);
    subLockRangeReadout->setBounds(193, 125, 24, 15);
    partialsReadout->setBounds(227, 125, 100, 15);
    updateTuningControls();
}
