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
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/shell/QXVHighlightOverlay.h"
#include "ui/shell/QXVMainViewBase.h"
#include "ui/shell/QXVTessalyModulatorPopupView.h"
#include "ui/shell/QXVTessalyOnboardingView.h"
#include "ui/shell/QXVTopBar.h"

#include <array>
#include <memory>

// The product's main view inside the editor, always laid out at the design
// size and drawn under the editor's scale: the play view over the whole area
// behind everything else, the bottom panel along its foot, the preset overlay
// (with the save view) centred under the top bar, the top bar across its top,
// and the floating panels of its base above everything. The bus's view message shows one of its pages.
class QXVTessalyMainView : public QXVMainViewBase
{
public:
    static constexpr int topBarHeight = 36;
    static juce::Rectangle<int> bottomPanelBounds() noexcept { return {92, 568, 995, 144}; }

    explicit QXVTessalyMainView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyMainView() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Shows page n (0 instrument, 1 effects, 2 explore, 3 play) and hides the
    // others. A number outside them, or of a page not built yet, changes nothing.
    void showView(int view);

    QXVTessalyTopBar& getTopBar() noexcept { return topBar; }
    QXVTessalyPlayView& getPlayView() noexcept { return *playView; }
    QXVTessalyFloatingPresetView& getFloatingPresetView() noexcept { return floatingPresetView; }
    QXVLeftBarNavigator& getLeftBar() noexcept { return leftBar; }
    QXVModulationToolbar& getModulationToolbar() noexcept { return modulationToolbar; }
    QXVBottomPanel& getBottomPanel() noexcept { return *bottomPanel; }
    QXVInstrumentView& getInstrumentView() noexcept { return *instrumentView; }
    QXVBrowserView& getBrowserView() noexcept { return *browserView; }
    QXVModMatrixView& getModMatrixView() noexcept { return *modMatrixView; }
    QXVTessalyEffectPanel& getEffectPanel() noexcept { return *effectPanel; }
    QXVTessalyModulatorPopupView& getModulatorPopupView() noexcept { return *modulatorPopupView; }
    QXVTessalyOnboardingView& getOnboardingView() noexcept { return *onboardingView; }
    QXVHighlightOverlay& getHighlightOverlay() noexcept { return *highlightOverlay; }
    QXVCreateUserPackView& getCreateUserPackView() noexcept { return *createUserPackView; }

private:
    // The mod matrix's menus and free areas, once the rest of the view exists.
    void finishModMatrix();

    std::unique_ptr<QXVTessalyPlayView> playView;
    QXVLeftBarNavigator leftBar;
    QXVModulationToolbar modulationToolbar;
    std::unique_ptr<QXVBottomPanel> bottomPanel;
    std::unique_ptr<QXVInstrumentView> instrumentView;
    std::unique_ptr<QXVTessalyEffectPanel> effectPanel;
    std::unique_ptr<QXVBrowserView> browserView;
    std::unique_ptr<QXVTessalyModulatorPopupView> modulatorPopupView;
    std::unique_ptr<QXVModMatrixView> modMatrixView;
    QXVTessalyFloatingPresetView floatingPresetView;
    QXVTessalyTopBar topBar;
    std::unique_ptr<QXVTessalyOnboardingView> onboardingView;
    std::unique_ptr<QXVHighlightOverlay> highlightOverlay;
    std::unique_ptr<QXVCreateUserPackView> createUserPackView;
    std::array<juce::Component*, 4> pages{};
};
