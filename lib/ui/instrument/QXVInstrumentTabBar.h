#pragma once

#include "ui/instrument/QXVInstrumentTabPowerButton.h"
#include "ui/play/QXVInstrumentTabMeter.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>

// One tab of the Engine page: engine tabs 0 "Wavetables", 1 "Granular",
// 2 "Sub | Sampler", processing tabs 3 "Filters", 4 "FM | AM", 5 "Mix". A
// press on its button posts INSTRUMENT_VIEW_TAB_CLICKED with the tab's
// number; the tab bar switches the toggles. The engine tabs carry the power
// buttons of their sources, and tabs 0, 1, 2 and 5 a level meter of the synth
// node's output for their sources. Message thread.
class QXVInstrumentTab : public QXVComponent
{
public:
    static constexpr int numTabs = 6;
    static constexpr int tabHeight = 32;

    explicit QXVInstrumentTab(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentTab() override;

    // Gives the tab its number and configures it; called once. Numbers
    // outside 0 .. 5 change nothing.
    void setTabType(int type);
    int getTabType() const noexcept { return tabType; }
    bool isEngineTab() const noexcept { return tabType >= 0 && tabType <= 2; }

    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }
    void paint(juce::Graphics& g) override;
    void resized() override;

    QXVButton& getButton() noexcept { return *button; }
    QXVInstrumentTabPowerButton& getPowerButton(int index) noexcept
    {
        return index == 1 ? *secondPowerButton : *firstPowerButton;
    }
    QXVInstrumentTabMeter* getMeter() noexcept { return meter.get(); }
    int getPaintCount() const noexcept { return paintCount; }

    static const char* textOf(int type);
    static const char* tooltipOf(int type);
    // The node's level channels of the tab's meter (left, right); empty for a tab without one.
    static juce::StringArray meterChannelsOf(int type, bool right);

private:
    int tabType = -1;
    int paintCount = 0;
    std::unique_ptr<QXVButton> button;
    std::unique_ptr<QXVInstrumentTabPowerButton> firstPowerButton, secondPowerButton;
    std::unique_ptr<QXVInstrumentTabMeter> meter;

    JUCE_DECLARE_NON_COPYABLE(QXVInstrumentTab)
};

// The six tabs in two groups, engine (0 to 2) over the engine area and
// processing (3 to 5) over the filter and modulation area, one selected in
// each. INSTRUMENT_VIEW_TAB_CLICKED selects the named tab within its group
// and leaves the other group alone. Message thread.
class QXVInstrumentTabBar : public QXVComponent
{
public:
    static constexpr int engineTabWidth = 196;
    static constexpr int engineTabStep = 208;
    static constexpr int processingTabX = 700;
    static constexpr int processingTabWidth = 90;
    static constexpr int processingTabStep = 102;

    explicit QXVInstrumentTabBar(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentTabBar() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    QXVInstrumentTab& getTab(int index) noexcept
    {
        return *tabs[static_cast<size_t>(juce::jlimit(0, QXVInstrumentTab::numTabs - 1, index))];
    }
    // The selected tab of the engine group (0 .. 2) or the processing group (3 .. 5); -1 for none.
    int getSelectedTab(bool engineGroup) const;

private:
    std::array<std::unique_ptr<QXVInstrumentTab>, QXVInstrumentTab::numTabs> tabs;

    JUCE_DECLARE_NON_COPYABLE(QXVInstrumentTabBar)
};
