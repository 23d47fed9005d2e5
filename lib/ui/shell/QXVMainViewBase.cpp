/*
 * Holds the account view and the issue view as panels that cover the whole main view, and reacts
 * to messages that open or close the account view or begin onboarding. The constructor fills
 * floatingPanels, and both the stacking and the layout work from that list.
 */
#include "QXVMainViewBase.h"

#include "constants/QXVMessageNames.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/instrument/QXVOnboardingViewBase.h"

#include <cmath>
#include <limits>

namespace
{
// The start step a message asks for: 0 when its value is empty; a number out
// of the int range is limited to it.
int stepOf(const juce::var& value)
{
    if (value.isVoid())
        return 0;
    if (value.isDouble())
    {
        const double step = value;
        // Tested before the limit, since NaN passes through comparisons and has no int value.
        if (std::isnan(step))
            return 0;
        // Limited while still a double, because converting one outside the int range is undefined:
        // 1e12 becomes 2147483647, and 3.7 becomes 3.
        return static_cast<int>(juce::jlimit(static_cast<double>(std::numeric_limits<int>::min()),
                                             static_cast<double>(std::numeric_limits<int>::max()), step));
    }
    return static_cast<int>(value);
}
} // namespace

QXVMainViewBase::QXVMainViewBase(QXVProcessorInterface* processorInterface, const void* headerImageData,
                                 size_t headerImageSize, const QXVCredits::CreditsList& credits)
    : QXVComponent(processorInterface),
      accountView(processorInterface, QXVViewSizeDefines::Large, credits, headerImageData, headerImageSize),
      actionableIssueView(processorInterface)
{
    accountView.setVisible(false);
    addChildComponent(accountView);
    // The issue view decided its own visibility when it was made.
    addChildComponent(actionableIssueView);
    floatingPanels = {&accountView, &actionableIssueView};

    listenForMessage(QXVMessageNames::OPEN_ACCOUNT_VIEW);
    listenForMessage(QXVMessageNames::CLOSE_ACCOUNT_VIEW);
    listenForMessage(QXVMessageNames::BEGIN_ONBOARDING);

    bringFloatingPanelsToFront();
}

QXVMainViewBase::~QXVMainViewBase()
{
    // The list points at members, so it is emptied before they are destroyed.
    floatingPanels.clear();
}

// Adding a child again puts it on top, so the panels end up above the other children in list
// order, the issue view last and highest. Children added in front later cover them until this is
// called again. Hidden panels stay hidden.
void QXVMainViewBase::bringFloatingPanelsToFront()
{
    for (auto* panel : floatingPanels)
    {
        const bool visible = panel->isVisible();
        removeChildComponent(panel);
        addChildComponent(panel);
        panel->setVisible(visible);
    }
}

void QXVMainViewBase::resized()
{
    for (auto* panel : floatingPanels)
        panel->setBounds(getLocalBounds());
}

void QXVMainViewBase::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::OPEN_ACCOUNT_VIEW)
    {
        accountView.setVisible(true);
        // False raises the view without taking the keyboard focus.
        accountView.toFront(false);
    }
    else if (message->name == QXVMessageNames::CLOSE_ACCOUNT_VIEW)
        accountView.setVisible(false);
    else if (message->name == QXVMessageNames::BEGIN_ONBOARDING)
    {
        auto* onboarding =
            dynamic_cast<QXVOnboardingViewBase*>(findChildWithID(QXVOnboardingViewBase::componentId));
        // Without an onboarding child the message is ignored and the open panels stay as they are.
        if (onboarding == nullptr)
            return;
        const int startStep = stepOf(message->value1);
        _hideAllFloatingPanels(processorInterface);
        onboarding->startWalkthrough(startStep);
    }
}

void QXVMainViewBase::_hideAllFloatingPanels(QXVProcessorInterface* processorInterface)
{
    if (processorInterface == nullptr)
        return;
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(QXVMessageNames::HIDE_ALL_FLOATING_PANELS, {}, {}, {}, {});
}
