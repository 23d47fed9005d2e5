#include "QXVOnboardingViewBase.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

#include <QXVBinaryData.h>

#include <nlohmann/json.hpp>

namespace
{
void post(QXVProcessorInterface* processorInterface, const char* name)
{
    if (processorInterface == nullptr)
        return;
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(name, {}, {}, {}, {});
}
} // namespace

QXVOnboardingViewBase::QXVOnboardingViewBase(QXVProcessorInterface* processorInterface)
    : QXVFloatingPanelBase(processorInterface), walkthroughFlow(processorInterface)
{
    setComponentID(componentId);
    setInterceptsMouseClicks(false, true);
    if (processorInterface != nullptr)
        if (auto* settings = processorInterface->getGlobalInfo())
            settings->setPropertyIfAbsent(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED, false);

    walkthroughFlow.setFinishStep(finishStep);
    walkthroughFlow.setLogo(
        QXVSvg(QXVBinaryData::Tessaly_Logo_No_Icon_svg, QXVBinaryData::Tessaly_Logo_No_Icon_svgSize));
    walkthroughFlow.onFinish = [this] { walkthroughFinished(); };
    addAndMakeVisible(walkthroughFlow);
}

QXVOnboardingViewBase::~QXVOnboardingViewBase()
{
    walkthroughFlow.onFinish = nullptr;
}

void QXVOnboardingViewBase::resized()
{
    QXVFloatingPanelBase::resized();
    walkthroughFlow.setBounds(getLocalBounds());
    if (walkthroughFlow.getNumSteps() == 0)
        addSteps();
}

void QXVOnboardingViewBase::startWalkthrough(int startStep)
{
    // Steps are normally built at the first layout; a start before it builds them here.
    if (walkthroughFlow.getNumSteps() == 0)
        addSteps();
    // A step the walkthrough does not hold would end it at once (or show a
    // stale step): it begins at the welcome instead.
    if (walkthroughFlow.findStep(startStep) == nullptr)
    {
        if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::WARN << "Walkthrough has no step " << startStep << "; starting at the first";
        startStep = 0;
    }
    auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    const bool completed =
        settings != nullptr &&
        static_cast<bool>(settings->getProperty(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED, false));
    restoreTooltipsOnFinish = !completed;
    // A start during a run keeps the setting the run began with (it is off by now).
    if (!walkthroughRunning)
        tooltipsBeforeStart =
            settings == nullptr ||
            static_cast<bool>(settings->getProperty(globalSettingsKeys().TOOLTIP_STATE, true));
    walkthroughRunning = true;
    post(processorInterface, QXVMessageNames::CLOSE_MOD_MATRIX);
    if (settings != nullptr)
        settings->setProperty(globalSettingsKeys().TOOLTIP_STATE, false);
    post(processorInterface, QXVMessageNames::TOOLTIP_STATE_CHANGED);
    if (auto* modulation =
            processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr)
    {
        auto& highlight = modulation->getHighlightState();
        highlight.resetToDefaultHighlight();
        highlight.resetSelectedModulator();
    }
    walkthroughFlow.showStep(startStep);
    // Laid out again now that the buttons have their heights.
    walkthroughFlow.updateLayout();
    walkthroughFlow.setVisible(true);
    walkthroughFlow.setExitStep(walkthroughFlow.getShownStep());
    setVisible(true);
}

void QXVOnboardingViewBase::walkthroughFinished()
{
    // Only the walkthrough hides: the view stays, drawing nothing and letting
    // every click through.
    walkthroughRunning = false;
    auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    if (!restoreTooltipsOnFinish)
    {
        // A later run reports nothing, but gives the user's tooltip setting back.
        if (settings != nullptr)
            settings->setProperty(globalSettingsKeys().TOOLTIP_STATE, tooltipsBeforeStart);
        post(processorInterface, QXVMessageNames::TOOLTIP_STATE_CHANGED);
        return;
    }
    if (settings != nullptr)
        settings->setProperty(globalSettingsKeys().TOOLTIP_STATE, true);
    post(processorInterface, QXVMessageNames::TOOLTIP_STATE_CHANGED);
    const auto name = getExitStepName();
    if (!name.empty() && processorInterface != nullptr)
        if (auto* analytics = processorInterface->getAnalyticsManager())
            analytics->postEvent("v3_onboarding_exited",
                                 nlohmann::json{{"exit_step_name", name},
                                                {"exit_step", walkthroughFlow.getExitStep()},
                                                {"num_steps", walkthroughFlow.getNumSteps()}});
    if (settings != nullptr)
        settings->setProperty(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED, true);
}
