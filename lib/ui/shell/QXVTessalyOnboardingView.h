#pragma once

#include "ui/instrument/QXVOnboardingViewBase.h"

// The product's onboarding view: the guided walkthrough over the main view,
// opened by BEGIN_ONBOARDING at a given step. Message thread only.
class QXVTessalyOnboardingView : public QXVOnboardingViewBase
{
public:
    explicit QXVTessalyOnboardingView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyOnboardingView() override;

    void startWalkthrough(int startStep) override;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyOnboardingView)
};
