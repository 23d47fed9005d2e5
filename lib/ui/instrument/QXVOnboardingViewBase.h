#pragma once

#include "ui/instrument/QXVFloatingPanelBase.h"

// The base of the product's onboarding view: a floating panel named
// "OnboardingView" among the main view's children that runs the guided
// walkthrough from a given step. Message thread only.
class QXVOnboardingViewBase : public QXVFloatingPanelBase
{
public:
    static constexpr const char* componentId = "OnboardingView";

    explicit QXVOnboardingViewBase(QXVProcessorInterface* processorInterface)
        : QXVFloatingPanelBase(processorInterface)
    {
        setComponentID(componentId);
    }
    ~QXVOnboardingViewBase() override = default;

    // Starts the walkthrough at the step (0 the first).
    virtual void startWalkthrough(int startStep) = 0;
};
