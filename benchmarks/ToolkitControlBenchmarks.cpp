#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "gallery/ControlSheets.h"
#include "gallery/GallerySheets.h"
#include "gallery/KnobSheets.h"
#include "gallery/MarkerSheets.h"
#include "gallery/PadSheets.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "support/ScopedTestFolders.h"
#include "ui/toolkit/QXVAudioThumbnail.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVCPUMeter.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLoadingAnimation.h"
#include "ui/toolkit/QXVThreeStateButton.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/QXVVariableBandpassDisplay.h"

#include <benchmark/benchmark.h>

#include <QXVBinaryData.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The small controls and displays of the toolkit: their paints and frames,
// each beside a plain fill of the same area measured in the same run, and the
// idle cost of a window holding their gallery sheets.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::hasDisplay;
using tessaly::bench::idleCpuPerSecond;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

constexpr juce::uint32 plate = 0xff1c1f24;

juce::Image imageFor(const juce::Component& component, float scale)
{
    return juce::Image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(component.getWidth()) * scale),
                       juce::roundToInt(static_cast<float>(component.getHeight()) * scale), true,
                       juce::SoftwareImageType());
}

// Paints the parent as a window does (through the children's buffers when
// they have them) and returns the milliseconds it took.
double paintParent(juce::Component& parent, juce::Image& image, float scale)
{
    return tessaly::bench::timedPaint(parent, image, scale, false);
}

double fillImage(juce::Image& image)
{
    const auto start = Clock::now();
    image.clear(image.getBounds(), juce::Colour(plate));
    const double ms = milliseconds(Clock::now() - start);
    benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    return ms;
}

// Each measured series' median as <name>_ms and its ratio to the fills'
// median as <name>_ratio, and fill_ms.
void reportMedians(benchmark::State& state,
                   std::initializer_list<std::pair<const char*, const std::vector<double>*>> measured,
                   const std::vector<double>& fills)
{
    const double fill = median(fills);
    state.counters["fill_ms"] = fill;
    for (const auto& [name, values] : measured)
    {
        state.counters[std::string(name) + "_ms"] = median(*values);
        state.counters[std::string(name) + "_ratio"] = median(*values) / std::max(1e-9, fill);
    }
}

int bufferRedraws(juce::Component& component)
{
    auto* cache = dynamic_cast<QXVCachedComponent*>(component.getCachedComponentImage());
    return cache != nullptr ? cache->getBufferRedrawCount() : 0;
}

//==============================================================================
// The controls, one of a kind in a parent of its size.

enum ControlKind
{
    firstDropdown = 0, // 0 to 5: the dropdown's styles
    firstSwitch = 6,   // 6 to 9: the switch's looks, on
    threeStateCircle = 10,
    threeStateIcon = 11,
    readout = 12,
    readoutCaptioned = 13,
    numKinds = 14
};

std::unique_ptr<juce::Component> makeControl(int kind, QXVProcessorInterface* processor)
{
    if (kind < firstSwitch)
    {
        auto d = std::make_unique<QXVDropdown>(processor);
        d->setStyle(static_cast<QXVDropdownLook::Look>(kind));
        const char* const names[] = {"Sine", "Triangle", "Saw", "Square", "Noise"};
        for (int i = 0; i < 5; ++i)
            d->getDropdownBase().addItem(names[i], i + 1);
        d->getDropdownBase().setSelectedId(3, juce::dontSendNotification);
        if (kind == QXVDropdownLook::FlatTextWithLabel)
        {
            d->getStyle().labelText = "Wave";
            d->_updateLookAndFeel();
        }
        d->setSize(kind == QXVDropdownLook::DarkMini ? 120 : 200, 24);
        return d;
    }
    if (kind < threeStateCircle)
    {
        const int style = kind - firstSwitch;
        auto s = std::make_unique<QXVTwoOptionRadioButton>(processor);
        s->setStyle(static_cast<QXVTwoOptionLook::Look>(style));
        s->setOptionTexts("LFO", "ENV");
        s->setToggleState(true, juce::dontSendNotification);
        if (style < 2)
            s->setSize(40, 100);
        else
            s->setSize(100, 30);
        return s;
    }
    if (kind < readout)
    {
        auto b = std::make_unique<QXVThreeStateButton>(processor);
        b->localState = 1;
        if (kind == threeStateIcon)
        {
            b->useIcon = true;
            b->icon = QXVSvg(QXVBinaryData::FX_Power_Button_svg,
                             static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
        }
        return b;
    }
    auto r = std::make_unique<QXVValueReadoutSlider>(processor);
    r->getSlider().setNormalisableRange({0.0, 100.0, 0.5});
    r->setTextConverters([](float v, bool) { return juce::String(v, 1); }, {});
    if (kind == readoutCaptioned)
    {
        r->getLookAndFeelOfSlider().caption = "Rate";
        r->drawBackground = true;
    }
    r->getSlider().setValue(42.5, juce::dontSendNotification);
    r->setSize(96, 20);
    return r;
}

// A control at scale 1 or 2: redrawn with no buffer, its buffer rebuilt after
// a repaint, and a paint through the buffer that hits it (median ms), against
// filling an image of its size. buffered_redraws and buffered_shadow_renders
// count the buffer's redraws and the shadow's blurs over the hits (0 when
// both caches hold; the shadow's cached image is still drawn scaled).
void BM_ControlPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    const int kind = static_cast<int>(state.range(0));
    const auto scale = static_cast<float>(state.range(1));
    auto control = makeControl(kind, &processor);
    juce::Component parent;
    parent.setSize(control->getWidth(), control->getHeight());
    parent.addAndMakeVisible(*control);
    auto image = imageFor(parent, scale);
    const bool buffered = control->getCachedComponentImage() != nullptr;
    auto* shadowed = dynamic_cast<QXVComponent*>(control.get());
    const auto shadowRenders = [&]
    { return shadowed != nullptr ? shadowed->getShadow().getRenderer().getRenderCount() : 0; };
    std::vector<double> redraws, rebuilds, hits, fills;
    int hitRedraws = 0, hitShadowRenders = 0;
    for (auto _ : state)
    {
        QXVComponent::setCachedImageEnabled(*control, false);
        redraws.push_back(paintParent(parent, image, scale));
        QXVComponent::setCachedImageEnabled(*control, true);
        paintParent(parent, image, scale); // the buffer at this scale
        control->repaint();
        rebuilds.push_back(paintParent(parent, image, scale));
        const int before = bufferRedraws(*control), shadowsBefore = shadowRenders();
        hits.push_back(paintParent(parent, image, scale));
        hitRedraws += bufferRedraws(*control) - before;
        hitShadowRenders += shadowRenders() - shadowsBefore;
        fills.push_back(fillImage(image));
    }
    reportMedians(state, {{"unbuffered", &redraws}, {"buffer_rebuild", &rebuilds}, {"buffered", &hits}},
                  fills);
    state.counters["buffered_redraws"] = hitRedraws;
    state.counters["buffered_shadow_renders"] = hitShadowRenders;
    state.counters["buffered_by_default"] = buffered ? 1.0 : 0.0;
}
BENCHMARK(BM_ControlPaint)
    ->ArgsProduct({benchmark::CreateDenseRange(0, numKinds - 1, 1), {1, 2}})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

//==============================================================================
// The thumbnail over the default wave.

std::shared_ptr<QXVInMemorySample> defaultWave()
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(
        new juce::MemoryInputStream(QXVBinaryData::Saw_Square_Sine_wav,
                                    static_cast<size_t>(QXVBinaryData::Saw_Square_Sine_wavSize), false),
        true));
    if (reader == nullptr)
        return nullptr;
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(reader->sampleRate));
    return sample;
}

// A 600 x 100 thumbnail of the default wave (outline or bars): its paint after
// a refresh (the scan of every sample) and a buffered repaint of its parent,
// against filling an image of its size (median ms).
void BM_ThumbnailPaint(benchmark::State& state)
{
    const auto sample = defaultWave();
    if (sample == nullptr)
    {
        state.SkipWithError("the default wave does not decode");
        return;
    }
    juce::Component parent;
    QXVCachedAudioThumbnail thumbnail;
    thumbnail.drawStyle = static_cast<int>(state.range(0));
    thumbnail.source = sample;
    thumbnail.setBounds(0, 0, 600, 100);
    parent.setSize(600, 100);
    parent.addAndMakeVisible(thumbnail);
    auto image = imageFor(parent, 1.0f);
    std::vector<double> scans, hits, fills;
    int hitRedraws = 0;
    for (auto _ : state)
    {
        thumbnail.refresh();
        scans.push_back(paintParent(parent, image, 1.0f));
        const int before = bufferRedraws(thumbnail);
        hits.push_back(paintParent(parent, image, 1.0f));
        hitRedraws += bufferRedraws(thumbnail) - before;
        fills.push_back(fillImage(image));
    }
    state.counters["samples"] = sample->getLength();
    reportMedians(state, {{"paint", &scans}, {"buffered", &hits}}, fills);
    state.counters["buffered_redraws"] = hitRedraws;
}
BENCHMARK(BM_ThumbnailPaint)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

//==============================================================================
// The band-pass display.

// A 400 x 120 display over one or two published stages: a frame after the
// cutoff moved (the designs copied, the curve evaluated and painted) and a
// frame without a change (the publication numbers compared; nothing
// painted), against filling an image of its size (median ms).
// idle_frame_repaints counts the display's buffer redraws over the frames
// without a change (0: they paint nothing).
void BM_BandpassDisplayFrame(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    const bool twoStages = state.range(0) == 2;
    QXVVariableBandpass filter;
    filter.prepare(48000.0f, 512.0f);
    juce::Component parent;
    QXVVariableBandpassDisplay display(&processor);
    display.filter = &filter;
    display.setBounds(0, 0, 400, 120);
    parent.setSize(400, 120);
    parent.addAndMakeVisible(display);
    QXVComponent::setCachedImageEnabled(display, true); // counts the display's paints
    auto image = imageFor(parent, 1.0f);
    const auto publish = [&](float cutoff)
    {
        for (auto* stage : {&filter.first, &filter.second})
            stage->setParameters(QXVIIRType::bandPass, cutoff, 2.0f, 0.0f, 0.0f, true);
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < 64; ++i)
            filter.processSample(left, right);
        filter.first.publishResponse();
        if (twoStages)
            filter.second.publishResponse();
    };
    double now = 1.0;
    const auto frameAndPaint = [&]
    {
        const auto start = Clock::now();
        now += 1.0 / 30.0;
        display.handleFrame(now);
        paintParent(parent, image, 1.0f);
        return milliseconds(Clock::now() - start);
    };
    publish(1000.0f);
    frameAndPaint();
    std::vector<double> changed, still, fills;
    int idleRepaints = 0, step = 0;
    for (auto _ : state)
    {
        publish(200.0f + 50.0f * static_cast<float>(step++ % 100));
        changed.push_back(frameAndPaint());
        const int before = bufferRedraws(display);
        still.push_back(frameAndPaint());
        idleRepaints += bufferRedraws(display) - before;
        fills.push_back(fillImage(image));
    }
    reportMedians(state, {{"changed_frame", &changed}, {"still_frame", &still}}, fills);
    state.counters["idle_frame_repaints"] = idleRepaints;
}
BENCHMARK(BM_BandpassDisplayFrame)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond);

//==============================================================================
// Blend lines, the CPU meter and the loading animation, frame by frame.

// 20 blend lines of 80 x 30 following one parameter: a frame (each line's
// callback, then the parent painted) with the value moving every frame and
// with it still, against 20 fills of a line's size (median ms).
void BM_BlendLines20(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    const bool moving = state.range(0) != 0;
    auto* parameter = processor.getParameterManager()->getParameter(
        tessaly::gallery::modulatableParameters(&processor).front());
    juce::Component parent;
    parent.setSize(400, 120);
    std::vector<std::unique_ptr<tessaly::gallery::CurveBlendLine>> lines;
    for (int i = 0; i < 20; ++i)
    {
        auto line = std::make_unique<tessaly::gallery::CurveBlendLine>(&processor);
        line->blend = -1.0f;                // the parameter's value
        line->setCallVBlankCallback(false); // the benchmark drives the frames
        line->parameter = parameter;
        line->setBounds((i % 5) * 80, (i / 5) * 30, 80, 30);
        parent.addAndMakeVisible(*line);
        lines.push_back(std::move(line));
    }
    auto image = imageFor(parent, 1.0f);
    juce::Image lineImage(juce::Image::ARGB, 80, 30, true, juce::SoftwareImageType());
    double now = 1.0;
    std::vector<double> frames, fills;
    int step = 0;
    for (auto _ : state)
    {
        if (moving)
            parameter->setValueNotifyingHost(static_cast<float>(step++ % 100) * 0.01f);
        auto start = Clock::now();
        now += 1.0 / 30.0;
        for (auto& line : lines)
            line->handleFrame(now);
        paintParent(parent, image, 1.0f);
        frames.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        for (int i = 0; i < 20; ++i)
            lineImage.clear(lineImage.getBounds(), juce::Colour(plate));
        fills.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(lineImage.getPixelAt(1, 1));
    }
    reportMedians(state, {{"frame", &frames}}, fills);
    state.counters["shown_value"] = lines.front()->getShownValue();
}
BENCHMARK(BM_BlendLines20)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// Switches the processor's profiling setting and tells its listeners.
void setProfiling(TessalyAudioProcessor& processor, bool on)
{
    if (auto* settings = processor.getGlobalInfo())
        settings->setDevFeature("PROCESSOR_PROFILING", on);
    processor.getMessageManager()->postMessage(QXVMessageNames::PROCESSOR_PROFILING_CHANGED, {}, {}, {}, {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Developer features on in the settings file the processor reads.
void allowDeveloperFeatures()
{
    const auto file = getProductSupportFolderPath().getChildFile("global.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO DEV_FEATURES_MODE=\"1\"/>\r\n");
}

// One 60 x 16 CPU meter with profiling on: a frame (the load polled, the bar
// painted) against a fill of its size, and the poll alone (median ms).
void BM_CpuMeterFrame(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    allowDeveloperFeatures();
    TessalyAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    QXVCPUMeter meter(&processor);
    setProfiling(processor, true);
    if (!meter.isProfilingEnabled())
    {
        state.SkipWithError("profiling did not switch on");
        return;
    }
    meter.setCallVBlankCallback(false); // the benchmark drives the frames
    juce::Component parent;
    parent.setSize(60, 16);
    meter.setBounds(0, 0, 60, 16);
    parent.addAndMakeVisible(meter);
    auto image = imageFor(parent, 1.0f);
    double now = 1.0;
    std::vector<double> frames, fills;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        now += 1.0 / 30.0;
        meter.handleFrame(now);
        paintParent(parent, image, 1.0f);
        frames.push_back(milliseconds(Clock::now() - start));
        fills.push_back(fillImage(image));
    }
    // The poll alone, as a frame with an unchanged load runs it.
    std::vector<double> polls;
    for (int i = 0; i < 200; ++i)
    {
        const auto start = Clock::now();
        now += 1.0 / 30.0;
        meter.handleFrame(now);
        polls.push_back(milliseconds(Clock::now() - start));
    }
    reportMedians(state, {{"frame", &frames}, {"poll", &polls}}, fills);
    state.counters["poll_ms_per_s_at_60_frames"] = 60.0 * median(polls);
    setProfiling(processor, false);
}
BENCHMARK(BM_CpuMeterFrame)->Iterations(500)->Unit(benchmark::kMillisecond);

// The loading animation's frame (the phase advanced, the animation painted):
// the 40 x 40 spinner (0) or the 160 x 6 light (1), against a fill of its
// size (median ms). It advances only while shown in a window, so it needs a
// display.
void BM_LoadingAnimationFrame(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVLoadingAnimation animation(&processor);
    animation.mode = static_cast<int>(state.range(0));
    juce::Component parent;
    if (animation.mode == 0)
        animation.setBounds(0, 0, 40, 40);
    else
        animation.setBounds(0, 0, 160, 6);
    parent.setSize(animation.getWidth(), animation.getHeight());
    parent.addAndMakeVisible(animation);
    animation.setCallVBlankCallback(false); // the benchmark drives the frames
    parent.addToDesktop(0);
    parent.setVisible(true);
    auto image = imageFor(parent, 1.0f);
    double now = 1.0;
    std::vector<double> frames, fills;
    int advanced = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        now += 1.0 / 60.0;
        const float before = animation.phaseMs;
        animation.handleFrame(now);
        advanced += animation.phaseMs != before ? 1 : 0;
        paintParent(parent, image, 1.0f);
        frames.push_back(milliseconds(Clock::now() - start));
        fills.push_back(fillImage(image));
    }
    reportMedians(state, {{"frame", &frames}}, fills);
    state.counters["frames_advanced"] = advanced;
    parent.removeFromDesktop();
}
BENCHMARK(BM_LoadingAnimationFrame)->Arg(0)->Arg(1)->Iterations(500)->Unit(benchmark::kMillisecond);

//==============================================================================
// Idle windows. They need a display (run under the project's private X server).

// The buffer redraws of a component and its descendants so far.
int totalBufferRedraws(juce::Component& component)
{
    int total = bufferRedraws(component);
    for (auto* child : component.getChildren())
        total += totalBufferRedraws(*child);
    return total;
}

// The CPU time per second of a window holding the dropdown, switch, display,
// band-pass and marker sheets, idle for 10 s with profiling off, the same
// without the display sheet (whose light and loading button animate while
// showing), those two animations alone, and an empty window of the same
// size. idle_buffer_redraws
// counts the buffered controls' redraws over the still window's 10 s.
void BM_IdleControlSheetsWindow(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    double allCpu = 0.0, stillCpu = 0.0, emptyCpu = 0.0, animationsCpu = 0.0;
    int redraws = 0;
    for (auto _ : state)
    {
        juce::Component window;
        tessaly::gallery::DropdownSheet dropdowns(&processor);
        tessaly::gallery::SwitchSheet switches(&processor);
        tessaly::gallery::BandpassSheet bandpass(&processor);
        tessaly::gallery::MarkerSheet markers(&processor);
        auto displays = std::make_unique<tessaly::gallery::DisplaySheet>(&processor);
        juce::Component* sheets[] = {&dropdowns, &switches, &bandpass, &markers, displays.get()};
        int x = 0, height = 0;
        for (auto* sheet : sheets)
        {
            sheet->setTopLeftPosition(x, 0);
            window.addAndMakeVisible(*sheet);
            x += sheet->getWidth();
            height = std::max(height, sheet->getHeight());
        }
        window.setSize(x, height);
        allCpu = idleCpuPerSecond(window, 10);
        {
            // What animates in the display sheet, alone in a window of the same size.
            juce::Component animated;
            animated.setSize(window.getWidth(), window.getHeight());
            QXVLoadingAnimation light(&processor);
            light.mode = 1;
            light.setBounds(20, 20, 160, 6);
            light.setCallVBlankCallback(true);
            QXVLoadingButton button(&processor);
            button.setBounds(20, 60, 160, 30);
            button.setText("Download", "Loading");
            button.startLoading();
            animated.addAndMakeVisible(light);
            animated.addAndMakeVisible(button);
            animationsCpu = idleCpuPerSecond(animated, 10);
            light.setCallVBlankCallback(false);
        }
        window.removeChildComponent(displays.get());
        displays.reset();
        int before = 0;
        stillCpu = idleCpuPerSecond(window, 10, [&] { before = totalBufferRedraws(window); });
        redraws = totalBufferRedraws(window) - before;
        window.removeAllChildren();
        juce::Component empty;
        empty.setSize(window.getWidth(), window.getHeight());
        emptyCpu = idleCpuPerSecond(empty, 10);
    }
    state.counters["sheets_cpu_ms_per_s"] = allCpu * 1e3;
    state.counters["sheets_without_displays_cpu_ms_per_s"] = stillCpu * 1e3;
    state.counters["empty_window_cpu_ms_per_s"] = emptyCpu * 1e3;
    state.counters["animations_alone_cpu_ms_per_s"] = animationsCpu * 1e3;
    state.counters["idle_buffer_redraws"] = redraws;
}
BENCHMARK(BM_IdleControlSheetsWindow)->Iterations(1)->Unit(benchmark::kSecond);

// The CPU time per second of a window holding one CPU meter, idle for 10 s
// with profiling on (the meter polls the load every frame) and off (it runs
// no frame callback); the difference is the meter's polling cost.
void BM_IdleCpuMeterWindow(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    allowDeveloperFeatures();
    TessalyAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    double onCpu = 0.0, offCpu = 0.0;
    for (auto _ : state)
    {
        juce::Component window;
        window.setSize(200, 60);
        QXVCPUMeter meter(&processor);
        meter.setBounds(70, 22, 60, 16);
        window.addAndMakeVisible(meter);
        setProfiling(processor, true);
        if (!meter.isProfilingEnabled())
        {
            state.SkipWithError("profiling did not switch on");
            return;
        }
        onCpu = idleCpuPerSecond(window, 10);
        setProfiling(processor, false);
        offCpu = idleCpuPerSecond(window, 10);
    }
    state.counters["profiling_on_cpu_ms_per_s"] = onCpu * 1e3;
    state.counters["profiling_off_cpu_ms_per_s"] = offCpu * 1e3;
    state.counters["polling_cost_ms_per_s"] = (onCpu - offCpu) * 1e3;
}
BENCHMARK(BM_IdleCpuMeterWindow)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
