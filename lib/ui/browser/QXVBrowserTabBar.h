#pragma once

#include "ui/play/QXVInstrumentTabMeter.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"

#include <memory>

// One of the browser's three tabs (0 sounds, 1 wavetables, 2 presets): an
// icon, the name drawn by its button and a two-bar meter of that kind's
// preview output. A click posts BROWSER_VIEW_TAB_CLICKED with the index;
// the tab bar selects. Message thread.
class QXVBrowserTab : public QXVComponent
{
public:
    // The preview node's module number.
    static constexpr int previewModule = 173;

    explicit QXVBrowserTab(QXVProcessorInterface* processorInterface);
    ~QXVBrowserTab() override;

    // Gives the tab its index, text, tooltip, icon and meter sources; an
    // index outside 0 to 2 sets only the index and a silent meter.
    void setTabIndex(int index);
    int getTabIndex() const noexcept { return tabIndex; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The icon's colour for the button's present state (alpha 0xBF while
    // the button or a parent is disabled).
    juce::Colour iconColour() const;
    juce::Point<float> getIconCentre() const noexcept
    {
        return {18.0f, static_cast<float>(getHeight()) / 2.0f - 0.5f};
    }

    QXVButton& getButton() noexcept { return *button; }
    QXVInstrumentTabMeter* getMeter() noexcept { return meter.get(); }
    QXVSvg& getIcon() noexcept { return icon; }

private:
    int tabIndex = -1;
    QXVSvg icon;
    std::unique_ptr<QXVButton> button;
    std::unique_ptr<QXVInstrumentTabMeter> meter;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserTab)
};

// The browser's tab row: Presets, Wavetables and Sounds, 144 wide and 20
// apart; sounds starts selected. It selects the tab that
// BROWSER_VIEW_TAB_CLICKED names. Message thread.
class QXVBrowserTabBar : public QXVComponent
{
public:
    explicit QXVBrowserTabBar(QXVProcessorInterface* processorInterface);
    ~QXVBrowserTabBar() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // The tab of index 0 (sounds), 1 (wavetables) or 2 (presets).
    QXVBrowserTab& getTab(int index) noexcept;
    // The selected index, -1 when none is.
    int getSelectedIndex() const;

private:
    std::unique_ptr<QXVBrowserTab> soundsTab, wavetablesTab, presetsTab;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserTabBar)
};
