#pragma once

#include "ui/instrument/QXVFilterModArea.h"
#include "ui/instrument/QXVInstrumentTabBar.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The Engine page (view 0): the tab bar across the top, the engine area of
// the sound sources on the left and the filter and modulation area on the
// right. Built at 994 x 452. Message thread.
class QXVInstrumentView : public QXVComponent
{
public:
    static constexpr int engineAreaWidth = 576;
    static constexpr int gap = 8;

    explicit QXVInstrumentView(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    QXVInstrumentTabBar& getTabBar() noexcept { return *tabBar; }
    QXVEngineArea& getEngineArea() noexcept { return *engineArea; }
    QXVFilterModArea& getFilterModArea() noexcept { return *filterModArea; }

private:
    std::unique_ptr<QXVInstrumentTabBar> tabBar;
    std::unique_ptr<QXVEngineArea> engineArea;
    std::unique_ptr<QXVFilterModArea> filterModArea;
};
