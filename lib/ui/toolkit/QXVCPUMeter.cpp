/*
 * Shows the processor's load as a coloured bar with a percentage, and on a press a menu of facts
 * about the format, timing and buses. applySetting is the one switch: it reads the developer
 * setting at construction and again on a message, and turns the processor's profiling, the frame
 * callback and the mouse repaints on or off together. While on, the frame callback takes over the
 * load and paint draws from it.
 */
#include "QXVCPUMeter.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVMenus.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

#include <juce_dsp/juce_dsp.h>

QXVCPUMeter::QXVCPUMeter(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    applySetting();
    listenForMessage(QXVMessageNames::PROCESSOR_PROFILING_CHANGED);
}

QXVCPUMeter::~QXVCPUMeter()
{
    // Profiling ends with the meter, whatever the setting says; the constructor of another meter
    // applies the setting again.
    if (auto* processor = getProcessorInterface())
        processor->setProfilingEnabled(false);
}

void QXVCPUMeter::applySetting()
{
    auto* processor = getProcessorInterface();
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    const bool on = settings != nullptr && settings->getDevFeature("PROCESSOR_PROFILING");
    // The loads are cleared only on a real change, so a repeated message leaves the bar as it
    // stands, and switching on again does not start from an old reading.
    if (on != profilingEnabled)
    {
        profilingEnabled = on;
        presentLoad = previousLoad = 0.0f;
    }
    if (processor != nullptr)
        processor->setProfilingEnabled(on);
    setCallVBlankCallback(on);
    setRepaintsOnMouseActivity(on);
    repaint();
}

void QXVCPUMeter::handleMessage(const QXVMessage*)
{
    applySetting();
}

void QXVCPUMeter::vBlankCallback(double)
{
    auto* processor = getProcessorInterface();
    if (processor == nullptr)
        return;
    const auto load = processor->getCpuLoad();
    // Compares with the last load taken over, not the last one read, so a slow drift adds up. From
    // 0.500, a reading of 0.506 is passed over, and 0.512 is then taken.
    if (std::abs(load - presentLoad) > 0.01f)
    {
        presentLoad = load;
        repaint();
    }
}

juce::Colour QXVCPUMeter::barColour(float m)
{
    const juce::Colour low(0xff8d7aff), high(0xffff4647);
    if (m >= 1.0f)
        return high;
    if (m < 0.75f)
        return low;
    // Maps 0.75 to 1 onto a quarter turn, so the colour moves quickly at first and settles near
    // the top. A load of 0.875 gives a sine of about 0.71, some 71% of the way to the high colour.
    // The returns above keep the angle between 0 and half of pi, within the range the
    // approximation is made for.
    const auto t =
        juce::dsp::FastMathApproximations::sin((m - 0.75f) * 4.0f * juce::MathConstants<float>::pi / 2.0f);
    return low.interpolatedWith(high, t);
}

void QXVCPUMeter::paint(juce::Graphics& g)
{
    if (!profilingEnabled)
        return;
    // Peak hold for one paint: a drop shows once at the old height.
    const auto m = juce::jmax(presentLoad, previousLoad);
    // After a fall from 0.80 to 0.30 this paint draws 80%, and the next one, whatever causes it,
    // draws 30%.
    previousLoad = presentLoad;
    lastText = paintLoad(g, getWidth(), getHeight(), m, isMouseOver(false));
}

juce::String QXVCPUMeter::paintLoad(juce::Graphics& g, int width, int height, float m, bool hovered)
{
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    juce::Graphics::ScopedSaveState saved(g);
    juce::Path clip;
    clip.addRoundedRectangle(0.0f, 0.0f, w, h, 4.0f);
    g.reduceClipRegion(clip);
    g.fillAll(QXVPalette::grey9);
    g.setColour(barColour(m));
    // A load above 1 makes the bar wider than the component and the clip cuts it off, while the
    // text still gives the full figure, such as 120%.
    g.fillRect(0.0f, 0.0f, w * m, h);
    if (hovered)
        g.fillAll(QXVPalette::grey2.withAlpha(juce::uint8(0x1a)));
    const auto text = juce::String(juce::roundToInt(m * 100.0f)) + "%";
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey2);
    g.drawText(text, juce::Rectangle<int>(0, 0, width, height), juce::Justification::centred, true);
    return text;
}

juce::String QXVCPUMeter::formatName(juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
    case juce::AudioProcessor::wrapperType_Undefined:
        return "Undefined";
    case juce::AudioProcessor::wrapperType_VST:
        return "VST";
    case juce::AudioProcessor::wrapperType_VST3:
        return "VST3";
    case juce::AudioProcessor::wrapperType_AudioUnit:
        return "AU";
    case juce::AudioProcessor::wrapperType_AudioUnitv3:
        return "AUv3";
    case juce::AudioProcessor::wrapperType_AAX:
        return "AAX";
    case juce::AudioProcessor::wrapperType_Standalone:
        return "Standalone";
    case juce::AudioProcessor::wrapperType_Unity:
        return "Unity";
    case juce::AudioProcessor::wrapperType_LV2:
        return "LV2";
    default:
        return {};
    }
}

// Each item is added disabled, as information only. Without a processor the menu comes back empty.
juce::PopupMenu QXVCPUMeter::buildMenu() const
{
    juce::PopupMenu menu;
    auto* processorInterface = getProcessorInterface();
    auto* processor = processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
    if (processor == nullptr)
        return menu;
    const auto rate = processor->getSampleRate();
    const int latency = processor->getLatencySamples();
    menu.addItem(formatId, "Format: " + formatName(processor->wrapperType), false);
    menu.addSeparator();
    menu.addItem(sampleRateId, "Sample rate: " + juce::String(juce::roundToInt(rate)) + " Hz", false);
    menu.addItem(blockSizeId, "Block size: " + juce::String(processor->getBlockSize()) + " samples", false);
    // 512 samples at 48000 Hz give 10.7 ms. A rate of 0, as before playback is prepared, gives 0.0
    // ms instead of a division by zero.
    const auto ms = rate > 0.0 ? latency / rate * 1000.0 : 0.0;
    menu.addItem(latencyId, "Latency: " + juce::String(latency) + " samples (" + juce::String(ms, 1) + " ms)",
                 false);
    // Numbers the items that may be absent: with a tempo shown, BPM takes 5 and the first listed
    // bus 6; without one, that bus takes 5.
    int id = 5;
    const auto bpm = processorInterface->getHostBpm();
    if (bpm > 0.0f)
        menu.addItem(id++, "BPM: " + juce::String(bpm, 2), false);
    menu.addSeparator();
    for (const bool input : {true, false})
        for (int b = 0; b < processor->getBusCount(input); ++b)
            if (auto* bus = processor->getBus(input, b))
            {
                const auto layout = bus->getCurrentLayout();
                // A disabled bus has a layout of no channels and is left out.
                if (layout.size() > 0)
                    menu.addItem(id++, bus->getName() + ": " + layout.getDescription(), false);
            }
    return menu;
}

void QXVCPUMeter::mouseDown(const juce::MouseEvent&)
{
    if (!profilingEnabled)
        return;
    // The result handler is empty because no item in the menu can be chosen.
    QXVMenus::showAsync(buildMenu(), juce::PopupMenu::Options().withTargetComponent(this), this, [](int) {});
}
