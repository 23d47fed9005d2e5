#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVButton;
class QXVKnobContainer;
class QXVParameterLabel;
class QXVTessalyNode;

// A small oscilloscope of the synth engine's output: it is an active viewer
// of the node's oscilloscope only while it shows (checked every frame), and
// draws the newest captured block as a violet band. Message thread.
class QXVMixerPanelScope : public QXVComponent
{
public:
    static constexpr int pointsPerColumn = 4;

    explicit QXVMixerPanelScope(QXVProcessorInterface* processorInterface);
    ~QXVMixerPanelScope() override;

    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    // One frame's work; the frame callback passes whether the scope shows on a window.
    void step(bool showing);

    QXVTessalyNode* getNode() const noexcept { return node; }
    bool isRegistered() const noexcept { return registered; }
    int getPaintCount() const noexcept { return paintCount; }
    // The waveform drawn (the newest capture that differed from the one before).
    const juce::Path& getDrawnPath() const noexcept { return drawnPath; }
    QXVBackdrop& getBackdrop() noexcept { return backdrop; }

private:
    QXVTessalyNode* node = nullptr;
    juce::Path clipPath, drawnPath;
    QXVBackdrop backdrop{*this};
    juce::ColourGradient fill;
    bool registered = false;
    int paintCount = 0;
};

// The "Mix" page of the filter and modulation area: one strip per sound
// source (on/off, exclusive solo, direct out and level), the engine output
// scope and the engine output level. Size 286 x 406. Message thread.
class QXVMixerPanel : public QXVComponent
{
public:
    static constexpr int synthModule = 52;
    static constexpr int numRows = 5;
    static constexpr int outputParameter = 1208;
    static constexpr juce::uint32 veilColour = QXVPalette::mixerPanel::veil;

    class SourceRow : public QXVComponent, public QXVValueTreeControlBase
    {
    public:
        SourceRow(QXVProcessorInterface* processorInterface, int index, QXVMixerPanel* panel);
        ~SourceRow() override;

        void paintOverChildren(juce::Graphics& g) override;
        void resized() override;

        int getIndex() const noexcept { return index; }
        bool isSourceOn() const;
        QXVButton& getNameButton() noexcept { return *nameButton; }
        QXVButton& getSoloButton() noexcept { return *soloButton; }
        QXVButton& getDirectOutButton() noexcept { return *directOutButton; }
        QXVKnobContainer& getLevelKnob() noexcept { return *levelKnob; }

    protected:
        void onPropertyValueChanged(const juce::Identifier& property) override;

    private:
        void _setSoloButtonStyle(QXVButton* button);
        void soloClicked();

        const int index;
        QXVMixerPanel* const panel;
        juce::Path veilPath;
        std::unique_ptr<QXVButton> nameButton;
        std::unique_ptr<QXVButton> soloButton;
        std::unique_ptr<QXVButton> directOutButton;
        std::unique_ptr<QXVKnobContainer> levelKnob;

        JUCE_DECLARE_NON_COPYABLE(SourceRow)
    };

    explicit QXVMixerPanel(QXVProcessorInterface* processorInterface);
    ~QXVMixerPanel() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    // A hidden page's scope leaves the oscilloscope and runs no frame callback.
    void visibilityChanged() override;

    SourceRow& getRow(int k) noexcept { return *rows[static_cast<size_t>(k)]; }
    QXVMixerPanelScope& getScope() noexcept { return *scope; }
    QXVKnobContainer& getOutputSlider() noexcept { return *outputSlider; }
    QXVParameterLabel& getOutputLabel() noexcept { return *outputLabel; }
    int getPaintCount() const noexcept { return paintCount; }

private:
    std::vector<std::unique_ptr<SourceRow>> rows;
    std::unique_ptr<QXVMixerPanelScope> scope;
    std::unique_ptr<QXVKnobContainer> outputSlider;
    std::unique_ptr<QXVParameterLabel> outputLabel;
    QXVDrawnSizeImage backplate;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVMixerPanel)
};
