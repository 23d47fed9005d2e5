#include "EditorWalk.h"

#include "StandardErrorCapture.h"
#include "XTestSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaly::host
{

EditorWindow::EditorWindow(juce::AudioPluginInstance& plugin, std::optional<juce::Point<int>> topLeft)
{
    editor.reset(plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return;
    window = std::make_unique<juce::DocumentWindow>("Tessaly", juce::Colours::black,
                                                    juce::DocumentWindow::closeButton);
    window->setUsingNativeTitleBar(true);
    window->setContentNonOwned(editor.get(), true);
    if (topLeft.has_value())
        window->setTopLeftPosition(*topLeft);
    window->setVisible(true);
}

EditorWindow::~EditorWindow()
{
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    editor.reset();
}

juce::Rectangle<int> EditorWindow::screenArea(const x11::Session& x) const
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer == nullptr)
        return {};
    int originX = 0, originY = 0;
    if (!x.windowOrigin(reinterpret_cast<unsigned long>(peer->getNativeHandle()), originX, originY))
        return {};
    const double scale = peer->getPlatformScaleFactor();
    const auto offset = window->getLocalPoint(editor.get(), juce::Point<int>());
    return {originX + juce::roundToInt(offset.x * scale), originY + juce::roundToInt(offset.y * scale),
            juce::roundToInt(editor->getWidth() * scale), juce::roundToInt(editor->getHeight() * scale)};
}
namespace
{
// The editor's layout size and the ends of its size range (half and four times it).
constexpr int designWidth = 1100, designHeight = 720;
constexpr int smallestWidth = 550, smallestHeight = 360;
constexpr int largestWidth = 4400, largestHeight = 2880;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Time for a click's effect to show (events, the bus's async messages, a repaint)
// and to keep two clicks at one point from reading as a double click.
constexpr int settleMs = 450;
// A step that changes the page changes at least this share of the editor's pixels,
// at the latest this long after its settling time (a bound on the wait for the
// change, which ends as soon as it shows).
constexpr double pageChangeShare = 0.01;
constexpr int lateChangeMs = 20000;

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

//==============================================================================
// The walk, in design coordinates of the editor (1100 x 720). Each point is the
// middle of what a user clicks; the layouts of the views place them:
//  - left bar (0, 36, 90 wide): view buttons of 79 x 65 from y 8: Play, Engine, Effects, Explore;
//  - instrument tabs (Engine page at 93, 44): three source tabs 196 wide every 208 (their
//    label from x 59 of the tab, power buttons to its left), three processing tabs 90 wide
//    every 102 from x 700, 32 high;
//  - browser tabs (Explore page at 93, 44): Presets, Wavetables, Sounds, 144 wide from x 0,
//    164 and 328, 32 high;
//  - keyboard tabs (bottom panel at 92, 568): two 25 x 72 tabs at (1, 1) and (1, 71), their
//    power buttons in the top 19 pixels; the open panel's close button 20 x 20 at (844, 1);
//  - modulation toolbar (80, 496): the matrix button 16 x 60 at (13, 6), the amp envelope's
//    tile 78 x 60 at (35, 6), its response preview below a 20-pixel header;
//  - modulator popup (93, 569, 994 wide): its close button 20 x 20 at (width - 23, 1);
//  - mod matrix: its panel 803 x 362 from y 95 (the veil around it closes it), the toolbar
//    and the left bar left free;
//  - rack (Effects page at 93, 44): slot column from (4, 44), slots 218 x 40, each slot's
//    effect selector the last 28 pixels; the effect panel at x 228, 766 x 452; its selector's
//    tiles 176 x 120 in four columns 12 apart from (13, 55), the close button 24 x 24 at
//    (width - 37, 16);
//  - preset popup: the "Missing factory packs" card 332 x 340 centred at (550, 295), its
//    answers along the bottom 40 pixels (with no server set its one "Dismiss" spans them; with
//    one, "Skip" on the left);
//  - top bar (36 high): the preset selector 280 wide in the middle; left group of 24-pixel
//    buttons from x 270 every 29 (tooltips, account, notifications), right group from x 748
//    (save, cloud, settings), at y 6;
//  - notification card 332 x 340 centred at (550, 295), close button 20 x 20 at (width - 30, 10);
//  - account card 340 x 378 centred, close button 24 x 24 at (width - 34, 10).
struct Step
{
    const char* name;
    int x, y;
    bool changesPage;      // the picture must differ from the one before
    bool escape = false;   // press Escape with the pointer there instead of clicking
    int settle = settleMs; // how long the step's effect may take to show
};

const Step walkSteps[] = {
    {"left-bar.play", 39, 76, true},
    {"left-bar.engine", 39, 141, true},
    {"left-bar.effects", 39, 206, true},
    {"left-bar.explore", 39, 271, true},
    {"browser.wavetables-tab", 329, 60, true},
    {"browser.sounds-tab", 493, 60, true},
    {"browser.presets-tab", 165, 60, true},
    {"left-bar.engine", 39, 141, true},
    {"instrument.tab-2", 413, 60, true},
    {"instrument.tab-3", 621, 60, true},
    {"instrument.tab-1", 205, 60, true},
    {"instrument.tab-5", 940, 60, true},
    {"instrument.tab-6", 1042, 60, true},
    {"instrument.tab-4", 838, 60, true},
    {"keyboard.top-tab", 105, 608, true},
    {"keyboard.bottom-tab", 105, 679, true},
    {"keyboard.panel-close", 946, 579, true},
    // The amp envelope's tile: a click shows its quick view, the popup's close button or a
    // second click on the tile closes it.
    {"modulation.tile", 154, 542, true},
    {"modulator-popup.close", 1074, 580, true},
    {"modulation.tile.open", 154, 542, true},
    {"modulation.tile.close", 154, 542, true},
    // The matrix button opens the global matrix; a press on the veil beside the panel or a
    // second click on the button closes it.
    {"modulation.matrix-button", 101, 532, true},
    {"mod-matrix.veil", 600, 480, true},
    {"modulation.matrix-button.open", 101, 532, true},
    {"modulation.matrix-button.close", 101, 532, true},
    // The rack of the default sound is empty, so its effect panel shows the selector: a
    // tile puts a filter in the first slot, whose selector button opens the selector again.
    {"left-bar.effects", 39, 206, true},
    {"effect-selector.filter", 422, 159, true},
    {"rack.slot-1.selector", 301, 108, true},
    {"effect-selector.close", 1062, 72, true},
    // The preset popup finds no factory presets (the host installs none) and says so; its
    // left answer ("Dismiss", with no server set the only one).
    {"top-bar.preset", 550, 18, true, false, 1500},
    {"factory-packs-notice.dismiss", 467, 445, true},
    {"top-bar.preset.close", 550, 18, true},
    {"top-bar.save", 760, 18, true},
    {"top-bar.save.close", 760, 18, true},
    {"top-bar.settings", 818, 18, true},
    {"settings-menu.escape", 600, 400, true, true},
    {"top-bar.notifications", 340, 18, true},
    {"notifications.close", 696, 145, true},
    {"top-bar.account", 311, 18, true},
    {"account.close", 698, 193, true},
    {"left-bar.engine", 39, 141, true},
};

//==============================================================================
// Renders every given instance in blocks of 256 at 48 kHz on a thread of its
// own, paced like an audio device, with a chord held from the first block.
class AudioThread
{
public:
    explicit AudioThread(std::vector<juce::AudioPluginInstance*> instances) : plugins(std::move(instances))
    {
        for (auto* plugin : plugins)
            buffers.emplace_back(
                juce::jmax(2, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                blockSize);
        midi.ensureSize(4096);
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        stopping = true;
        thread.join();
    }

    int blocks() const noexcept { return rendered.load(); }
    int nonFiniteBlocks() const noexcept { return nonFinite.load(); }
    float peak() const noexcept { return loudest.load(); }

private:
    void renderAll(bool notesOn, bool notesOff)
    {
        for (size_t i = 0; i < plugins.size(); ++i)
        {
            auto& buffer = buffers[i];
            buffer.clear();
            midi.clear();
            for (const int note : {48, 55, 60, 64})
            {
                if (notesOn)
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
                if (notesOff)
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            }
            plugins[i]->processBlock(buffer, midi);
            float blockPeak = 0.0f;
            bool finite = true;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                const float* samples = buffer.getReadPointer(c);
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                {
                    finite = finite && std::isfinite(samples[s]);
                    blockPeak = juce::jmax(blockPeak, std::abs(samples[s]));
                }
            }
            if (!finite)
                ++nonFinite;
            else if (blockPeak > loudest.load())
                loudest = blockPeak;
        }
        ++rendered;
    }

    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(static_cast<long>(blockSize * 1.0e6 / sampleRate));
        auto next = clock::now();
        bool first = true;
        while (!stopping.load())
        {
            renderAll(first, false);
            first = false;
            next += period;
            const auto now = clock::now();
            if (now > next + std::chrono::milliseconds(50))
                next = now; // fell behind (a slow machine): no burst to catch up
            std::this_thread::sleep_until(next);
        }
        renderAll(false, true);
    }

    std::vector<juce::AudioPluginInstance*> plugins;
    std::vector<juce::AudioBuffer<float>> buffers;
    juce::MidiBuffer midi;
    std::atomic<bool> stopping{false};
    std::atomic<int> rendered{0}, nonFinite{0};
    std::atomic<float> loudest{0.0f};
    std::thread thread;
};

// A picture shows the editor when it has many colours and no colour covers nearly all of it.
bool showsSomething(const x11::Picture& picture)
{
    return !picture.pixels.empty() && picture.distinctColours() >= 32 && picture.dominantShare() < 0.97;
}

juce::String describe(const x11::Picture& picture)
{
    if (picture.pixels.empty())
        return "no pixels read";
    return juce::String(picture.width) + " x " + juce::String(picture.height) + ", " +
           juce::String(picture.distinctColours()) + (picture.distinctColours() >= 4096 ? "+" : "") +
           " colours, the commonest on " + juce::String(100.0 * picture.dominantShare(), 1) + "%";
}

// The bottom-right quarter of a picture: a plug-in that did not follow a resize leaves it empty.
x11::Picture bottomRightQuarter(const x11::Picture& picture)
{
    x11::Picture part;
    part.width = picture.width / 2;
    part.height = picture.height / 2;
    part.pixels.reserve(static_cast<size_t>(part.width) * static_cast<size_t>(part.height));
    for (int y = picture.height - part.height; y < picture.height; ++y)
        for (int x = picture.width - part.width; x < picture.width; ++x)
            part.pixels.push_back(picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                                 static_cast<size_t>(x)]);
    return part;
}

//==============================================================================
class Walk
{
public:
    Walk(juce::AudioPluginInstance& p, Report& r, const EditorWalkHost& h)
        : plugin(p), report(r), host(h), logFile(h.supportFolder.getChildFile("Logs/Tessaly.log"))
    {
    }

    void run(juce::int64 logStart)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (!x.isOpen())
        {
            report.fail("editor-walk.x-input", juce::String(x.problem()));
            return;
        }
        const auto errorsBefore = x11::errorCounts();
        juce::StringArray errorOutput;
        {
            StandardErrorCapture capture(host.supportFolder.getChildFile("editor-walk-stderr.txt"));
            plugin.prepareToPlay(sampleRate, blockSize);
            {
                auto audio = std::make_unique<AudioThread>(std::vector<juce::AudioPluginInstance*>{&plugin});
                walkPages();
                resizeToRangeEnds();
                closeAndReopen();
                checkAudio(*audio, "editor-walk.audio");
                audio.reset();
            }
            openTwoEditors();
            plugin.releaseResources();
            pump(200);
            errorOutput = capture.finish();
        }
        checkErrors(errorsBefore);
        checkAssertions(errorOutput);
        checkLog(logStart);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        report.expect(seconds < 120.0, "editor-walk.time", juce::String(seconds, 1) + " s (limit 120 s)");
    }

private:
    //==========================================================================
    // A design point of the editor on the screen.
    static juce::Point<int> onScreen(juce::Rectangle<int> area, int designX, int designY)
    {
        return {area.getX() + juce::roundToInt(designX * area.getWidth() / static_cast<double>(designWidth)),
                area.getY() +
                    juce::roundToInt(designY * area.getHeight() / static_cast<double>(designHeight))};
    }

    // The window's picture once it differs from `before` by a page's change (a
    // loaded machine may take a while to show a page), then let finish drawing;
    // the picture as it stands when no change comes by the bound.
    x11::Picture untilChanged(const EditorWindow& window, const x11::Picture& before) const
    {
        auto picture = grab(window);
        if (picture.differenceFrom(before) >= pageChangeShare)
            return picture;
        for (int waited = 0; waited < lateChangeMs && picture.differenceFrom(before) < pageChangeShare;
             waited += 100)
        {
            pump(100);
            picture = grab(window);
        }
        pump(200);
        return grab(window);
    }

    x11::Picture grab(const EditorWindow& window) const
    {
        const auto area = window.screenArea(x);
        return x.grab(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }

    void keepImage(const x11::Picture& picture, const juce::String& name)
    {
        if (host.imageFolder == juce::File())
            return;
        host.imageFolder.createDirectory();
        const auto file = host.imageFolder.getChildFile(juce::String(++imageCount).paddedLeft('0', 2) + "-" +
                                                        name + ".ppm");
        picture.writePpm(file.getFullPathName().toStdString());
    }

    // Opens the editor and waits for its first picture (up to 10 s).
    std::unique_ptr<EditorWindow> open(juce::AudioPluginInstance& instance, juce::Point<int> topLeft,
                                       const juce::String& name)
    {
        host.stage(name);
        auto window = std::make_unique<EditorWindow>(instance, topLeft);
        if (!report.expect(window->isOpen(), name,
                           window->isOpen() ? "the plug-in made its editor" : "createEditor returned null"))
            return nullptr;
        x11::Picture picture;
        for (int waited = 0; waited < 10000; waited += 100)
        {
            pump(100);
            picture = grab(*window);
            if (waited >= 600 && showsSomething(picture))
                break;
        }
        keepImage(picture, name);
        report.expect(showsSomething(picture), name + ".picture", describe(picture));
        return window;
    }

    void walkPages()
    {
        editor = open(plugin, {0, 0}, "editor-walk.open");
        if (editor == nullptr)
            return;
        // The pointer starts away from every control of the editor.
        x.moveTo(x.screenWidth() - 1, x.screenHeight() - 1);
        pump(200);
        auto previous = grab(*editor);
        int index = 0;
        for (const auto& step : walkSteps)
        {
            const auto name = "editor-walk." + juce::String(++index).paddedLeft('0', 2) + "." + step.name;
            host.stage(name);
            const auto point = onScreen(editor->screenArea(x), step.x, step.y);
            if (step.escape)
            {
                x.moveTo(point.x, point.y);
                x.pressEscape();
            }
            else
            {
                x.click(point.x, point.y);
            }
            pump(step.settle);
            const auto picture = step.changesPage ? untilChanged(*editor, previous) : grab(*editor);
            keepImage(picture, step.name);
            const double changed = picture.differenceFrom(previous);
            const bool shows = showsSomething(picture);
            const bool differs = !step.changesPage || changed >= pageChangeShare;
            report.expect(shows && differs, name,
                          juce::String(shows ? "" : "blank: ") + describe(picture) + "; " +
                              juce::String(100.0 * changed, 1) + "% of the pixels changed" +
                              (differs ? "" : " (the page did not change)"));
            previous = picture;
        }
    }

    // Asks for a size and checks what the editor became and that it fills its window.
    void sizeTo(int width, int height, int expectedWidth, int expectedHeight, const juce::String& name)
    {
        host.stage(name);
        auto& view = editor->getEditor();
        view.setSize(width, height);
        pump(900);
        const int w = view.getWidth(), h = view.getHeight();
        const auto picture = grab(*editor);
        keepImage(picture, name.fromFirstOccurrenceOf("editor-walk.", false, false));
        const bool sizeOk = w == expectedWidth && h == expectedHeight;
        const bool fills = showsSomething(picture) && showsSomething(bottomRightQuarter(picture));
        report.expect(sizeOk && fills, name,
                      "asked " + juce::String(width) + " x " + juce::String(height) + ", the editor is " +
                          juce::String(w) + " x " + juce::String(h) +
                          (sizeOk ? juce::String()
                                  : " (expected " + juce::String(expectedWidth) + " x " +
                                        juce::String(expectedHeight) + ")") +
                          "; on screen " + describe(picture) + (fills ? "" : " (not filled)"));
    }

    void resizeToRangeEnds()
    {
        if (editor == nullptr)
            return;
        auto& view = editor->getEditor();
        const int startWidth = view.getWidth(), startHeight = view.getHeight();
        sizeTo(smallestWidth, smallestHeight, smallestWidth, smallestHeight, "editor-walk.resize.smallest");
        sizeTo(largestWidth, largestHeight, largestWidth, largestHeight, "editor-walk.resize.largest");
        if (plugin.getPluginDescription().pluginFormatName == "VST3")
        {
            // A VST3 host asks the view to correct a size it cannot take.
            sizeTo(smallestWidth / 2, smallestHeight / 2, smallestWidth, smallestHeight,
                   "editor-walk.resize.below-range");
            sizeTo(largestWidth * 2, largestHeight * 2, largestWidth, largestHeight,
                   "editor-walk.resize.above-range");
        }
        sizeTo(startWidth, startHeight, startWidth, startHeight, "editor-walk.resize.back");
    }

    void closeAndReopen()
    {
        if (editor == nullptr)
            return;
        host.stage("editor-walk.close");
        editor.reset();
        pump(300);
        report.expect(plugin.getActiveEditor() == nullptr, "editor-walk.close", "the editor is deleted");
        editor = open(plugin, {0, 0}, "editor-walk.reopen");
    }

    // Two instances, each rendering and each with its editor open, one window beside the other.
    void openTwoEditors()
    {
        auto second = host.createInstance("editor-walk.second-instance");
        if (second == nullptr || editor == nullptr)
        {
            editor.reset();
            return;
        }
        second->prepareToPlay(sampleRate, blockSize);
        {
            AudioThread audio({&plugin, second.get()});
            const auto firstArea = editor->screenArea(x);
            // Down and to the right so that the second window stays on the screen.
            const juce::Point<int> corner(juce::jmax(0, x.screenWidth() - firstArea.getWidth()),
                                          juce::jmax(0, x.screenHeight() - firstArea.getHeight()));
            auto other = open(*second, corner, "editor-walk.two-editors.open-second");
            if (other != nullptr)
            {
                const auto first = grab(*editor);
                report.expect(showsSomething(first), "editor-walk.two-editors.first-picture",
                              describe(first));
                // Each editor answers its own clicks: a view button of each left bar.
                int n = 0;
                for (auto* window : {editor.get(), other.get()})
                {
                    const auto name = "editor-walk.two-editors.click-" + juce::String(++n);
                    host.stage(name);
                    const auto before = grab(*window);
                    const auto point = onScreen(window->screenArea(x), 39, 76); // Play
                    x.click(point.x, point.y);
                    pump(settleMs);
                    const auto after = untilChanged(*window, before);
                    keepImage(after, name.fromFirstOccurrenceOf("editor-walk.", false, false));
                    const double changed = after.differenceFrom(before);
                    report.expect(showsSomething(after) && changed >= pageChangeShare, name,
                                  describe(after) + "; " + juce::String(100.0 * changed, 1) +
                                      "% of the pixels changed");
                }
                host.stage("editor-walk.two-editors.close");
                other.reset();
                pump(200);
            }
            editor.reset();
            pump(200);
            checkAudio(audio, "editor-walk.two-editors.audio");
        }
        report.expect(plugin.getActiveEditor() == nullptr && second->getActiveEditor() == nullptr,
                      "editor-walk.two-editors.close", "both editors deleted");
        second->releaseResources();
        host.stage("editor-walk.second-instance.destroy");
        second.reset();
        pump(100);
    }

    //==========================================================================
    void checkAudio(const AudioThread& audio, const juce::String& name)
    {
        report.expect(audio.blocks() > 0 && audio.nonFiniteBlocks() == 0 && audio.peak() > 1.0e-4f, name,
                      juce::String(audio.blocks()) + " blocks of " + juce::String(blockSize) +
                          " at 48 kHz, " + juce::String(audio.nonFiniteBlocks()) +
                          " with non-finite samples, peak " + juce::String(audio.peak(), 4));
    }

    void checkErrors(const x11::ErrorCounts& before)
    {
        const auto after = x11::errorCounts();
        const int atoms = after.badAtom - before.badAtom;
        const int others = (after.total - after.badAtom) - (before.total - before.badAtom);
        report.expect(
            others == 0, "editor-walk.x-errors",
            juce::String(others) + " X errors" +
                (others > 0 ? " (the last: " + juce::String(after.lastOther) + ")" : juce::String()) +
                ", besides " + juce::String(atoms) + " BadAtom of a server without a window manager");
    }

    // No framework assertion of the plug-in's (lines the host marks as its own
    // framework's are counted apart).
    void checkAssertions(const juce::StringArray& lines)
    {
        const auto found = AssertionLines::sort(lines);
        report.expect(found.plugin.isEmpty(), "editor-walk.assertions",
                      found.plugin.isEmpty() ? "none of the plug-in's on standard error (" +
                                                   juce::String(found.hostSide) + " of the host's)"
                                             : found.plugin.joinIntoString("; "));
    }

    void checkLog(juce::int64 start)
    {
        juce::FileInputStream stream(logFile);
        if (!stream.openedOk())
        {
            report.fail("editor-walk.log", "no log at " + logFile.getFullPathName());
            return;
        }
        stream.setPosition(start);
        juce::StringArray lines;
        lines.addLines(stream.readEntireStreamAsString());
        // "[time][tag][LEVEL] text". The host lets the plug-in reach no back-end: its
        // analytics posts fail as offline ones do (one WARN line per run of them), so
        // every ERROR line is a fault.
        juce::StringArray found;
        int offlineRuns = 0;
        for (const auto& line : lines)
        {
            if (line.contains("][ERROR]") || line.contains("JUCE Assertion failure"))
                found.add(line.trim());
            if (line.contains("][WARN ]") && line.contains("event post failure (no back-end reached): name="))
                ++offlineRuns;
        }
        report.expect(
            found.isEmpty(), "editor-walk.log",
            (found.isEmpty() ? juce::String(lines.size()) + " lines written during the walk, no ERROR"
                             : juce::String(found.size()) +
                                   " ERROR lines: " + found.joinIntoString(" | ").substring(0, 2000)) +
                " (" + juce::String(offlineRuns) +
                " WARN lines of analytics posts that reached no back-end: none is reachable from this host)");
    }

    juce::AudioPluginInstance& plugin;
    Report& report;
    const EditorWalkHost& host;
    const juce::File logFile;
    x11::Session x;
    std::unique_ptr<EditorWindow> editor;
    int imageCount = 0;
};
} // namespace

void runEditorWalk(Report& report, const EditorWalkHost& host)
{
    host.stage("editor-walk");
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        report.skip("editor-walk", "no display ($DISPLAY is not set)");
        return;
    }
    // An installed plug-in has its factory content folder; without it the editor opens
    // on the blocking "folder not found" question.
    const auto factory = host.supportFolder.getChildFile("Factory");
    if (!report.expect(factory.createDirectory().wasOk(), "editor-walk.factory-folder",
                       factory.getFullPathName()))
        return;
    const auto logStart = host.supportFolder.getChildFile("Logs/Tessaly.log").getSize();
    auto plugin = host.createInstance("editor-walk.instance");
    if (plugin == nullptr)
        return;
    {
        Walk walk(*plugin, report, host);
        walk.run(logStart);
    }
    host.stage("editor-walk.instance.destroy");
    plugin.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
}
} // namespace tessaly::host
