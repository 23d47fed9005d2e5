#pragma once

#include "constants/QXVModulationSources.h"
#include "constants/QXVViewColours.h"
#include "ui/modulation/QXVModMatrixButton.h"
#include "ui/modulation/QXVMultiModDisplay.h"
#include "ui/modulation/QXVSingleModDisplay.h"
#include "ui/play/QXVKeyModDisplay.h"
#include "ui/toolkit/QXVComponent.h"

// The strip of modulation sources under the engine and effects pages: the
// mod-matrix button, the amp envelope, the nine modulation slots and the key
// modulation grid, with the words "Mods" and "MPE" or "Key" reading upwards
// beside their groups. The key word follows the synth's key-modulation mode.
// Message thread.
class QXVModulationToolbar : public QXVComponent
{
public:
    static constexpr int ampEnvelopeSource = QXVModulationSources::ampEnvelope;
    static constexpr int numSlots = 9;
    static constexpr juce::uint32 labelColour = QXVPalette::modulationToolbar::label;

    explicit QXVModulationToolbar(QXVProcessorInterface* processorInterface);
    ~QXVModulationToolbar() override;

    // The label font: the embedded typeface at height 10 with kerning 0.02.
    static juce::Font labelFont();

    QXVModMatrixButton& getModMatrixButton() noexcept { return modMatrixButton; }
    QXVSingleModDisplay& getAmpEnvelopeDisplay() noexcept { return ampEnvelopeDisplay; }
    QXVMultiModDisplay& getSlotDisplays() noexcept { return slotDisplays; }
    QXVKeyModDisplay& getKeyModDisplay() noexcept { return keyModDisplay; }
    const juce::Path& getModsLabel() const noexcept { return modsLabel; }
    const juce::Path& getKeyModeLabel() const noexcept { return keyModeLabel; }
    const juce::String& getKeyModeText() const noexcept { return keyModeText; }
    bool isReady() const noexcept { return ready; }

    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;
    void handleMessage(const QXVMessage* message) override;

private:
    QXVSingleModDisplay ampEnvelopeDisplay;
    QXVMultiModDisplay slotDisplays;
    QXVKeyModDisplay keyModDisplay;
    QXVModMatrixButton modMatrixButton;
    juce::Path modsLabel, keyModeLabel;
    juce::String keyModeText;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE(QXVModulationToolbar)
};
