#pragma once

#include "constants/QXVViewColours.h"
#include "ui/shell/QXVGlobalSettingsPopupMenu.h"
#include "ui/toolkit/QXVCPUMeter.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVThreeStateButton.h"
#include "ui/toolkit/QXVTopBarButtons.h"

#include <array>
#include <memory>

class QXVSliderMeterTrack;

// The 36-pixel strip across the top of the main view: the logo, the CPU
// meter, a left group of three buttons, a free centre (the floating preset
// view sits over it), a right group of three buttons, the output gain and the
// limiter. The bar takes no clicks itself; its children do. Message thread.
class QXVTopBarBase : public QXVComponent
{
public:
    static constexpr juce::uint32 lineColour = QXVPalette::topBar::line;
    static constexpr int buttonSize = 24;
    static constexpr int buttonGap = 5;

    // The logo's bytes must outlive the bar (embedded resources do).
    QXVTopBarBase(QXVProcessorInterface* processorInterface, const void* logoData, size_t logoSize,
                  bool flag);
    ~QXVTopBarBase() override;

    // Gives the six group buttons their style colours: the toggling one
    // takes all four, the others the first two twice.
    void setButtonColours(juce::uint32 c1, juce::uint32 c2, juce::uint32 c3, juce::uint32 c4);

    virtual std::unique_ptr<QXVGlobalSettingsPopupMenuBase> createSettingsMenu();
    virtual void fillSettingsMenu(QXVGlobalSettingsPopupMenuBase& menu);
    virtual std::array<QXVButton*, 3> getLeftButtons();
    virtual std::array<QXVButton*, 3> getRightButtons();
    virtual float getLogoInset() const { return 14.0f; }
    virtual void paintBottomLine(juce::Graphics& g);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // The settings button's click: makes the menu once, refreshes its ticks
    // and shows it; the chosen item's action runs from the menu's answer.
    void _showSettingsMenu();

    QXVTopBarTooltipButton& getTooltipButton() noexcept { return *tooltipButton; }
    QXVTopBarSaveButton& getSaveButton() noexcept { return *saveButton; }
    QXVTopBarUserAccountButton& getUserAccountButton() noexcept { return *userAccountButton; }
    QXVTopBarSettingsButton& getSettingsButton() noexcept { return *settingsButton; }
    QXVTopBarNotificationButton& getNotificationButton() noexcept { return *notificationButton; }
    QXVCPUMeter& getCpuMeter() noexcept { return *cpuMeter; }
    QXVGlobalSettingsPopupMenuBase* getSettingsMenu() const noexcept { return settingsMenu.get(); }
    QXVKnobContainer* getOutputGainSlider() const noexcept { return outputGainSlider.get(); }
    QXVThreeStateButton* getLimiterButton() const noexcept { return limiterButton.get(); }
    const juce::Array<int>& getSeparatorPositions() const noexcept { return separatorPositions; }
    QXVSvg& getLogo() noexcept { return logo; }

protected:
    void _drawBottomLine(float width, float height, juce::Graphics& g, bool withGradient) const;

    std::unique_ptr<QXVTopBarTooltipButton> tooltipButton;
    std::unique_ptr<QXVTopBarSaveButton> saveButton;
    std::unique_ptr<QXVTopBarUserAccountButton> userAccountButton;
    std::unique_ptr<QXVTopBarSettingsButton> settingsButton;
    std::unique_ptr<QXVTopBarNotificationButton> notificationButton;
    std::unique_ptr<QXVCPUMeter> cpuMeter;
    std::unique_ptr<QXVGlobalSettingsPopupMenuBase> settingsMenu;
    std::unique_ptr<QXVKnobContainer> outputGainSlider;
    std::unique_ptr<QXVThreeStateButton> limiterButton;
    QXVSvg logo;
    juce::Array<int> separatorPositions;

private:
    void _layoutButtonGroup(int group);
};

// The bar with the cloud status button in the middle of its right group.
class QXVCloudTopBar : public QXVTopBarBase
{
public:
    QXVCloudTopBar(QXVProcessorInterface* processorInterface, const void* logoData, size_t logoSize,
                   bool flag);
    ~QXVCloudTopBar() override;

    std::array<QXVButton*, 3> getRightButtons() override;
    QXVTopBarCloudStatusButton& getCloudStatusButton() noexcept { return *cloudStatusButton; }

protected:
    std::unique_ptr<QXVTopBarCloudStatusButton> cloudStatusButton;
};

// The product's bar: with the output gain and the limiter, the product's
// settings menu and the colours of the view shown.
class QXVTessalyTopBar : public QXVCloudTopBar
{
public:
    static constexpr int outputGainParameter = 1207;
    static constexpr int outputModule = 172;
    static constexpr juce::uint32 playViewTrack = QXVPalette::topBar::outputMeterPlayView;
    static constexpr juce::uint32 otherViewTrack = QXVPalette::topBar::outputMeterOtherView;

    explicit QXVTessalyTopBar(QXVProcessorInterface* processorInterface);
    ~QXVTessalyTopBar() override;

    std::unique_ptr<QXVGlobalSettingsPopupMenuBase> createSettingsMenu() override;
    void fillSettingsMenu(QXVGlobalSettingsPopupMenuBase& menu) override;
    void paintBottomLine(juce::Graphics& g) override;
    void handleMessage(const QXVMessage* message) override;

    // The output slider's meter track colour (transparent without one).
    juce::Colour getMeterTrackColour() const;

private:
    QXVSliderMeterTrack* meterTrack() const;
};
