#pragma once

#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/sources/QXVSmartOscPanel.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The Engine page's sound sources, one engine tab at a time: tab 0 the two
// wavetable oscillators side by side, 1 the granulator across the width, 2
// the sub-oscillator beside the sampler. It follows INSTRUMENT_VIEW_TAB_CLICKED
// for the engine tabs (the tab bar's other three belong to the filter and
// modulation area), keeps the tab in the session tree and records
// "panel_opened" when the tab changes. After a preset load it moves to a tab
// whose sources are on when the stored one shows none. At construction it
// posts the session's tab, so that it and the tab bar return to it. The
// granulator, sub-oscillator and sampler panels are built when their tab first
// shows (or when asked for), each at its place in the z-order; once built, a
// panel stays alive, and a hidden one holds no frame callback. Message thread.
class QXVEngineArea : public QXVComponent
{
public:
    static constexpr int columnWidth = 340;
    static constexpr int panelHeight = 406;
    static constexpr int inset = 7;

    explicit QXVEngineArea(QXVProcessorInterface* processorInterface);
    ~QXVEngineArea() override;

    void resized() override;
    void visibilityChanged() override;
    void handleMessage(const QXVMessage* message) override;

    // The session's engine tab: 0 when absent; a value outside 0 .. 2 (a
    // hand-edited or foreign project) reads 0 with a warning.
    static int storedEngineTab(QXVProcessorInterface* processorInterface);
    int getSelectedTab() const { return storedEngineTab(getProcessorInterface()); }

    // The name "panel_opened" carries for engine tab 0 .. 2, empty for others.
    static const char* analyticsNameOf(int tab) noexcept;

    // Whether a source shows on the tab is on (the synth node's on/off
    // properties, which the panels' power buttons are bound to).
    bool isSourceOn(int source) const;

    // Suspends the frame callbacks of the panels of a hidden tab, or of all
    // five while the area or its page is hidden, and lifts the others'.
    void updatePanelFrameCallbacks();

    QXVOscillatorPanel& getOscillatorPanel(int index) noexcept
    {
        return index == 2 ? *oscillatorPanel2 : *oscillatorPanel1;
    }
    QXVOscillatorPanel& getWavetablePanel(int index) noexcept { return getOscillatorPanel(index); }
    // Built first when asked for, hidden unless their tab shows.
    QXVGranulatorPanel& getGranulatorPanel();
    QXVSmartOscPanel& getSmartOscPanel();
    QXVSamplerPanel& getSamplerPanel();
    // Whether the panel of source 2 .. 4 is built yet (sources 0 and 1 always are).
    bool isPanelBuilt(int source) const noexcept { return panelOf(source) != nullptr; }

private:
    // The panel of source 0 .. 4, null while not built.
    juce::Component* panelOf(int source) const noexcept;
    // Builds the panel of source 2 .. 4 if it is not yet, hidden, laid out
    // and in front of the panels of lower sources and behind the others.
    juce::Component& buildPanel(int source);
    void layOutPanel(int source);
    void selectTab(const juce::var& value);
    void correctTabAfterPresetLoad();
    void postTab(int tab);

    // Destroyed in reverse: the sampler first, oscillator panel 1 last.
    std::unique_ptr<QXVOscillatorPanel> oscillatorPanel1, oscillatorPanel2;
    std::unique_ptr<QXVGranulatorPanel> granulatorPanel;
    std::unique_ptr<QXVSmartOscPanel> smartOscPanel;
    std::unique_ptr<QXVSamplerPanel> samplerPanel;

    JUCE_DECLARE_NON_COPYABLE(QXVEngineArea)
};
