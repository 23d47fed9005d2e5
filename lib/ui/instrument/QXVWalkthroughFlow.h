#pragma once

#include "constants/QXVViewColours.h"
#include "ui/instrument/QXVWalkthroughStep.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include "ui/toolkit/QXVSvg.h"

#include <functional>
#include <unordered_map>
#include <vector>

// The walkthrough over the whole editor: a map of numbered steps, the step on
// show, and the callout's two buttons and close cross. It dims the editor
// around the step's highlight and rings it; clicks inside the highlight reach
// the control below (except in the step's blocked area), all others stop here.
// The callout is a card with a drop shadow: a title bar, or the product's
// logo over a separator, above the step's text. Message thread only.
class QXVWalkthroughFlow : public QXVComponent
{
public:
    static constexpr juce::uint32 dimColour = QXVPalette::walkthroughFlow::dim;
    static constexpr juce::uint32 highlightColour = QXVPalette::walkthroughFlow::highlight;
    static constexpr int buttonRowHeight = 40;
    static constexpr juce::uint32 titleBarColour = QXVPalette::walkthroughFlow::titleBar;
    static constexpr juce::uint32 textColour = QXVPalette::walkthroughFlow::text;

    explicit QXVWalkthroughFlow(QXVProcessorInterface* processorInterface);
    ~QXVWalkthroughFlow() override;

    // Stores a copy of the record under the number, replacing an earlier one.
    void addStep(int number, const QXVWalkthroughStep& step);
    // The stored record of the number, a default one inserted when missing.
    QXVWalkthroughStep& stepAt(int number);
    // The stored record, or null.
    const QXVWalkthroughStep* findStep(int number) const;
    QXVWalkthroughStep* findStep(int number);
    int getNumSteps() const noexcept { return static_cast<int>(steps.size()); }
    // The numbers of the stored steps in the order they were first added.
    const std::vector<int>& getStepNumbers() const noexcept { return stepNumbers; }

    // A negative number does nothing. A number without a step ends the
    // walkthrough (hidden, finish callback run). Otherwise the step goes on
    // show: its onShow runs, then the callout and highlight are laid out.
    void showStep(int number);
    // Shows the nextStep of the step on show.
    void showNextStep();
    // When the step on show is the number, shows its nextStep and records the
    // step then on show as the exit step; otherwise nothing.
    void advanceFromStep(int number);
    // The close cross: before the finish step it shows the finish step,
    // otherwise it ends the walkthrough.
    void close();

    int getShownStep() const noexcept { return shownStep; }
    int getFinishStep() const noexcept { return finishStep; }
    void setFinishStep(int step) noexcept { finishStep = step; }
    int getExitStep() const noexcept { return exitStep; }
    void setExitStep(int step) noexcept { exitStep = step; }

    // Run each time the walkthrough ends.
    std::function<void()> onFinish;

    void setLogo(const QXVSvg& image) { logo = image; }
    const QXVSvg& getLogo() const noexcept { return logo; }

    QXVButton& getNextButton() noexcept { return nextButton; }
    QXVButton& getSecondNextButton() noexcept { return secondNextButton; }
    QXVButton& getCloseButton() noexcept { return closeButton; }

    // The callout's place, the highlight's outline (with its connector line)
    // and the area left clear, all in the flow's coordinates.
    juce::Rectangle<float> getCalloutBounds() const noexcept { return callout; }
    const juce::Path& getHighlightOutline() const noexcept { return highlightOutline; }
    const juce::Path& getCutOut() const noexcept { return cutOut; }
    const std::vector<juce::Path>& getExtraOutlines() const noexcept { return extraOutlines; }
    const juce::TextLayout& getBodyLayout() const noexcept { return bodyLayout; }
    const QXVShadowRenderer& getShadowRenderer() const noexcept { return shadow; }

    // Lays out the callout, the highlight and the buttons for the step on show.
    void updateLayout();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;

private:
    void finish();
    void runButton(bool primary);
    const QXVWalkthroughStep& shownOrDefault() const;

    std::unordered_map<int, QXVWalkthroughStep> steps;
    std::vector<int> stepNumbers;
    int shownStep = 0;
    int finishStep = 0;
    int exitStep = 0;
    juce::Rectangle<float> callout;
    juce::Path highlightOutline;
    juce::Path cutOut;
    std::vector<juce::Path> extraOutlines;
    QXVSvg logo;
    juce::Path calloutOutline; // relative to the callout's corner, for its shadow
    QXVShadowRenderer shadow;
    juce::TextLayout bodyLayout;
    QXVButton nextButton;
    QXVButton secondNextButton;
    QXVButton closeButton;

    JUCE_DECLARE_NON_COPYABLE(QXVWalkthroughFlow)
};
