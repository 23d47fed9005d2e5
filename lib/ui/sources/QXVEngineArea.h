#pragma once

#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/sources/QXVSmartOscPanel.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The Engine page's sound sources, one engine tab at a time: tab 0 the two
// wavetable oscillators, 1 the granulator, 2 the sub-oscillator beside the
// sampler. It follows INSTRUMENT_VIEW_TAB_CLICKED (an engine tab) and keeps
// the tab in the session; at construction it asks for the session's tab.
// Message thread.
class QXVEngineArea : public QXVComponent
{
public:
    explicit QXVEngineArea(QXVProcessorInterface* processorInterface);
    ~QXVEngineArea() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Shows the panels of engine tab 0 .. 2 and stores the tab; others change nothing.
    void showEngineTab(int tab);
    int getEngineTab() const noexcept { return engineTab; }

    // The session's engine tab: 0 when absent; a value outside 0 .. 2 (a
    // hand-edited or foreign project) reads 0 with a warning.
    static int storedEngineTab(QXVProcessorInterface* processorInterface);

    QXVOscillatorPanel& getWavetablePanel(int index) noexcept
    {
        return index == 2 ? *wavetablePanel2 : *wavetablePanel1;
    }
    QXVGranulatorPanel& getGranulatorPanel() noexcept { return *granulatorPanel; }
    QXVSmartOscPanel& getSmartOscPanel() noexcept { return *smartOscPanel; }
    QXVSamplerPanel& getSamplerPanel() noexcept { return *samplerPanel; }

private:
    std::unique_ptr<QXVOscillatorPanel> wavetablePanel1, wavetablePanel2;
    std::unique_ptr<QXVGranulatorPanel> granulatorPanel;
    std::unique_ptr<QXVSmartOscPanel> smartOscPanel;
    std::unique_ptr<QXVSamplerPanel> samplerPanel;
    int engineTab = 0;
};
