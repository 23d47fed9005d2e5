#pragma once

#include "ui/browser/QXVTessalyPresetPopup.h"
#include "ui/browser/QXVTessalyPresetSaveView.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVWindowViewabilityListener.h"

#include <memory>
#include <vector>

// The overlay over the middle of the top bar that carries the preset panels:
// the preset popup (its 36-pixel strip, or its whole panel while open) and
// the save-preset view, placed 482 x 482 centred 44 pixels below the top.
// The two are never open together; the ElevationBlack8 drop shadow follows the
// open one: the popup's panel outline or the save view's rounded rectangle.
// The overlay draws nothing and lets clicks through; only its children take
// them. While a panel is open it hears every mouse press in the process: one
// outside the open panel closes it, unless it lands on a knob of an exempt
// parameter (the main view exempts the macros, so they stay playable) or
// inside an open pop-up menu. With both closed it hears none (a global mouse
// listener keeps the framework's pointer poll, an X round trip 10 to 50
// times a second, running), and none while the host hides its window either.
// The press right after the save view opened is let pass (it may belong to
// the gesture that opened it). Message thread.
class QXVTessalyFloatingPresetView : public QXVComponent,
                                     public QXVWindowViewabilityListener,
                                     private juce::ComponentListener
{
public:
    static constexpr int viewWidth = 666;
    static constexpr int viewHeight = 658;
    static constexpr int saveViewTop = 44;

    explicit QXVTessalyFloatingPresetView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyFloatingPresetView() override;

    void handleMessage(const QXVMessage* message) override;
    void resized() override;
    // Every press in the process while a panel is open (a global listener); see the class comment.
    void mouseDown(const juce::MouseEvent& e) override;

    // Parameter indexes whose knobs may be pressed without closing the popup.
    void setExemptParameters(std::vector<int> indexes) { exemptParameters = std::move(indexes); }
    const std::vector<int>& getExemptParameters() const noexcept { return exemptParameters; }

    QXVTessalyPresetSaveView& getSaveView() noexcept { return *saveView; }
    QXVTessalyPresetPopup& getPopup() noexcept { return *popup; }

    // The popup's open state changed: the open popup hides the save view;
    // repaints the parent. Counted (tests).
    void popupOpenStateChanged();
    int getPopupStateUpdates() const noexcept { return popupStateUpdates; }

    // Keeps one panel open at most and the shadow on the open one; repaints the parent.
    void _updateShadow();
    // Whether the next press outside the save view is let pass.
    bool isIgnoringNextPress() const noexcept { return ignoreNextPress; }
    // A hidden window hears no press: the listener goes, and comes back as it shows.
    void windowViewabilityChanged(bool viewable) override;
    // Whether the view is a global mouse listener now (exactly while a panel is
    // open, unless the window is hidden).
    bool isListeningForPresses() const noexcept { return listeningForPresses; }
    // The names this view listens to, in the order they were registered.
    static const std::vector<const char*>& messageNames();

private:
    // Whether a press there leaves the open popup open.
    bool keepsPopupOpen(const juce::MouseEvent& e) const;
    // Whether the press lands on an exempt knob or inside an open pop-up menu.
    bool isExemptPress(const juce::MouseEvent& e) const;
    // Registers the global mouse listener while a panel is open (and the window
    // shown), removes it once both are closed.
    void updatePressListening();
    // The save view shown or hidden, by whatever path.
    void componentVisibilityChanged(juce::Component& component) override;

    std::unique_ptr<QXVTessalyPresetSaveView> saveView;
    std::unique_ptr<QXVTessalyPresetPopup> popup;
    bool ignoreNextPress = false;
    // The time of the press held as the save view opened (none without one): only
    // that press is let pass; a later one counts, should the opening follow it.
    juce::Time openingPressTime;
    bool listeningForPresses = false;
    bool windowHidden = false;
    std::vector<int> exemptParameters;
    int popupStateUpdates = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyFloatingPresetView)
};
