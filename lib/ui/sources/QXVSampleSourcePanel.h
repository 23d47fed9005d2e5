#pragma once

#include "constants/QXVViewColours.h"
#include "managers/records/QXVContentRecords.h"
#include "ui/browser/QXVContentPopupBase.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVBypassOverlay;
class QXVButton;

// What the panels of the sampler and the granular engine share: the power
// button bound to the engine's active property, the sample picker along the
// top (open over the whole panel), the overlay that covers the panel while
// the engine is off and switches it on when clicked, and the panel icon at
// the top right, hidden while the picker is open. The derived panel builds
// the power button first, its own controls next, then the picker and the
// overlay; `_refreshControls` answers the power button and the overlay.
// Message thread.
class QXVSampleSourcePanel : public QXVComponent
{
public:
    static constexpr juce::uint32 iconOnColour = QXVPalette::sampleSourcePanel::iconOn;
    static constexpr juce::uint32 iconOffColour = QXVPalette::sampleSourcePanel::iconOff;

    using Picker = QXVContentPopupBase<QXVDBSample>;

    explicit QXVSampleSourcePanel(QXVProcessorInterface* processorInterface);
    ~QXVSampleSourcePanel() override;

    // Enablement, visibility and colours from the power state and the modes.
    virtual void _refreshControls() = 0;

    bool isPoweredOn() const;
    bool wasIconDrawn() const noexcept { return iconDrawn; }
    QXVButton& getPowerButton() noexcept { return *powerButton; }
    QXVBypassOverlay& getBypassOverlay() noexcept { return *overlay; }
    Picker& getPicker() noexcept { return *picker; }
    QXVSvg& getPanelIcon() noexcept { return panelIcon; }

protected:
    // The power button ("text") bound to the synth node's `activeProperty`.
    void addPowerButton(const juce::String& text, const char* activeProperty);
    // The picker (closed) and above it the overlay with its icon; the power
    // button stays on top.
    void addPickerAndOverlay(std::unique_ptr<Picker> newPicker, const void* overlayIcon,
                             size_t overlayIconSize);
    // Lets go of the callbacks into the panel (the derived destructor's first step).
    void detachSharedParts();
    void switchOn();
    // The power icon's rotation and the panel icon's colour for the state.
    void showPowerState(bool on);
    // The picker's open and closed bounds and the overlay over `iconArea`.
    void layOutSharedParts(juce::Rectangle<float> iconArea);
    // The panel icon centred in `area`, unless the picker is open.
    void drawPanelIcon(juce::Graphics& g, juce::Rectangle<float> area);

    std::unique_ptr<Picker> picker;
    std::unique_ptr<QXVButton> powerButton;
    std::unique_ptr<QXVBypassOverlay> overlay;
    QXVSvg panelIcon;
    bool built = false; // every child exists
    bool iconDrawn = false;

    JUCE_DECLARE_NON_COPYABLE(QXVSampleSourcePanel)
};
