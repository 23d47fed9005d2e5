#pragma once

#include "ui/instrument/QXVOnboardingViewBase.h"

#include <string>

// The product's onboarding view: the fifteen walkthrough steps, the two
// tracks ("Design sounds" through the Engine and Effects pages, "Explore
// presets" through the Explore and Play pages) and the bus reactions that move
// the walkthrough on when the user does what a step asks. Opened by
// BEGIN_ONBOARDING at a given step. Message thread only.
class QXVTessalyOnboardingView : public QXVOnboardingViewBase
{
public:
    enum Track
    {
        noTrack = 0,
        designSounds = 1,
        explorePresets = 2
    };

    // The two factory preset packs a walkthrough may open on.
    static constexpr const char* factoryPackUuids[2] = {"fadd9b35-eadc-0000-0000-000000000000",
                                                        "fadd9b2b-bc00-0000-0000-000000000000"};

    explicit QXVTessalyOnboardingView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyOnboardingView() override;

    void startWalkthrough(int startStep) override;
    void addSteps() override;
    std::string getExitStepName() override;
    // The step's name in analytics; "" outside 0 to 14.
    static std::string stepName(int step);

    // Ignored while the view is hidden; HIDE_ALL_FLOATING_PANELS never hides it.
    void handleMessage(const QXVMessage* message) override;

    int getTrack() const noexcept { return track; }

private:
    void post(const char* name, const juce::var& value1 = {}, const juce::var& value2 = {});
    void chooseTrack(Track chosen);
    // Opens the preset browser on a factory pack when its query names none.
    void pickStartingPack();

    int track = noTrack;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyOnboardingView)
};
