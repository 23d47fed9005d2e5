/*
 * Sets up the top bar's buttons and turns their presses into bus messages, a stored setting or
 * preset actions. The handlers here first let QXVButton deal with the press and go on only if the
 * button still exists. The animated buttons poll isBusy from a timer while they are on a window,
 * show loading dots in place of their icon during work, and refresh their other state in
 * updateState. Managers are looked up through the processor when needed and checked for null, so a
 * button also works without them.
 */
#include "QXVTopBarButtons.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVDownloadAllJob.h"
#include "managers/library/QXVRebuildDatabaseJob.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVCloudModeTip.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVControlFactories.h"

#include <QXVBinaryData.h>

namespace
{
void setIcon(QXVButton& button, const char* data, int size)
{
    setButtonIcon(button, data, static_cast<size_t>(size));
}

// Style, the four colours and the tooltip of a top-bar button; clicking
// toggles only where asked.
void setUp(QXVButton& button, QXVButtonLook::Look style, const juce::String& tooltip, bool toggles,
           juce::uint32 on = QXVTopBarColours::on, juce::uint32 onOver = QXVTopBarColours::onOver)
{
    button.setStyle(style);
    button.setClickingTogglesState(toggles);
    // The colours are set after the style, on the style object, and are skipped when there is
    // none. The on colours matter for a button whose toggle state can be on.
    if (button.style != nullptr)
    {
        button.style->colourOff = juce::Colour(QXVTopBarColours::off);
        button.style->colourOffOver = juce::Colour(QXVTopBarColours::offOver);
        button.style->colourOn = juce::Colour(on);
        button.style->colourOnOver = juce::Colour(onOver);
    }
    if (tooltip.isNotEmpty())
        button.setTooltip(tooltip);
    button.setSize(24, 24);
}

// Sends a message that carries nothing but its name. Without a processor or a bus it is dropped
// silently.
void post(QXVProcessorInterface* processor, const char* name)
{
    if (processor == nullptr)
        return;
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(name, {}, {}, {}, {});
}

// The account, notification, save and cloud buttons open their views through this, with the close
// message posted ahead of the view's own. The tooltip button opens nothing and uses post directly.
void postAfterClosingModMatrix(QXVProcessorInterface* processor, const char* name)
{
    post(processor, QXVMessageNames::CLOSE_MOD_MATRIX);
    post(processor, name);
}

// The button's own press (right- and ctrl-click callbacks, else the
// framework's, which fires the click); false when that deleted the button.
bool pressSurvives(QXVButton& button, const juce::MouseEvent& e)
{
    // The pointer turns null when the component is deleted, which the plain reference could not
    // show. The call below names QXVButton explicitly: the overrides of mouseDown call this
    // function, so a virtual call would come back here without end. After false, a caller must
    // return without touching its members.
    juce::Component::SafePointer<QXVButton> self(&button);
    button.QXVButton::mouseDown(e);
    return self != nullptr;
}

// Whether a running job of the manager passes the test (under its lock).
template <typename Test> bool anyRunningJob(QXVProcessorInterface* processor, const Test& test)
{
    // Without a processor or a pool no job counts as running. As the test runs while the pool's
    // lock is held, it should stay short and take no other lock.
    auto* pool = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    return pool != nullptr &&
           pool->anyJob([&test](const QXVThreadPoolJobBase& job) { return job.isRunning() && test(job); });
}

// Matches classes derived from Job as well. It has the shape of a test, so it can be handed to
// anyRunningJob as it is.
template <typename Job> bool is(const QXVThreadPoolJobBase& job)
{
    return dynamic_cast<const Job*>(&job) != nullptr;
}

template <typename T> bool isOrdinaryUnfinishedDownload(const QXVRequestBase& request)
{
    // The request class is a template, so each content type is a separate class and needs a cast
    // of its own. A request marked staleRedownload does not count, and any state other than
    // Finished counts as unfinished.
    const auto* download = dynamic_cast<const QXVContentDownloadRequest<T>*>(&request);
    return download != nullptr && !download->staleRedownload &&
           download->state.load() != static_cast<int>(QXVRequestState::Finished);
}
} // namespace

//==============================================================================
QXVTopBarAnimatedButton::QXVTopBarAnimatedButton(QXVProcessorInterface* processorInterface)
    : QXVButton(processorInterface), QXVTimer(this)
{
    setClickingTogglesState(false);
    loadingAnimation = std::make_unique<QXVLoadingAnimation>(processorInterface);
    // Lets clicks through the dots to the button beneath them.
    loadingAnimation->setInterceptsMouseClicks(false, false);
    loadingAnimation->dotSize = 2.5f;
    // Added hidden; tick shows it when work begins.
    addChildComponent(*loadingAnimation);
}

QXVTopBarAnimatedButton::~QXVTopBarAnimatedButton()
{
    // Stopped before the animation goes, since a tick uses it.
    stopTimer();
    loadingAnimation.reset();
}

void QXVTopBarAnimatedButton::tick()
{
    const bool nowBusy = isBusy();
    // Acts on a change alone, so the dots start from phase 0 once per spell of work and are not
    // reset at each poll.
    if (nowBusy != busy)
    {
        busy = nowBusy;
        loadingAnimation->setVisible(busy);
        if (busy)
        {
            loadingAnimation->phaseMs = 0.0f;
            loadingAnimation->setCallVBlankCallback(true);
            loadingAnimation->repaint();
        }
        else
        {
            // Turned off together with the dots, so that an idle button does not go on asking for
            // frames.
            loadingAnimation->setCallVBlankCallback(false);
        }
        // paintButton draws nothing while busy, so the icon has to vanish or come back at this
        // point.
        repaint();
    }
    // Runs at every tick, changed or not; an override should do its own comparing, as the cloud
    // button's does.
    updateState();
}

void QXVTopBarAnimatedButton::timerCallback()
{
    // Hidden (an editor the host hid): nothing to show, so nothing is asked.
    if (QXVComponent::isShownInWindow(*this))
        tick();
}

// Polls while on a window; refreshes at once when shown again.
void QXVTopBarAnimatedButton::followWindow()
{
    // No peer means that the button is on no window. Being added to one again leads back here
    // through parentHierarchyChanged.
    if (getPeer() == nullptr)
    {
        stopTimer();
        return;
    }
    // A timer already running is left alone, as a restart would begin its interval anew. A held
    // timer is not running either, and for it startTimer merely stores the interval to resume
    // with.
    if (!isTimerRunning())
        startTimer(pollIntervalMs);
    if (QXVComponent::isShownInWindow(*this))
        tick();
}

void QXVTopBarAnimatedButton::parentHierarchyChanged()
{
    QXVButton::parentHierarchyChanged();
    followWindow();
}

// juce calls this for the button's own visibility and not for a parent's, so timerCallback checks
// again whether the button is shown.
void QXVTopBarAnimatedButton::visibilityChanged()
{
    QXVButton::visibilityChanged();
    followWindow();
}

void QXVTopBarAnimatedButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // The icon gives way to the dots, which are a child component and paint themselves.
    if (busy)
        return;
    QXVButton::paintButton(g, highlighted, down);
}

void QXVTopBarAnimatedButton::resized()
{
    QXVButton::resized();
    // The animation is null until the constructor has made it and after the destructor has dropped
    // it.
    if (loadingAnimation != nullptr)
        loadingAnimation->setBounds(getWidth() / 2 - animationSize / 2, getHeight() / 2 - animationSize / 2,
                                    animationSize, animationSize);
}

//==============================================================================
QXVTopBarTooltipButton::QXVTopBarTooltipButton(QXVProcessorInterface* processorInterface, int buttonVariant)
    : QXVButton(processorInterface), QXVMessageListener(processorInterface), variant(buttonVariant)
{
    setUp(*this, QXVButtonLook::FlatSVGAlt, QXVHelpTexts::topBar().tooltipMode, true);
    // Variant 1 picks one artwork, any other value the second.
    if (variant == 1)
        setIcon(*this, QXVBinaryData::Tessaly_TopBar_Tooltip_Icon_svg,
                QXVBinaryData::Tessaly_TopBar_Tooltip_Icon_svgSize);
    else
        setIcon(*this, QXVBinaryData::Question_Effect_Topbar_svg,
                QXVBinaryData::Question_Effect_Topbar_svgSize);
    // Without notification, because this only shows the stored setting and is not a click.
    setToggleState(storedState(), juce::dontSendNotification);
    // The setting can also be changed elsewhere, by another button of this kind for instance; the
    // message keeps this one in step.
    listenForMessage(QXVMessageNames::TOOLTIP_STATE_CHANGED);
}

QXVTopBarTooltipButton::~QXVTopBarTooltipButton()
{
    // Done while the object is still whole, so that no message reaches a button that is partly
    // destroyed.
    unlistenAll();
}

// Reads as off when there is no processor or no settings.
bool QXVTopBarTooltipButton::storedState() const
{
    auto* processor = getProcessorInterface();
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    return settings != nullptr && settings->getBool(globalSettingsKeys().TOOLTIP_STATE, false);
}

void QXVTopBarTooltipButton::mouseDown(const juce::MouseEvent& e)
{
    if (!pressSurvives(*this, e))
        return;
    auto* processor = getProcessorInterface();
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    // The stored setting is what gets inverted, not the toggle state, which the press above may
    // already have flipped. With false stored, true is written and the button set to on, whatever
    // the click did to it.
    const bool wasOn = storedState();
    if (settings != nullptr)
        settings->setProperty(globalSettingsKeys().TOOLTIP_STATE, !wasOn);
    setToggleState(!wasOn, juce::dontSendNotification);
    // Posted after the write, since listeners answer by reading the setting again.
    post(processor, QXVMessageNames::TOOLTIP_STATE_CHANGED);
}

void QXVTopBarTooltipButton::handleMessage(const QXVMessage* message)
{
    // Reads the setting instead of flipping the state, so getting the message this button posted
    // itself does no harm.
    if (message != nullptr && message->name == QXVMessageNames::TOOLTIP_STATE_CHANGED)
        setToggleState(storedState(), juce::dontSendNotification);
}

//==============================================================================
QXVTopBarUserAccountButton::QXVTopBarUserAccountButton(QXVProcessorInterface* processorInterface,
                                                       int buttonVariant)
    : QXVButton(processorInterface), variant(buttonVariant)
{
    setUp(*this, QXVButtonLook::FlatSVG, QXVHelpTexts::topBar().accountView, false);
    if (variant == 1)
        setIcon(*this, QXVBinaryData::Tessaly_TopBar_User_Account_Icon_svg,
                QXVBinaryData::Tessaly_TopBar_User_Account_Icon_svgSize);
    else
        setIcon(*this, QXVBinaryData::User_Effect_Topbar_svg, QXVBinaryData::User_Effect_Topbar_svgSize);
}

void QXVTopBarUserAccountButton::mouseDown(const juce::MouseEvent& e)
{
    if (pressSurvives(*this, e))
        postAfterClosingModMatrix(getProcessorInterface(), QXVMessageNames::OPEN_ACCOUNT_VIEW);
}

//==============================================================================
QXVTopBarNotificationButton::QXVTopBarNotificationButton(QXVProcessorInterface* processorInterface)
    : QXVTopBarAnimatedButton(processorInterface), QXVMessageListener(processorInterface)
{
    setUp(*this, QXVButtonLook::FlatSVG, "Notifications", false);
    setIcon(*this, QXVBinaryData::Tessaly_TopBar_Notification_Bell_svg,
            QXVBinaryData::Tessaly_TopBar_Notification_Bell_svgSize);
    listenForMessage(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
    listenForMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
    listenForMessage(QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP);
}

QXVTopBarNotificationButton::~QXVTopBarNotificationButton()
{
    unlistenAll();
}

void QXVTopBarNotificationButton::mouseDown(const juce::MouseEvent& e)
{
    if (pressSurvives(*this, e))
        postAfterClosingModMatrix(getProcessorInterface(), QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
}

void QXVTopBarNotificationButton::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    // These messages can change whether the dot is due; showsDot asks the manager afresh during
    // the repaint.
    if (message->name == QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED ||
        message->name == QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP ||
        message->name == QXVMessageNames::HIDE_ACTIONABLE_ISSUE_POPUP)
        repaint();
}

bool QXVTopBarNotificationButton::isBusy()
{
    // Only a running update download shows the loading dots here; a job still waiting in the pool
    // does not.
    return anyRunningJob(getProcessorInterface(), is<QXVDownloadUpdateJob>);
}

juce::Rectangle<float> QXVTopBarNotificationButton::getDotArea() const
{
    // Placed from the centre, up and to the right: in a 24 by 24 button the dot covers 16 to 22
    // across and 2 to 8 down.
    return {static_cast<float>(getWidth()) * 0.5f + 4.0f, static_cast<float>(getHeight()) * 0.5f - 10.0f,
            6.0f, 6.0f};
}

bool QXVTopBarNotificationButton::showsDot() const
{
    // While the loading dots replace the icon there is no bell to mark, so the dot waits until the
    // work ends.
    if (isShowingBusy())
        return false;
    auto* processor = getProcessorInterface();
    auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr;
    return issues != nullptr && issues->hasIssues();
}

void QXVTopBarNotificationButton::paintOverChildren(juce::Graphics& g)
{
    if (!showsDot())
        return;
    g.setColour(juce::Colour(QXVTopBarColours::notificationDot));
    g.fillEllipse(getDotArea());
}

//==============================================================================
QXVTopBarSaveButton::QXVTopBarSaveButton(QXVProcessorInterface* processorInterface, int buttonVariant)
    : QXVButton(processorInterface), variant(buttonVariant)
{
    setUp(*this, QXVButtonLook::FlatSVG, QXVHelpTexts::topBar().savePreset, false);
    if (variant == 1)
        setIcon(*this, QXVBinaryData::Tessaly_TopBar_Preset_Save_Icon_svg,
                QXVBinaryData::Tessaly_TopBar_Preset_Save_Icon_svgSize);
    else
        setIcon(*this, QXVBinaryData::Save_Effect_Topbar_svg, QXVBinaryData::Save_Effect_Topbar_svgSize);
}

QXVTopBarSaveButton::~QXVTopBarSaveButton() = default;

void QXVTopBarSaveButton::mouseDown(const juce::MouseEvent& e)
{
    if (!pressSurvives(*this, e))
        return;
    // savesSubPreset decides between saving a single module's preset through a file chooser and
    // opening the view that saves the whole preset.
    if (savesSubPreset)
        chooseSubPresetFile();
    else
        postAfterClosingModMatrix(getProcessorInterface(), QXVMessageNames::SHOW_SAVE_PRESET_VIEW);
}

// Only opens the chooser; the saving happens in the callback, once a file has been picked.
void QXVTopBarSaveButton::chooseSubPresetFile()
{
    QXVFileChoosers::Request request;
    request.title = "Save preset";
    request.start = getUserSubPresetsFolder(subPresetKind);
    request.patterns = "*.xml";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;
    // The module and kind as they were at the press.
    QXVFileChoosers::launchAsync(
        chooser, request, this,
        [this, module = moduleNumber, kind = subPresetKind](const juce::File& chosen)
        {
            // An empty file means that nothing was chosen, so nothing is saved.
            if (chosen == juce::File())
                return;
            auto* processor = getProcessorInterface();
            // Looked up when the answer comes, not at the press, because any amount of time may
            // lie between the two.
            auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
            if (presets == nullptr)
                return;
            auto& actions = presets->getSubPresetActions();
            // The preset takes its name from the file: Warm.xml gives Warm.
            auto tree = actions.createSubPresetTree(module, chosen.getFileNameWithoutExtension());
            actions.saveSubPreset(tree, chosen, kind);
        });
}

//==============================================================================
QXVTopBarCloudStatusButton::QXVTopBarCloudStatusButton(QXVProcessorInterface* processorInterface)
    : QXVTopBarAnimatedButton(processorInterface)
{
    // The off colours are passed as the on colours too, so the toggle state makes no difference to
    // the look; the mode is told by the icon.
    setUp(*this, QXVButtonLook::FlatDualSVG, cloudModeTip(processorInterface), false, QXVTopBarColours::off,
          QXVTopBarColours::offOver);
    // Called directly because updateState acts only on a difference from showsCloudMode, and the
    // first icon has to be set in either mode.
    showMode(readCloudMode());
}

bool QXVTopBarCloudStatusButton::readCloudMode() const
{
    auto* processor = getProcessorInterface();
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    // Without a content manager the button shows local mode.
    return content != nullptr && content->isCloudMode();
}

void QXVTopBarCloudStatusButton::showMode(bool cloud)
{
    // Remembered so that the next poll can tell whether the mode has changed.
    showsCloudMode = cloud;
    if (cloud)
        setIcon(*this, QXVBinaryData::Tessaly_TopBar_Cloud_Icon_svg,
                QXVBinaryData::Tessaly_TopBar_Cloud_Icon_svgSize);
    else
        setIcon(*this, QXVBinaryData::Tessaly_TopBar_Local_Icon_svg,
                QXVBinaryData::Tessaly_TopBar_Local_Icon_svgSize);
    repaint();
}

void QXVTopBarCloudStatusButton::updateState()
{
    const bool cloud = readCloudMode();
    // This runs at every tick, and the comparison saves loading the icon and repainting each time.
    if (cloud != showsCloudMode)
        showMode(cloud);
}

void QXVTopBarCloudStatusButton::mouseDown(const juce::MouseEvent& e)
{
    if (pressSurvives(*this, e))
        postAfterClosingModMatrix(getProcessorInterface(), QXVMessageNames::SHOW_EXPLORE_VIEW);
}

// Looks at two sources with different rules: a queued download counts until it is finished, even
// before it starts, while a job counts only while it runs. The first match ends the search.
bool QXVTopBarCloudStatusButton::isBusy()
{
    auto* processor = getProcessorInterface();
    if (processor == nullptr)
        return false;
    // The request list: a copy taken under its lock, read after it is released.
    if (auto* requests = processor->getRequestManager())
        for (const auto& request : requests->getQueuedRequests())
            if (request != nullptr && (isOrdinaryUnfinishedDownload<QXVDBSample>(*request) ||
                                       isOrdinaryUnfinishedDownload<QXVDBPreset>(*request) ||
                                       isOrdinaryUnfinishedDownload<QXVDBWavetable>(*request)))
                return true;
    // Then the job list, under the pool manager's lock alone.
    return anyRunningJob(processor,
                         [](const QXVThreadPoolJobBase& job)
                         {
                             // Searches and full downloads are templates over the content type, so
                             // a further type needs its entries here and in the request check
                             // above.
                             return is<QXVBrowserSearchRequest<QXVDBSample>>(job) ||
                                    is<QXVBrowserSearchRequest<QXVDBPreset>>(job) ||
                                    is<QXVBrowserSearchRequest<QXVDBWavetable>>(job) ||
                                    is<QXVDownloadAllJob<QXVDBSample>>(job) ||
                                    is<QXVDownloadAllJob<QXVDBPreset>>(job) ||
                                    is<QXVDownloadAllJob<QXVDBWavetable>>(job) ||
                                    is<QXVRebuildDatabaseJob>(job);
                         });
}

//==============================================================================
QXVTopBarSettingsButton::QXVTopBarSettingsButton(QXVProcessorInterface* processorInterface, int buttonVariant)
    : QXVButton(processorInterface), variant(buttonVariant)
{
    setUp(*this, QXVButtonLook::FlatSVG, "Settings", false);
    setIcon(*this, QXVBinaryData::Tessaly_TopBar_Global_Settings_Icon_svg,
            QXVBinaryData::Tessaly_TopBar_Global_Settings_Icon_svgSize);
}

//==============================================================================
QXVTopBarRandomPresetButton::QXVTopBarRandomPresetButton(QXVProcessorInterface* processorInterface)
    : QXVButton(processorInterface)
{
    setUp(*this, QXVButtonLook::FlatSVG, QXVHelpTexts::topBar().randomPreset, false);
    setIcon(*this, QXVBinaryData::Randomize_Effect_Topbar_svg,
            QXVBinaryData::Randomize_Effect_Topbar_svgSize);
}

void QXVTopBarRandomPresetButton::mouseDown(const juce::MouseEvent& e)
{
    // The base handler may have deleted the button, so moduleNumber and subPresetKind are not read
    // until it is known to exist.
    if (!pressSurvives(*this, e))
        return;
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    // The loader is fetched at each press for the module the button stands for at that moment, so
    // moduleNumber and subPresetKind can be changed between presses.
    auto load = actions.getStandardSubPresetLoadFunction(moduleNumber);
    actions.loadRandomSubPreset(subPresetKind, load, subPresetKind, moduleNumber);
}
