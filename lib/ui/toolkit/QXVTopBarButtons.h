#pragma once

#include "managers/session/QXVMessageManager.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLoadingAnimation.h"
#include "ui/toolkit/QXVTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The small icon buttons of the top bar and of the effect views' preset bar.
// Each is a 24 x 24 flat-SVG QXVButton with a fixed tooltip that acts on the
// press, whatever mouse button pressed it. `variant` 1 picks the top bar's
// icon, any other value the effect bar's. Message thread.

// The colours every top-bar button but the cloud button starts with (off,
// off highlighted, on, on highlighted).
namespace QXVTopBarColours
{
inline constexpr juce::uint32 off = 0xffa6aec0;
inline constexpr juce::uint32 offOver = 0xffe4e4eb;
inline constexpr juce::uint32 on = 0xfffbcb15;
inline constexpr juce::uint32 onOver = 0xffa78500;
inline constexpr juce::uint32 notificationDot = 0xffff4647;
} // namespace QXVTopBarColours

// Base of the buttons that stand aside for a loading animation while some
// background activity runs. A 100 ms timer polls isBusy while the button is
// on a window and shown; busy hides the icon and runs the animation (its
// frame callback on), idle again stops it.
class QXVTopBarAnimatedButton : public QXVButton, private QXVTimer
{
public:
    static constexpr int pollIntervalMs = 100;
    static constexpr int animationSize = 14;

    explicit QXVTopBarAnimatedButton(QXVProcessorInterface* processorInterface);
    ~QXVTopBarAnimatedButton() override;

    virtual bool isBusy() = 0;
    // Runs after the busy check on every poll.
    virtual void updateState() {}

    // One poll, as the timer runs it.
    void tick();
    bool isShowingBusy() const noexcept { return busy; }
    bool isPolling() const noexcept { return isTimerRunning(); }
    QXVLoadingAnimation& getLoadingAnimation() noexcept { return *loadingAnimation; }

    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void timerCallback() override;
    void followWindow();

    bool busy = false;
    std::unique_ptr<QXVLoadingAnimation> loadingAnimation;
};

// Switches the editor's tooltips on and off: its toggle mirrors TOOLTIP_STATE.
class QXVTopBarTooltipButton : public QXVButton, public QXVMessageListener
{
public:
    QXVTopBarTooltipButton(QXVProcessorInterface* processorInterface, int variant);
    ~QXVTopBarTooltipButton() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void handleMessage(const QXVMessage* message) override;

    const int variant;

private:
    bool storedState() const;
};

// Opens the account view.
class QXVTopBarUserAccountButton : public QXVButton
{
public:
    QXVTopBarUserAccountButton(QXVProcessorInterface* processorInterface, int variant);
    void mouseDown(const juce::MouseEvent& e) override;

    const int variant;
};

// Opens the actionable-issue popup; a red dot shows while issues wait. Busy
// while an update download runs.
class QXVTopBarNotificationButton : public QXVTopBarAnimatedButton, public QXVMessageListener
{
public:
    explicit QXVTopBarNotificationButton(QXVProcessorInterface* processorInterface);
    ~QXVTopBarNotificationButton() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void handleMessage(const QXVMessage* message) override;
    bool isBusy() override;
    void paintOverChildren(juce::Graphics& g) override;

    // Where the dot is drawn.
    juce::Rectangle<float> getDotArea() const;
    bool showsDot() const;
};

// Opens the save-preset view (the top bar), or saves the module's sub-preset
// to a file the user chooses (the effect bar).
class QXVTopBarSaveButton : public QXVButton
{
public:
    QXVTopBarSaveButton(QXVProcessorInterface* processorInterface, int variant);
    ~QXVTopBarSaveButton() override;

    void mouseDown(const juce::MouseEvent& e) override;

    const int variant;
    bool savesSubPreset = false;
    int moduleNumber = -1;
    juce::String subPresetKind;

private:
    void chooseSubPresetFile();

    std::unique_ptr<juce::FileChooser> chooser;
};

// Shows whether the library is in cloud or local mode and opens the explore
// view. Busy while content downloads (not stale refetches), cloud searches
// for content, a download-all or a database rebuild run.
class QXVTopBarCloudStatusButton : public QXVTopBarAnimatedButton
{
public:
    explicit QXVTopBarCloudStatusButton(QXVProcessorInterface* processorInterface);

    void mouseDown(const juce::MouseEvent& e) override;
    bool isBusy() override;
    void updateState() override;

    bool isShowingCloudMode() const noexcept { return showsCloudMode; }

private:
    bool readCloudMode() const;
    void showMode(bool cloud);

    bool showsCloudMode = false;
};

// The settings icon; its owner installs the click (the settings menu).
class QXVTopBarSettingsButton : public QXVButton
{
public:
    QXVTopBarSettingsButton(QXVProcessorInterface* processorInterface, int variant);

    const int variant;
};

// Loads a random sub-preset of its kind into its module: any file of the
// kind but the user folder's "Default" and the one the module holds.
class QXVTopBarRandomPresetButton : public QXVButton
{
public:
    explicit QXVTopBarRandomPresetButton(QXVProcessorInterface* processorInterface);

    void mouseDown(const juce::MouseEvent& e) override;

    int moduleNumber = -1;
    juce::String subPresetKind;
};
