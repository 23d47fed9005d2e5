#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <memory>

class QXVAMFMView;
class QXVButton;
class QXVFilterPanel;
class QXVMixerPanel;

// The Engine page's processing side: the two voice filter panels with their
// series / parallel routing, the FM and AM page or the mixer, as the
// processing tab (3 to 5) of INSTRUMENT_VIEW_TAB_CLICKED chooses. The FM and
// AM page and the mixer are built when their tab first shows (or when asked
// for); once built, a page lives as long as the area and only its visibility
// changes. The page is kept in the session tree. Size 286 x 406. Message thread.
class QXVFilterModArea : public QXVComponent
{
public:
    static constexpr int synthModule = 52;

    explicit QXVFilterModArea(QXVProcessorInterface* processorInterface);
    ~QXVFilterModArea() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    int getProcessingTab() const noexcept { return processingTab; }
    // The shown page's tab text ("Filters", "FM | AM" or "Mix").
    juce::String getTitle() const;
    bool isShowingBackplate() const noexcept { return showBackplate; }
    int getPaintCount() const noexcept { return paintCount; }

    QXVFilterPanel& getFilterPanel(int filter) noexcept
    {
        return filter == 2 ? *filterPanel2 : *filterPanel1;
    }
    // Built first when asked for, hidden unless their tab shows.
    QXVAMFMView& getAMFMView();
    QXVMixerPanel& getMixerPanel();
    bool isAMFMViewBuilt() const noexcept { return amfmView != nullptr; }
    bool isMixerPanelBuilt() const noexcept { return mixerPanel != nullptr; }
    QXVButton& getSeriesButton() noexcept { return *seriesButton; }
    QXVButton& getParallelButton() noexcept { return *parallelButton; }

    // The page a stored tab value opens (3 when absent or outside 3 .. 5).
    static int storedProcessingTab(QXVProcessorInterface* processorInterface);

private:
    // Adds a page built now in front of the ones built with the area (and
    // the mixer in front of the FM and AM page), hidden and laid out.
    void addLatePage(juce::Component& page);
    void _onRoutingButtonClicked(QXVButton* clicked);
    void applyRoutingProperty();
    bool readParallel() const;

    std::unique_ptr<QXVFilterPanel> filterPanel1;
    std::unique_ptr<QXVFilterPanel> filterPanel2;
    std::unique_ptr<QXVAMFMView> amfmView;
    std::unique_ptr<QXVMixerPanel> mixerPanel;
    std::unique_ptr<QXVButton> seriesButton;
    std::unique_ptr<QXVButton> parallelButton;
    bool showBackplate = true;
    int processingTab = 3;
    QXVDrawnSizeImage backplate;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVFilterModArea)
};
