#include "ui/sources/QXVWavetableDisplayControls.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

namespace
{
constexpr int synthModule = 52;
// Oscillator 2's parameters follow oscillator 1's, 19 rows further on.
constexpr int oscillatorStride = 19;
constexpr int octaveRow = 218, semitoneRow = 219, freeNoteRow = 220, ratioRow = 221, scaleOffsetRow = 222,
              startPhaseRow = 223, phaseRandomRow = 224, windowShapeRow = 225;

constexpr juce::uint32 captionColour = 0xffa6aec0;

juce::Identifier propertyOf(int n, const char* suffix)
{
    return juce::Identifier("Wavetable" + juce::String(n) + suffix);
}

std::unique_ptr<QXVValueReadoutSlider> makeReadout(QXVProcessorInterface* processorInterface,
                                                   const juce::String& caption)
{
    auto readout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    readout->setFont(QXVFonts::inter10());
    auto& look = readout->getLookAndFeelOfSlider();
    look.caption = caption;
    look.captionColour = juce::Colour(captionColour);
    return readout;
}

std::unique_ptr<QXVButton> makeToggle(QXVProcessorInterface* processorInterface, const juce::String& text)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(12);
    if (button->style != nullptr)
        button->style->font = QXVFonts::inter10();
    button->setButtonText(text);
    button->setClickingTogglesState(true);
    return button;
}
} // namespace

// Follows the stored tuning mode, whoever writes it.
class QXVWavetableDisplayControls::TuningFollower : public QXVValueTreeControlBase
{
public:
    TuningFollower(QXVProcessorInterface* processorInterface, QXVWavetableDisplayControls& ownerControls)
        : QXVValueTreeControlBase(processorInterface), owner(ownerControls)
    {
    }
    ~TuningFollower() override { detachFromProperty(); }

protected:
    void onPropertyValueChanged(const juce::Identifier&) override { owner.updateTuningControls(); }

private:
    QXVWavetableDisplayControls& owner;
};

QXVWavetableDisplayControls::QXVWavetableDisplayControls(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    display = std::make_unique<QXVWavetableDisplay>(processorInterface);
    octaveReadout = makeReadout(processorInterface, "Oct");
    semitoneReadout = makeReadout(processorInterface, "Semi");
    freeNoteReadout = makeReadout(processorInterface, "Note");
    ratioReadout = makeReadout(processorInterface, "Ratio");
    scaleOffsetReadout = makeReadout(processorInterface, "Scale");

    tuningModeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    tuningModeDropdown->setStyle(QXVDropdown::DarkMini);
    auto* menu = tuningModeDropdown->getDropdownBase().getRootMenu();
    int id = 1;
    for (const char* mode : {"Key", "Fixed", "Ratio", "Scale"})
        menu->addItem(id++, mode);

    startPhaseReadout = makeReadout(processorInterface, "Phase");
    phaseRandomReadout = makeReadout(processorInterface, "Rand");
    windowShapeReadout = makeReadout(processorInterface, "Window");
    interpolateFramesButton = makeToggle(processorInterface, "Interpolate");
    fundamentalButton = makeToggle(processorInterface, "Fundamental");
    createPanel = std::make_unique<QXVCreateWavetablePanel>(processorInterface);
    tuningFollower = std::make_unique<TuningFollower>(processorInterface, *this);
}

QXVWavetableDisplayControls::~QXVWavetableDisplayControls()
{
    tuningFollower.reset();
}

std::array<juce::Component*, 11> QXVWavetableDisplayControls::getControls() noexcept
{
    return {octaveReadout.get(),     semitoneReadout.get(),    freeNoteReadout.get(),
            ratioReadout.get(),      scaleOffsetReadout.get(), tuningModeDropdown.get(),
            startPhaseReadout.get(), phaseRandomReadout.get(), windowShapeReadout.get(),
            interpolateFramesButton.get(), fundamentalButton.get()};
}

void QXVWavetableDisplayControls::bindControls(int n)
{
    if (n != 1 && n != 2)
        return;
    const int offset = (n - 1) * oscillatorStride;
    octaveReadout->attachToParameter(octaveRow + offset);
    semitoneReadout->attachToParameter(semitoneRow + offset);
    freeNoteReadout->attachToParameter(freeNoteRow + offset);
    ratioReadout->attachToParameter(ratioRow + offset);
    scaleOffsetReadout->attachToParameter(scaleOffsetRow + offset);
    tuningModeDropdown->getDropdownBase().attachToProperty(synthModule, propertyOf(n, "TuningMode"));
    startPhaseReadout->attachToParameter(startPhaseRow + offset);
    phaseRandomReadout->attachToParameter(phaseRandomRow + offset);
    windowShapeReadout->attachToParameter(windowShapeRow + offset);
    interpolateFramesButton->attachToProperty(synthModule, propertyOf(n, "InterpolateFrames"));
    fundamentalButton->attachToProperty(synthModule, propertyOf(n, "FundamentalActive"));
    tuningFollower->attachToProperty(synthModule, propertyOf(n, "TuningMode"));
}

void QXVWavetableDisplayControls::addChildViews()
{
    for (auto* control : getControls())
        addAndMakeVisible(control);
    addAndMakeVisible(*display);
    addChildComponent(*createPanel);
    updateTuningControls();
    resized();
}

int QXVWavetableDisplayControls::getTuningMode() const
{
    if (tuningFollower->getBoundProperty().isNull())
        return semitoneMode;
    const auto stored = tuningFollower->getPropertyValue();
    const int mode = stored.isVoid() ? 0 : static_cast<int>(stored);
    return mode >= semitoneMode && mode <= scaleOffsetMode ? mode : semitoneMode;
}

void QXVWavetableDisplayControls::updateTuningControls()
{
    const int mode = getTuningMode();
    // Before the views are added nothing is shown yet.
    if (semitoneReadout->getParentComponent() != this)
        return;
    semitoneReadout->setVisible(mode == semitoneMode);
    freeNoteReadout->setVisible(mode == freeNoteMode);
    ratioReadout->setVisible(mode == ratioMode);
    scaleOffsetReadout->setVisible(mode == scaleOffsetMode);
}

void QXVWavetableDisplayControls::paint(juce::Graphics&) {}

void QXVWavetableDisplayControls::resized()
{
    const int w = getWidth();
    const int stripTop = juce::jmax(0, getHeight() - 36);
    display->setBounds(0, 0, w, juce::jmax(0, stripTop - 3));
    createPanel->setBounds(display->getBounds());

    // Two rows under the display: tuning and the two switches, then the phase controls.
    const int row1 = stripTop, row2 = stripTop + 19;
    tuningModeDropdown->setBounds(0, row1, 64, 16);
    octaveReadout->setBounds(68, row1, 56, 16);
    for (auto* tuning : {semitoneReadout.get(), freeNoteReadout.get(), ratioReadout.get(), scaleOffsetReadout.get()})
        tuning->setBounds(126, row1, 64, 16);
    interpolateFramesButton->setBounds(194, row1, 64, 16);
    fundamentalButton->setBounds(260, row1, w - 260, 16);
    const int third = w / 3;
    startPhaseReadout->setBounds(0, row2, third, 16);
    phaseRandomReadout->setBounds(third, row2, third, 16);
    windowShapeReadout->setBounds(2 * third, row2, w - 2 * third, 16);
}
