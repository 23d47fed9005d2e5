#pragma once

#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/instrument/QXVWalkthroughFlow.h"

#include <string>

// The base of the product's onboarding view: a floating panel named
// "OnboardingView" among the main view's children that owns the walkthrough,
// builds its steps at the first layout and runs it from a given step. It
// draws nothing itself and takes no clicks (its walkthrough does). At the end
// of a walkthrough only the walkthrough hides; the view stays on show. The
// end of a walkthrough started before one was ever finished turns the
// tooltips back on, reports where the user left, and records the walkthrough
// as done; the end of a later one gives the tooltips the setting they had at
// its start (the user's own choice, which the run had switched off).
// Message thread only.
class QXVOnboardingViewBase : public QXVFloatingPanelBase
{
public:
    static constexpr const char* componentId = "OnboardingView";
    static constexpr int finishStep = 14;

    explicit QXVOnboardingViewBase(QXVProcessorInterface* processorInterface);
    ~QXVOnboardingViewBase() override;

    // Starts the walkthrough at the step: tooltips off, the mod matrix closed,
    // the modulation highlight back to its default, the step and the view shown.
    virtual void startWalkthrough(int startStep);
    // Fills the walkthrough's step map.
    virtual void addSteps() = 0;
    // The name of the step at which the user left the walkthrough ("" for none).
    virtual std::string getExitStepName() = 0;

    void resized() override;

    QXVWalkthroughFlow& getWalkthroughFlow() noexcept { return walkthroughFlow; }
    bool getRestoreTooltipsOnFinish() const noexcept { return restoreTooltipsOnFinish; }
    // From a start to the walkthrough's end.
    bool isWalkthroughRunning() const noexcept { return walkthroughRunning; }

protected:
    // The walkthrough's end: the tooltips return (on, after a first run; as
    // they were, after a later one) and a first run reports and is recorded.
    void walkthroughFinished();

    QXVWalkthroughFlow walkthroughFlow;
    bool restoreTooltipsOnFinish = true;
    // The tooltip setting when the running walkthrough started.
    bool tooltipsBeforeStart = true;
    bool walkthroughRunning = false;

    JUCE_DECLARE_NON_COPYABLE(QXVOnboardingViewBase)
};
