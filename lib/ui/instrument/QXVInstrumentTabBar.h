#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>

// One tab of the Engine page: engine tabs 0 "Wavetables", 1 "Granular",
// 2 "Sub | Sample", processing tabs 3 "Filters", 4 "FM | AM", 5 "Mix". A
// press posts INSTRUMENT_VIEW_TAB_CLICKED with the tab's number; the tab bar
// switches the toggles. Message thread.
class QXVInstrumentTab : public QXVComponent
{
public:
    static constexpr int numTabs = 6;
    static constexpr int tabHeight = 31;

    explicit QXVInstrumentTab(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentTab() override;

    // Gives the tab its number, text and tooltip; numbers outside 0 .. 5 change nothing.
    void setTabType(int type);
    int getTabType() const noexcept { return tabType; }
    bool isEngineTab() const noexcept { return tabType >= 0 && tabType <= 2; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    QXVButton& getButton() noexcept { return *button; }

    static const char* textOf(int type);
    static const char* tooltipOf(int type);

private:
    int tabType = -1;
    std::unique_ptr<QXVButton> button;
};

// The six tabs in two groups, engine (0 to 2) on the left over the engine
// area and processing (3 to 5) on the right over the filter and modulation
// area, one toggled in each. INSTRUMENT_VIEW_TAB_CLICKED toggles the named tab
// within its group. Message thread.
class QXVInstrumentTabBar : public QXVComponent
{
public:
    static constexpr int tabWidth = 96;

    explicit QXVInstrumentTabBar(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentTabBar() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Where the processing group starts (the filter and modulation area's left edge).
    int processingGroupX = 0;

    QXVInstrumentTab& getTab(int index) noexcept
    {
        return *tabs[static_cast<size_t>(juce::jlimit(0, 5, index))];
    }
    // The toggled tab of the engine group (0 .. 2) or the processing group (3 .. 5); -1 for none.
    int getSelectedTab(bool engineGroup) const;

private:
    std::array<std::unique_ptr<QXVInstrumentTab>, QXVInstrumentTab::numTabs> tabs;
};
