#pragma once

#include "constants/QXVViewColours.h"
#include "ui/modulation/QXVSingleModDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>

// The 3 x 2 grid of the six key modulation sources (41 key track, 42
// strike or velocity, 43 glide or pitch bend, 44 slide or mod wheel, 45
// pressure or aftertouch, 46 lift or note off), read as one rounded block
// under one gradient. Their captions follow the synth's key-modulation mode,
// and all six read as selected while a modulator popup of one of them is
// open. Message thread.
class QXVKeyModDisplay : public QXVComponent
{
public:
    static constexpr int firstSource = 41;
    static constexpr int synthModule = 52;
    static constexpr juce::uint32 gradientTop = QXVPalette::keyModDisplay::gradientTop;
    static constexpr juce::uint32 gradientBottom = QXVPalette::keyModDisplay::gradientBottom;
    static constexpr juce::uint32 selectedTextColour = QXVPalette::keyModDisplay::selectedText;
    static constexpr juce::uint32 textColour = QXVPalette::keyModDisplay::text;

    explicit QXVKeyModDisplay(QXVProcessorInterface* processorInterface);
    ~QXVKeyModDisplay() override;

    // The six captions from the synth node's "MPEKeyModsActive" (absent reads false).
    void updateLabels();
    // Whether the synth node is in MPE key-modulation mode.
    static bool isMpeMode(QXVProcessorInterface* processorInterface);

    // Display i in display order: key, strike, glide, slide, pressure, lift.
    QXVSingleModDisplay& getDisplay(int index) noexcept { return *displays[static_cast<size_t>(index)]; }
    const juce::Path& getOutline() const noexcept { return outline; }

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

private:
    void select(bool selected);

    std::array<std::unique_ptr<QXVSingleModDisplay>, 6> displays;
    juce::Path outline;

    JUCE_DECLARE_NON_COPYABLE(QXVKeyModDisplay)
};
