/*
 * Keeps a two-way button in step with the content manager, which owns the mode; the button's
 * toggle state is only a copy of it. A press asks the manager for the opposite mode, and the mode,
 * search-start and result messages each lead back to the same re-read of the manager. Without a
 * manager the button is disabled and shows local mode.
 */
#include "QXVBrowserOnlineIndicator.h"

#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVCloudModeTip.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
QXVBackendContentManagerInterface* contentManager(QXVProcessorInterface* processorInterface)
{
    return processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
}
} // namespace

QXVBrowserOnlineIndicator::QXVBrowserOnlineIndicator(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::OnlineOfflineButton);
    button->setTooltip(cloudModeTip(processorInterface));
    auto* content = contentManager(processorInterface);
    button->setToggleState(content != nullptr && content->isCloudMode(), juce::dontSendNotification);
    // Otherwise JUCE would flip the toggle before onClick runs, and clicked() would ask for the
    // mode already in force.
    button->setClickingTogglesState(false);
    button->onClick = [this] { clicked(); };
    addAndMakeVisible(*button);

    // Triggers resized(), which dereferences the button, so the button must exist by now.
    setSize(indicatorWidth, indicatorHeight);
    for (const char* name :
         {QXVMessageNames::BROWSER_ENTERED_CLOUD_MODE, QXVMessageNames::BROWSER_ENTERED_LOCAL_MODE,
          QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED, QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED,
          QXVMessageNames::NEW_PACK_SEARCH_STARTING, QXVMessageNames::NEW_CONTENT_SEARCH_STARTING})
        listenForMessage(name);
    refresh();
}

QXVBrowserOnlineIndicator::~QXVBrowserOnlineIndicator() = default;

void QXVBrowserOnlineIndicator::clicked()
{
    if (auto* content = contentManager(getProcessorInterface()))
    {
        if (button->getToggleState())
            content->enterLocalMode();
        else
            content->enterCloudMode();
    }
    refresh();
}

void QXVBrowserOnlineIndicator::refresh()
{
    auto* content = contentManager(getProcessorInterface());
    // A running search disables the button even when the mode is resolved.
    const bool enabled = content != nullptr && !content->isAnySearchBusy() && content->isCloudModeResolved();
    const bool cloud = content != nullptr && content->isCloudMode();
    if (button->isEnabled() != enabled)
        button->setEnabled(enabled);
    if (button->getToggleState() != cloud)
        button->setToggleState(cloud, juce::dontSendNotification);
    const auto tip = cloudModeTip(getProcessorInterface());
    if (button->getTooltip() != tip)
        button->setTooltip(tip);
}

// At 300 x 27 the button lands at x 88, y 2, since 5 / 2 truncates.
void QXVBrowserOnlineIndicator::resized()
{
    // The style draws its two tabs in 212 x 22, set against the right edge.
    button->setBounds(getWidth() - 212, (getHeight() - 22) / 2, 212, 22);
}

void QXVBrowserOnlineIndicator::handleMessage(const QXVMessage* message)
{
    // The message's name and values are ignored; refresh() reads the current state instead.
    if (message != nullptr)
        refresh();
}
