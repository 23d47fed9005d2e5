#pragma once

#include "ui/keyboard/QXVSingleKeyModView.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <array>
#include <memory>

class QXVButton;

// The six MIDI modulation sources side by side (modules 44 to 49), each with
// its response curve, and two upright buttons that switch the synth between
// MPE and standard key modulation ("MPEKeyModsActive" of module 52). The
// switch renames five of the sources and tells the editor through
// KEY_MODS_MPE_MODE_CHANGED. Message thread.
class QXVKeysModPopup : public QXVComponent
{
public:
    static constexpr int firstModule = 44;
    static constexpr int numViews = 6;
    static constexpr int synthModule = 52;

    explicit QXVKeysModPopup(QXVProcessorInterface* processorInterface);
    ~QXVKeysModPopup() override;

    // Titles the sources by the mpe button's state and posts the mode.
    void updateModeNames();

    QXVSingleKeyModView& getView(int i) noexcept { return *views[static_cast<size_t>(i)]; }
    QXVButton& getMpeButton() noexcept { return *mpeButton; }
    QXVButton& getStandardButton() noexcept { return *standardButton; }

    void handleMessage(const QXVMessage* message) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    std::array<std::unique_ptr<QXVSingleKeyModView>, numViews> views;
    std::unique_ptr<QXVButton> mpeButton, standardButton;
    QXVDrawnSizeImage backplate;

    JUCE_DECLARE_NON_COPYABLE(QXVKeysModPopup)
};
