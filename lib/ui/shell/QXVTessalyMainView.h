#pragma once

#include "ui/browser/QXVBrowserView.h"
#include "ui/instrument/QXVCreateUserPackView.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/instrument/QXVTessalyFloatingPresetView.h"
#include "ui/keyboard/QXVBottomPanel.h"
#include "ui/modulation/QXVModMatrixView.h"
#include "ui/play/QXVLeftBarNavigator.h"
#include "ui/play/QXVModulationToolbar.h"
#include "ui/play/QXVTessalyPlayView.h"
#include "ui/rack/QXVEffectsView.h"
#include "ui/shell/QXVHighlightOverlay.h"
#include "ui/shell/QXVMainViewBase.h"
#include "ui/shell/QXVTessalyModulatorPopupView.h"
#include "ui/shell/QXVTessalyOnboardingView.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowComposite.h"

#include <array>
#include <memory>

// The product's main view inside the editor, always laid out at the design
// size and drawn under the editor's scale. Its children, back to front: the
// play view over the whole area, the left bar, the engine, effects and
// explore pages, the modulation toolbar, the bottom panel, the modulator
// popup, the mod matrix, the preset overlay (preset popup and save view) under
// the top bar, the top bar, the walkthrough, the highlight overlay, the
// create-pack dialog and the floating panels of its base above everything.
// It opens on the page the project stored (else the user's default page) and
// switches pages only on the bus. Message thread only.
class QXVTessalyMainView : public QXVMainViewBase, private juce::ComponentListener
{
public:
    static constexpr int designWidth = 1100;
    static constexpr int designHeight = 720;
    static constexpr int topBarHeight = 36;
    static juce::Rectangle<int> bottomPanelBounds() noexcept { return {92, 568, 995, 144}; }

    explicit QXVTessalyMainView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyMainView() override;

    static constexpr int numViews = 4;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // After the base: SHOW_VIEW, SHOW_EXPLORE_VIEW, OPEN_CREATE_USER_PACK_POPUP
    // and LOGOUT_FINISHED_WITH_SUCCESS; every message ends with a repaint.
    void handleMessage(const QXVMessage* message) override;

    // Shows page n (0 engine, 1 effects, 2 explore, 3 play) and hides the
    // others, with the toolbar on pages 0 and 1 and the bottom panel on all but
    // 2; the modulator popup hides on 2 and 3 and comes back on 0 and 1
    // (QXVTessalyModulatorPopupView::followPage). Stores n as the session's
    // SELECTED_PANEL_ID and posts SELECTED_PANEL_ID_CHANGED. A number outside
    // 0 .. 3 changes nothing.
    void showView(QXVMainPage::Page view);

    // Posts SHOW_VIEW with the start page: the session's SELECTED_PANEL_ID,
    // else the DEFAULT_VIEW setting (a stored value outside the pages reads as 0).
    void _showDefaultView();

    // A stored page number as the page to show: 0 .. 3 as they are, anything
    // else 0 (logged as a warning when a value was there). `what` names the
    // value in the log line.
    static int validStoredView(QXVProcessorInterface* processorInterface, const juce::var& stored,
                               const char* what);

    // The device pixel size the editor's first paint will most likely draw the
    // view at, told before there is a window: the stored editor scale (1 when
    // none is stored; the nearest that fits when it does not fit the main
    // display) on the main display's scale. The background's copy at that
    // size is made on the thread that decodes it.
    static juce::Point<int> expectedPixelSize(QXVProcessorInterface* processorInterface);

    // The background image as the last paint left it (its copy at the paint's pixel size).
    const QXVDrawnSizeImage& getBackground() const noexcept { return background; }
    const QXVShadowComposite& getShadowComposite() const noexcept { return shadowComposite; }
    const std::array<juce::Component*, 4>& getPages() const noexcept { return pages; }

    QXVTessalyTopBar& getTopBar() noexcept { return topBar; }
    QXVTessalyPlayView& getPlayView() noexcept { return *playView; }
    QXVTessalyFloatingPresetView& getFloatingPresetView() noexcept { return floatingPresetView; }
    QXVLeftBarNavigator& getLeftBar() noexcept { return leftBar; }
    QXVModulationToolbar& getModulationToolbar() noexcept { return modulationToolbar; }
    QXVBottomPanel& getBottomPanel() noexcept { return *bottomPanel; }
    QXVInstrumentView& getInstrumentView() noexcept { return *instrumentView; }
    QXVBrowserView& getBrowserView() noexcept { return *browserView; }
    QXVModMatrixView& getModMatrixView() noexcept { return *modMatrixView; }
    // The Effects page: the rack strip, the effect chain and the effect panel.
    QXVEffectsView& getEffectPanel() noexcept { return *effectPanel; }
    QXVTessalyModulatorPopupView& getModulatorPopupView() noexcept { return *modulatorPopupView; }
    QXVTessalyOnboardingView& getOnboardingView() noexcept { return *onboardingView; }
    QXVHighlightOverlay& getHighlightOverlay() noexcept { return *highlightOverlay; }
    QXVCreateUserPackView& getCreateUserPackView() noexcept { return *createUserPackView; }

private:
    // Gives DEFAULT_VIEW its first value and the session the start page when it
    // has none yet; returns its argument (it runs before the children are built).
    static QXVProcessorInterface* withStartViewDefaults(QXVProcessorInterface* processorInterface);
    // Remembers the modulators the popup may reopen and highlights the amp envelope by default.
    void setHighlightDefaults();
    // The mod matrix's menus and free areas, once the rest of the view exists.
    void finishModMatrix();
    // Opaque while the plate is drawn (every page but Play): the editor's own
    // fill beneath it is then never painted.
    void componentVisibilityChanged(juce::Component& component) override;
    void updateOpacity();

    std::unique_ptr<QXVTessalyPlayView> playView;
    QXVLeftBarNavigator leftBar;
    QXVModulationToolbar modulationToolbar;
    std::unique_ptr<QXVBottomPanel> bottomPanel;
    std::unique_ptr<QXVInstrumentView> instrumentView;
    std::unique_ptr<QXVEffectsView> effectPanel;
    std::unique_ptr<QXVBrowserView> browserView;
    std::unique_ptr<QXVTessalyModulatorPopupView> modulatorPopupView;
    std::unique_ptr<QXVModMatrixView> modMatrixView;
    QXVTessalyFloatingPresetView floatingPresetView;
    QXVTessalyTopBar topBar;
    std::unique_ptr<QXVTessalyOnboardingView> onboardingView;
    std::unique_ptr<QXVHighlightOverlay> highlightOverlay;
    std::unique_ptr<QXVCreateUserPackView> createUserPackView;
    std::array<juce::Component*, 4> pages{};
    QXVDrawnSizeImage background;              // drawn behind every page but the play page
    QXVShadowComposite shadowComposite{*this}; // the background with the pages' shadows drawn in
};
