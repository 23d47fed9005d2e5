#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A small bar of the processing load, shown while the developer setting
// "PROCESSOR_PROFILING" is on (it follows PROCESSOR_PROFILING_CHANGED); a
// click lists the plug-in's audio configuration. Off, it draws nothing, runs
// no frame callback and ignores clicks. Destroying it switches profiling off
// in the processor. Message thread.
class QXVCPUMeter : public QXVComponent
{
public:
    enum : int
    {
        formatId = 1,
        sampleRateId = 2,
        blockSizeId = 3,
        latencyId = 4
    };

    explicit QXVCPUMeter(QXVProcessorInterface* processorInterface);
    ~QXVCPUMeter() override;

    void vBlankCallback(double timestampSeconds) override;
    void handleMessage(const QXVMessage* message) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // The menu of the configuration (all items disabled).
    juce::PopupMenu buildMenu() const;
    // The wrapper's name, "" for a value outside the framework's list.
    static juce::String formatName(juce::AudioProcessor::WrapperType type);
    // The meter's drawing of a shown load over (0, 0, w, h); returns the text.
    static juce::String paintLoad(juce::Graphics& g, int width, int height, float load, bool hovered);
    // The bar's colour at a shown load.
    static juce::Colour barColour(float load);

    bool isProfilingEnabled() const noexcept { return profilingEnabled; }
    float getPresentLoad() const noexcept { return presentLoad; }
    // The text the last paint drew.
    const juce::String& getLastText() const noexcept { return lastText; }

private:
    void applySetting();

    bool profilingEnabled = false;
    float presentLoad = 0.0f;
    float previousLoad = 0.0f;
    juce::String lastText;
};
