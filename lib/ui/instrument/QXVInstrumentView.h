#pragma once

#include "constants/QXVViewColours.h"
#include "ui/instrument/QXVFilterModArea.h"
#include "ui/instrument/QXVInstrumentTabBar.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The Engine page (view 0), 994 x 452 in the main view: the tab bar across
// the top, the engine area of the sound sources on the left and the filter
// and modulation area on the right, on one body plate whose outline also
// casts the page's shadow. While the page is hidden nothing on it holds a
// frame callback. Message thread.
class QXVInstrumentView : public QXVComponent
{
public:
    static constexpr juce::uint32 bodyFill = QXVPalette::instrumentView::bodyFill;
    static constexpr juce::uint32 bodyStroke = QXVPalette::instrumentView::bodyStroke;

    explicit QXVInstrumentView(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    QXVInstrumentTabBar& getTabBar() noexcept { return *tabBar; }
    QXVEngineArea& getEngineArea() noexcept { return *engineArea; }
    QXVFilterModArea& getFilterModArea() noexcept { return *filterModArea; }
    const juce::Path& getBodyOutline() const noexcept { return bodyOutline; }

private:
    void updateFrameCallbacks();

    // The body's plain part: the rectangle inside the outline's reach.
    juce::Rectangle<int> insideOfBody() const;
    juce::Path bodyOutline;
    juce::Path bodyRim; // the outline's inside less the plain fill's rectangle
    std::unique_ptr<QXVInstrumentTabBar> tabBar;
    std::unique_ptr<QXVEngineArea> engineArea;
    std::unique_ptr<QXVFilterModArea> filterModArea;

    JUCE_DECLARE_NON_COPYABLE(QXVInstrumentView)
};
