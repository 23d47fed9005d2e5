// The whole editor as a host holds it: a processor prepared at 48 kHz that
// renders silence on an audio thread of its own, its editor made by
// createEditorIfNeeded. Measured: a full repaint (a snapshot of the whole
// editor) at scale 1 and 2 on each page beside a plain fill of the same
// image; the idle cost of the open editor on screen, CPU of the process per
// second less the render thread's own, with the visualisers running and on
// a page without them, beside an empty window and a plain window animating
// as many leaves at the same frame rate (the reference); opening and closing the
// editor. The idle cases need a display (tests/ui/run_with_xvfb.sh).
#include "BenchmarkIdleWindow.h"
#include "BenchmarkRenderingProcessor.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVJuceCompat.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/FakeBackend.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVTimer.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::RenderingProcessor;

// The editor as a host opens it, on a page, its start-up notices put away.
struct OpenEditor
{
    explicit OpenEditor(RenderingProcessor& r, int page) : rig(r)
    {
        editor = dynamic_cast<TessalyAudioProcessorEditor*>(rig.processor.createEditorIfNeeded());
        tessaly::test::runMessageLoopFor(60);
        if (auto* issues = rig.processor.getActionableIssueManager())
            for (const auto& queued : issues->getIssues())
                issues->removeIssue(queued);
        rig.post(QXVMessageNames::SHOW_VIEW, page);
        tessaly::test::runMessageLoopFor(60);
    }
    ~OpenEditor()
    {
        rig.processor.editorBeingDeleted(editor);
        delete editor;
        tessaly::test::runMessageLoopFor(20);
    }
    QXVTessalyMainView& main() { return *editor->getMainView(); }

    RenderingProcessor& rig;
    TessalyAudioProcessorEditor* editor = nullptr;
};

// The editor's snapshot; not inlined, so that a profiler can count the
// instructions of the timed paints alone (the first paint's one-off work is
// done before the timed loop).
[[gnu::noinline]] juce::Image timedSnapshot(juce::Component& editor, float scale)
{
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, scale);
}

// A full repaint of the editor (its snapshot with every child) beside a plain
// fill of an image of the same size. Arguments: scale, page (0 engine,
// 1 effects, 2 explore, 3 play).
void BM_EditorFullRepaint(benchmark::State& state)
{
    RenderingProcessor rig;
    OpenEditor open(rig, static_cast<int>(state.range(1)));
    auto& editor = *open.editor;
    const float scale = static_cast<float>(state.range(0));
    juce::Image fillImage(juce::Image::ARGB, juce::roundToInt(editor.getWidth() * scale),
                          juce::roundToInt(editor.getHeight() * scale), true);
    juce::Image argbImage(juce::Image::ARGB, fillImage.getWidth(), fillImage.getHeight(), true);
    std::vector<double> painted, intoArgb, filled;
    // Two paints first: the first makes the buffers, the second finds their parts.
    for (int warmUp = 0; warmUp < 2; ++warmUp)
        benchmark::DoNotOptimize(
            editor.createComponentSnapshot(editor.getLocalBounds(), true, scale).getPixelAt(1, 1));
    for (auto _ : state)
    {
        auto start = Clock::now();
        const auto image = timedSnapshot(editor, scale);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        painted.push_back(milliseconds(Clock::now() - start));

        // The same paint into an image of its own with alpha, as the main
        // view's page benchmark paints (no snapshot allocated, ARGB target).
        start = Clock::now();
        {
            juce::Graphics g(argbImage);
            g.addTransform(juce::AffineTransform::scale(scale));
            editor.paintEntireComponent(g, true);
        }
        benchmark::DoNotOptimize(argbImage.getPixelAt(1, 1));
        intoArgb.push_back(milliseconds(Clock::now() - start));

        start = Clock::now();
        {
            juce::Graphics g(fillImage);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.fillAll(juce::Colour(0xff282c33));
        }
        benchmark::DoNotOptimize(fillImage.getPixelAt(1, 1));
        filled.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["repaint_ms"] = median(painted);
    state.counters["paint_into_argb_ms"] = median(intoArgb);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(filled) > 0.0 ? median(painted) / median(filled) : 0.0;
    state.counters["goal_ms_at_scale_1"] = 8.0;
}
BENCHMARK(BM_EditorFullRepaint)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3}})
    ->ArgNames({"scale", "page"})
    ->Unit(benchmark::kMillisecond);

// Routes each of the nine slot tiles' modulators to a parameter of its own,
// so that every tile's preview draws its modulator's output.
void routeTheNineSlots(QXVTessalyMainView& main, TessalyAudioProcessor& processor)
{
    auto* modulation = processor.getModulationManager();
    auto* parameters = processor.getParameterManager();
    auto& tiles = main.getModulationToolbar().getSlotDisplays();
    int next = 0;
    for (int t = 0; t < tiles.getNumDisplays(); ++t)
    {
        const int k = tiles.getDisplay(t).getModulator();
        for (; next < QXVParameterManager::numParameters; ++next)
            if (parameters->getParameter(next)->isModulatable() && modulation->canAddModulation(next, k))
            {
                modulation->addModulation(next, k, true);
                modulation->setModAmount(next, k, 0.25f);
                ++next;
                break;
            }
    }
}

// The calling thread's CPU seconds so far.
double ownCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's CPU per second of wall time over the seconds with the message
// loop running and nothing done, the render thread's share of it and the
// message thread's.
struct IdleCost
{
    double lessRender = 0.0, process = 0.0, render = 0.0, messageThread = 0.0;
};

// The loop sleeps until the next event as a host's does (runEventLoopFor);
// `polling` runs the framework's millisecond-polling loop instead, to show
// what that rig costs by itself.
IdleCost measureIdle(RenderingProcessor& rig, int seconds, bool polling = false)
{
    const double processBefore = tessaly::bench::cpuSeconds();
    const double renderBefore = rig.renderCpuSeconds();
    const double ownBefore = ownCpuSeconds();
    const auto start = Clock::now();
    if (polling)
        tessaly::test::runMessageLoopFor(seconds * 1000);
    else
        tessaly::bench::runEventLoopFor(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    IdleCost cost;
    cost.process = (tessaly::bench::cpuSeconds() - processBefore) / wall;
    cost.render = (rig.renderCpuSeconds() - renderBefore) / wall;
    cost.messageThread = (ownCpuSeconds() - ownBefore) / wall;
    cost.lessRender = cost.process - cost.render;
    return cost;
}

// The least a window that animates costs here: a window of the editor's
// size whose opaque leaves each take a new colour and a new line on every
// frame (the framework's frame callback, at most 60 times a second as the
// editor's), as many and as large as
// the animated leaves of the measured case, with nothing else drawn. The
// framework's own per-frame work (frame timer, repaint timer, the image put
// to the X server) and the kernel's wake-ups are all it costs.
class AnimatedReferenceWindow : public juce::Component
{
public:
    AnimatedReferenceWindow(int width, int height, const std::vector<juce::Rectangle<int>>& areas,
                            double framesPerSecond)
    {
        setOpaque(true);
        setSize(width, height);
        for (const auto& area : areas)
        {
            auto& leaf = *leaves.add(new Leaf());
            leaf.setBounds(area);
            leaf.intervalMs = 1000.0 / framesPerSecond;
            addAndMakeVisible(leaf);
        }
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff282c33)); }
    // Frame callbacks so far, over the leaves.
    int getFrames() const
    {
        int frames = 0;
        for (auto* leaf : leaves)
            frames += leaf->frame;
        return frames;
    }
    int getNumLeaves() const { return leaves.size(); }

private:
    struct Leaf : juce::Component
    {
        Leaf() { setOpaque(true); }
        void paint(juce::Graphics& g) override
        {
            g.fillAll(juce::Colour::fromHSV(static_cast<float>(frame % 60) / 60.0f, 0.4f, 0.3f, 1.0f));
            g.setColour(juce::Colours::white);
            const float x = static_cast<float>(frame % juce::jmax(1, getWidth()));
            g.drawLine(x, 0.0f, static_cast<float>(getWidth()) - x, static_cast<float>(getHeight()), 1.5f);
        }
        // At most once per frame interval of the default 60 frames per
        // second, as the editor's own frame callbacks run.
        juce::VBlankAttachment attachment{this, [this]
                                          {
                                              const double now = juce::Time::getMillisecondCounterHiRes();
                                              if (now - last <= intervalMs - 2.0)
                                                  return;
                                              last = now;
                                              ++frame;
                                              repaint();
                                          }};
        int frame = 0;
        double last = 0.0, intervalMs = 1000.0 / 60.0;
    };
    juce::OwnedArray<Leaf> leaves;
};

// The open editor idle on screen for ten seconds: the process's CPU per
// second less the render thread's own, with the paints per second, beside an
// empty window of the same size. Case 1: the Engine page on its Mix tab
// (the mixer's oscilloscope, the tab and output meters), nine tiles with
// destinations and the modulator popup on an LFO (its display running);
// 0: the Explore page, which holds no visualiser; 2 and 3: parts of case 1.
void BM_EditorIdle(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    // 0 the Explore page; 1 everything below; 2 the Mix tab alone; 3 the Mix
    // tab and the nine routed previews (the parts of case 1, to tell them apart).
    // 4: case 3 at the frame-rate setting "Medium" (30 frames per second), to
    // show what the cost per frame is.
    const int variant = static_cast<int>(state.range(0)) == 4 ? 3 : static_cast<int>(state.range(0));
    const bool medium = state.range(0) == 4;
    const bool visualisers = variant != 0;
    // The Explore page is measured with its spinner turning: the back-end in
    // force (set before the processor starts its first request) answers every
    // exchange with a redirect loop, refused at once and saying nothing of the
    // connection, so that stays undecided, as while a slow back-end is asked.
    tessaly::test::FakeBackend undecided;
    const auto loop = tessaly::test::FakeAnswer::redirect("/redirect-loop");
    undecided.route("GET", "/redirect-loop", loop);
    undecided.route("GET", "/api/v1/health", loop);
    undecided.setFallback(loop);
    QXVGlobalInfo settings(nullptr);
    settings.setProperty(globalSettingsKeys().BACKEND_URL,
                         visualisers ? juce::String() : undecided.baseUrl());
    RenderingProcessor rig;
    if (medium)
        rig.processor.getGlobalInfo()->setProperty("FRAME_RATE_INDEX", 1);
    IdleCost editor, empty, emptyPolled, reference;
    double referenceFramesPerSecond = 0.0;
    int frameCallbacks = 0, timersRunning = 0;
    for (auto _ : state)
    {
        int width = 0, height = 0;
        {
            OpenEditor open(rig, visualisers ? 0 : 2);
            auto& main = open.main();
            if (visualisers)
            {
                rig.post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 5);
                if (variant != 2)
                    routeTheNineSlots(main, rig.processor);
                const int lfo = main.getModulationToolbar().getSlotDisplays().getDisplay(2).getModulator();
                if (variant == 1)
                    rig.post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, lfo);
                tessaly::test::runMessageLoopFor(100);
            }
            auto& window = *open.editor;
            window.addToDesktop(0);
            window.setVisible(true);
            tessaly::test::runMessageLoopFor(1000); // the first paints and the analysers' start
            editor = measureIdle(rig, 10);
            frameCallbacks = QXVFrameCallbacks::getNumAttached();
            timersRunning = QXVTimer::getNumRunning();
            window.removeFromDesktop();
            width = window.getWidth();
            height = window.getHeight();
        }

        // The same processor rendering, its editor closed, an empty window on screen.
        juce::Component window;
        window.setSize(width, height);
        window.addToDesktop(0);
        window.setVisible(true);
        tessaly::test::runMessageLoopFor(500);
        empty = measureIdle(rig, 5);
        emptyPolled = measureIdle(rig, 3, true);
        window.removeFromDesktop();

        // The reference: the same processor, a plain window animating as many
        // leaves as the case does (none on the Explore page but its spinner).
        std::vector<juce::Rectangle<int>> areas;
        if (variant == 0)
            areas.push_back({600, 400, 48, 48}); // the browser's spinner
        else
            areas.push_back({200, 400, 60, 106}); // the mixer's scope
        if (variant == 1 || variant == 3)
            for (int i = 0; i < 9; ++i)
                areas.push_back({100 + i * 111, 60, 109, 40}); // the nine previews
        if (variant == 1)
            areas.push_back({400, 500, 448, 119}); // the LFO display
        AnimatedReferenceWindow animated(width, height, areas, medium ? 30.0 : 60.0);
        animated.addToDesktop(0);
        animated.setVisible(true);
        tessaly::test::runMessageLoopFor(500);
        const int framesBefore = animated.getFrames();
        reference = measureIdle(rig, 5);
        referenceFramesPerSecond =
            (animated.getFrames() - framesBefore) / (5.0 * juce::jmax(1, animated.getNumLeaves()));
        animated.removeFromDesktop();
    }
    if (medium) // the settings file is the machine's: put the default back
        rig.processor.getGlobalInfo()->setProperty("FRAME_RATE_INDEX", 2);
    settings.setProperty(globalSettingsKeys().BACKEND_URL, juce::String());
    state.counters["editor_cpu_ms_per_s"] = editor.lessRender * 1e3;
    state.counters["message_thread_cpu_ms_per_s"] = editor.messageThread * 1e3;
    state.counters["process_cpu_ms_per_s"] = editor.process * 1e3;
    state.counters["render_thread_cpu_ms_per_s"] = editor.render * 1e3;
    // The same, less the render thread, with only an empty window open.
    state.counters["empty_window_cpu_ms_per_s"] = empty.lessRender * 1e3;
    state.counters["empty_window_message_thread_ms_per_s"] = empty.messageThread * 1e3;
    // The empty window under the framework's millisecond-polling loop: the rig's own cost.
    state.counters["empty_window_polling_loop_ms_per_s"] = emptyPolled.lessRender * 1e3;
    // A plain window animating as many leaves at the frame rate, beside the
    // same processor: the floor of any animated window here, and the ratio.
    state.counters["reference_animated_window_ms_per_s"] = reference.lessRender * 1e3;
    // What of the editor runs while it is idle: frame callbacks attached, timers running.
    state.counters["frame_callbacks"] = frameCallbacks;
    state.counters["editor_timers_running"] = timersRunning;
    state.counters["reference_frames_per_s"] = referenceFramesPerSecond;
    state.counters["ratio_to_reference"] =
        reference.lessRender > 0.0 ? editor.lessRender / reference.lessRender : 0.0;
    state.counters["goal_ms_per_s"] = 20.0;
    const char* labels[] = {"Explore page, no visualiser", "Mix tab, nine routed previews, LFO popup",
                            "Mix tab alone", "Mix tab and nine routed previews",
                            "Mix tab and nine routed previews at 30 frames per second"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_EditorIdle)
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->ArgName("case")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The X server's CPU seconds so far (its own process, found by the display
// this process draws on), or -1 where it cannot be read.
double xServerCpuSeconds()
{
    const juce::String display = juce::SystemStats::getEnvironmentVariable("DISPLAY", {});
    const auto number =
        display.fromFirstOccurrenceOf(":", false, false).upToFirstOccurrenceOf(".", false, false);
    if (number.isEmpty())
        return -1.0;
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        if (!entry.getFileName().containsOnly("0123456789"))
            continue;
        // The files of /proc tell no size: read them to their end (loadFileAsData
        // compares what it read with the size and gives up on every one).
        juce::MemoryBlock bytes;
        juce::FileInputStream cmdline(entry.getChildFile("cmdline"));
        if (!cmdline.openedOk() || cmdline.readIntoMemoryBlock(bytes) == 0)
            continue;
        for (size_t i = 0; i < bytes.getSize(); ++i)
            if (bytes[i] == 0)
                bytes[i] = ' ';
        const auto command = bytes.toString();
        if (!(command.startsWith("Xvfb") || command.contains("/Xvfb") || command.startsWith("Xorg")) ||
            !command.contains(":" + number + " "))
            continue;
        const auto fields = juce::StringArray::fromTokens(
            entry.getChildFile("stat").loadFileAsString().fromLastOccurrenceOf(")", false, false), true);
        if (fields.size() < 13)
            return -1.0;
        // utime and stime, the 14th and 15th fields of stat (11th and 12th after the name).
        const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
        return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / ticks;
    }
    return -1.0;
}

// The open idle editor on each page (0 Engine, 1 Effects, 2 Explore, 3 Play)
// as the host shows it, nothing played, against the same rendering processor
// with its editor closed: the process's CPU less the render thread's and the
// X server's, per second of wall time, each measured for eight seconds.
void BM_EditorIdlePage(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    const int page = static_cast<int>(state.range(0));
    RenderingProcessor rig;
    double closed = 0.0, open = 0.0, closedX = 0.0, openX = 0.0, message = 0.0;
    int frameCallbacks = 0, timersRunning = 0, windowFrameMs = 0;
    bool serverFound = true;
    const auto measure = [&rig, &serverFound](double& lessRender, double& server, double* messageThread)
    {
        const double x0 = xServerCpuSeconds();
        const auto start = Clock::now();
        const auto cost = measureIdle(rig, 8);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double x1 = xServerCpuSeconds();
        lessRender = cost.lessRender;
        server = x0 >= 0.0 && x1 >= 0.0 ? (x1 - x0) / wall : 0.0;
        serverFound = serverFound && x0 >= 0.0 && x1 >= 0.0;
        if (messageThread != nullptr)
            *messageThread = cost.messageThread;
    };
    for (auto _ : state)
    {
        tessaly::test::runMessageLoopFor(1000);
        measure(closed, closedX, nullptr);
        OpenEditor editor(rig, page);
        auto& window = *editor.editor;
        window.addToDesktop(0);
        window.setVisible(true);
        tessaly::test::runMessageLoopFor(1500); // the first paints
        measure(open, openX, &message);
        frameCallbacks = QXVFrameCallbacks::getNumAttached();
        timersRunning = QXVTimer::getNumRunning();
        if (auto* peer = window.getPeer())
            windowFrameMs = qxv::compat::windowFrameIntervalMs(*peer);
        window.removeFromDesktop();
    }
    state.counters["open_above_closed_ms_per_s"] = (open + openX - closed - closedX) * 1e3;
    state.counters["process_above_closed_ms_per_s"] = (open - closed) * 1e3;
    state.counters["x_server_above_closed_ms_per_s"] = (openX - closedX) * 1e3;
    state.counters["message_thread_open_ms_per_s"] = message * 1e3;
    // 0 when the X server's process was not found (its share is then left out).
    state.counters["x_server_found"] = serverFound ? 1.0 : 0.0;
    // What of the editor runs while it is idle: frame callbacks attached, timers running.
    state.counters["frame_callbacks"] = frameCallbacks;
    state.counters["editor_timers_running"] = timersRunning;
    // The interval of the window's own frame timer while shown.
    state.counters["window_frame_interval_ms"] = windowFrameMs;
    state.counters["goal_ms_per_s_at_most"] = 15.0;
    const char* labels[] = {"Engine", "Effects", "Explore", "Play"};
    state.SetLabel(labels[juce::jlimit(0, 3, page)]);
}
BENCHMARK(BM_EditorIdlePage)->DenseRange(0, 3)->ArgName("page")->Iterations(1)->Unit(benchmark::kSecond);

// The render thread's CPU per second with the editor on screen on a page,
// and with it closed before and after (their mean), after `settleMs` of the
// message loop first.
struct RenderWithEditor
{
    double closed = 0.0, shown = 0.0;
};

RenderWithEditor measureRenderWithEditor(RenderingProcessor& rig, int page, int settleMs)
{
    constexpr int seconds = 5;
    tessaly::test::runMessageLoopFor(settleMs);
    const double closedBefore = measureIdle(rig, seconds).render;
    RenderWithEditor result;
    {
        OpenEditor open(rig, page);
        auto& window = *open.editor;
        window.addToDesktop(0);
        window.setVisible(true);
        tessaly::test::runMessageLoopFor(1000); // the first paints
        result.shown = measureIdle(rig, seconds).render;
        window.removeFromDesktop();
    }
    tessaly::test::runMessageLoopFor(500);
    result.closed = 0.5 * (closedBefore + measureIdle(rig, seconds).render);
    return result;
}

// The render thread with the editor on screen on the Engine page (its
// wavetable displays and previews showing), no notes, against the same
// processor with no editor, before and after, in one run: ms of the render
// thread's CPU a second each, the difference and the ratio.
void BM_EditorEngineRenderThread(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    RenderingProcessor rig;
    RenderWithEditor measured;
    for (auto _ : state)
        measured = measureRenderWithEditor(rig, 0, 500);
    const double closed = measured.closed, engine = measured.shown;
    state.counters["closed_render_ms_per_s"] = closed * 1e3;
    state.counters["engine_page_render_ms_per_s"] = engine * 1e3;
    state.counters["above_closed_ms_per_s"] = (engine - closed) * 1e3;
    state.counters["ratio_to_closed"] = closed > 0.0 ? engine / closed : 0.0;
    state.counters["goal_above_closed_ms_per_s"] = 2.0;
    state.SetLabel("render thread, Engine page showing, no notes");
}
BENCHMARK(BM_EditorEngineRenderThread)->Iterations(1)->Unit(benchmark::kSecond);

// The render thread with the editor on screen on each page (0 Engine,
// 1 Effects, 2 Explore, 3 Play), with no note or eight held notes, against the
// same processor with the same notes and no editor, before and after.
void BM_EditorPageRenderThread(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    const int page = static_cast<int>(state.range(0));
    const int notes = static_cast<int>(state.range(1));
    RenderingProcessor rig;
    rig.holdNotes(notes);
    RenderWithEditor measured;
    for (auto _ : state)
        measured = measureRenderWithEditor(rig, page, 1000);
    rig.holdNotes(0);
    state.counters["closed_render_ms_per_s"] = measured.closed * 1e3;
    state.counters["page_render_ms_per_s"] = measured.shown * 1e3;
    state.counters["above_closed_ms_per_s"] = (measured.shown - measured.closed) * 1e3;
    state.counters["goal_above_closed_ms_per_s"] = 2.0;
    const char* labels[] = {"Engine", "Effects", "Explore", "Play"};
    state.SetLabel((juce::String(labels[juce::jlimit(0, 3, page)]) + ", " + juce::String(notes) + " notes")
                       .toStdString());
}
BENCHMARK(BM_EditorPageRenderThread)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 8}})
    ->ArgNames({"page", "notes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Opening the editor (construction to its first page shown and a first full
// paint) and closing it (the host's notice and the deletion), ms each.
void BM_EditorOpenClose(benchmark::State& state)
{
    RenderingProcessor rig;
    std::vector<double> opened, closed;
    for (auto _ : state)
    {
        auto start = Clock::now();
        auto* editor = dynamic_cast<TessalyAudioProcessorEditor*>(rig.processor.createEditorIfNeeded());
        tessaly::test::dispatchUntil(
            [&]
            {
                for (auto* page : editor->getMainView()->getPages())
                    if (page->isVisible())
                        return true;
                return false;
            },
            2000);
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        opened.push_back(milliseconds(Clock::now() - start));

        tessaly::test::runMessageLoopFor(50);
        start = Clock::now();
        rig.processor.editorBeingDeleted(editor);
        delete editor;
        closed.push_back(milliseconds(Clock::now() - start));
        tessaly::test::runMessageLoopFor(50);
    }
    state.counters["open_ms"] = median(opened);
    state.counters["close_ms"] = median(closed);
}
BENCHMARK(BM_EditorOpenClose)->Iterations(10)->Unit(benchmark::kMillisecond);
// The window a host puts the editor in: it notes when the first paint of
// the window (the editor and all its children, then this) has been drawn.
class FirstPaintWindow : public juce::Component
{
public:
    void paintOverChildren(juce::Graphics&) override
    {
        if (!painted)
            paintedAt = Clock::now();
        painted = true;
    }
    bool painted = false;
    Clock::time_point paintedAt;
};

// The editor opened until its window's first paint has been put on screen
// (the framework copies the painted image to the window in the same call),
// in one process: the first open (the first editor the process makes, when
// the benchmark runs alone) and the later ones, each on the same rendering
// processor after the one before was closed. The first page is the one the
// project stored (the Engine page).
void BM_EditorOpenToFirstPaint(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    RenderingProcessor rig;
    std::vector<double> first, later, built;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor(rig.processor.createEditorIfNeeded());
        const auto made = Clock::now();
        FirstPaintWindow window;
        window.setSize(editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible(*editor);
        window.addToDesktop(0);
        window.setVisible(true);
        const bool painted = tessaly::test::dispatchUntil([&] { return window.painted; }, 10000);
        if (!painted)
        {
            state.SkipWithError("the window was never painted");
            break;
        }
        const double ms = milliseconds(window.paintedAt - start);
        (first.empty() ? first : later).push_back(ms);
        built.push_back(milliseconds(made - start));
        tessaly::test::runMessageLoopFor(200);
        window.removeFromDesktop();
        window.removeChildComponent(editor.get());
        rig.processor.editorBeingDeleted(editor.get());
        editor.reset();
        tessaly::test::runMessageLoopFor(200);
    }
    if (first.empty())
        return;
    state.counters["first_open_ms"] = first.front();
    state.counters["later_open_ms"] = later.empty() ? 0.0 : median(later);
    state.counters["later_construction_ms"] =
        built.size() > 1 ? median(std::vector<double>(built.begin() + 1, built.end())) : 0.0;
    state.counters["first_construction_ms"] = built.front();
}
BENCHMARK(BM_EditorOpenToFirstPaint)->Iterations(8)->Unit(benchmark::kMillisecond);
} // namespace
